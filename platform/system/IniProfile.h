#pragma once

#include "IniDurability.h"
#include "LinkRule.h"

#include <QList>
#include <QString>

#include <optional>

// Values kept in INI files: one read or one write of a key in a section.
//
// The rules the settings and the sort logs rely on:
// - a line "[name]" opens a section (blanks around the brackets and the name do
//   not count); "key=value" lines below it hold its values, and blanks around
//   a key or a value are not part of it;
// - sections and keys are found without regard to letter case, accented
//   letters included; the first of several equal names wins;
// - a write replaces an existing key's value in place, adds a missing key after
//   the last line of its section that is not blank, and adds a missing section
//   at the end of the file; a missing file is created, its folder never is;
// - lines before the first section, comments (";") and any line that is not
//   key=value are kept as they are and never matched;
// - text is UTF-8; a UTF-8 or UTF-16 byte-order mark is honoured and kept, and
//   every line written ends with CR LF. Quotation marks are part of a value.
//
// No write leaves a half-written file: see SafeFile. No write loses what
// another process wrote since this one read the file: each write holds the
// file's lock (see LockedFile) from its look at the file to its change of it,
// reads the file again when it changed on disk, and writes only while the
// file is still the one it read (an append checks that before writing, a
// replacement right before its rename), else it reads and decides anew. A
// lock another writer keeps longer than LockedFile's patience is not waited
// for again: the stamp checks then stand alone.
// A write that only adds lines at the end of the file (a new section, or a new
// key of the last section) appends them; any other write replaces the file,
// flushed to the device first unless the caller asks only for Written (see
// IniDurability).
// A write goes through the symbolic links its LinkRule allows and fails where
// it would have to go through another, the link's target neither read nor
// changed (see SafeFile); a file that others may plant a link at, the
// settings file and the logs of a working folder, is written under a rule
// that does not follow it. A read under such a rule finds no key behind a
// refused link. Only a regular file is read, and none larger than
// SafeFile::kMaxSize: anything else holds no key and is never written over.
// To know that a section is new without reading the whole file each time, the
// last files used stay in memory, each once, as the bytes a rewrite puts on
// disk, with an index of where its sections and keys stand; every call first
// checks that the file on disk is still the one parsed (same file, size and
// modification time) and reads it again on any difference. A replacement
// then costs one copy of the file's bytes, wherever the line goes.
//
// Names and values the format cannot hold (see IniProfile.cpp) are stored in a
// reversible form, so a read gives back exactly what was written.
//
// One thread only: the user-interface thread.
// One value to write: `value` under `key` in `section`.
struct IniEntry {
    QString section;
    QString key;
    QString value;
};

class IniProfile {
public:
    // The value of `key` in `section`, or `defaultValue` when the file, the
    // section or the key is missing or the file cannot be read.
    static QString readString(const QString& path, const QString& section, const QString& key,
                              const QString& defaultValue, LinkRule links = LinkRule::Follow);

    // True when the file can be read as its rule allows, or is missing (it
    // then holds no key); else false with the reason in `error`: the system's,
    // or why it is refused (a link the rule does not follow, no regular file,
    // too large: see SafeFile).
    static bool readable(const QString& path, QString* error, LinkRule links = LinkRule::Follow);

    // Stores `value` under `key` in `section`. On failure returns false with the
    // system's reason in `error`, and the file on disk is as it was.
    static bool writeString(const QString& path, const QString& section, const QString& key,
                            const QString& value, QString* error = nullptr,
                            IniDurability durability = IniDurability::Flushed,
                            LinkRule links = LinkRule::Follow);

    // Stores the entries in their order, as that many writeString calls would,
    // with one change of the file on disk: all of them or none.
    static bool writeStrings(const QString& path, const QList<IniEntry>& entries,
                             QString* error = nullptr,
                             IniDurability durability = IniDurability::Flushed,
                             LinkRule links = LinkRule::Follow);

    // The value that the key of each entry holds now (the entries' own values
    // are not read): nothing where the file, the section or the key is missing
    // or the file cannot be read.
    static QList<std::optional<QString>> readStrings(const QString& path,
                                                     const QList<IniEntry>& keys,
                                                     LinkRule links = LinkRule::Follow);

    // Removes the key of each entry (its value is not read) with one change of
    // the file, and each section that is then left with blank lines only. A
    // missing key or file is no failure; on failure the file is as it was.
    static bool eraseStrings(const QString& path, const QList<IniEntry>& keys,
                             QString* error = nullptr,
                             IniDurability durability = IniDurability::Flushed,
                             LinkRule links = LinkRule::Follow);
};
