#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The one mapping between a name's bytes on disk and the text the program
// carries, and the small file-system queries built on it. The copies and
// renames that never replace anything are FileTransfer's.
//
// A name on disk is a string of bytes, often but not always UTF-8: archives
// from other systems bring names in old code pages ("caf\x82.txt"). decode()
// keeps every such name apart from every other, and encode() gives back its
// exact bytes, so that a routine acts on the very entry it was handed and
// never on another whose name merely looks the same:
// - well-formed UTF-8 becomes the characters it stands for;
// - each byte that is not part of well-formed UTF-8 (always 0x80 to 0xFF)
//   becomes the lone surrogate U+DC80 + (byte - 0x80), which no well-formed
//   UTF-8 decodes to; encode() turns it back into that byte;
// - encode() writes every other character as UTF-8; a surrogate that is
//   neither half of a pair nor one of those codes, which no decoded name
//   holds (a name cut in the middle of a pair gives one), is written in the
//   three-byte form of its code (ED A0 80 to ED BF BF), never as a valid name.
// encode(decode(bytes)) == bytes for every byte string. displayName() is the
// text to show a person, with U+FFFD in place of each such code.
//
// The operations take the encoded bytes. Each returns 0 on success or an errno
// value (or SourceChanged or SourceInUse, from a copy, or NoRandomName), which
// reason() turns into text.
class FileSystem {
public:
    // The source changed while it was copied, or a writer asked for it.
    static constexpr int SourceChanged = -1;
    // Another program has the source open for writing, or has just changed it.
    // (-2 to -4 are the copy routine's own, never returned.)
    static constexpr int SourceInUse = -5;
    // The system's random source gave no bytes for a name no other program
    // can choose.
    static constexpr int NoRandomName = -6;

    static QByteArray encode(const QString& path);
    static QString decode(const QByteArray& path);

    // The text shown for a path or name: every lone surrogate, a stray byte's
    // code among them, as U+FFFD. Only for people: never encoded again.
    static QString displayName(const QString& path);

    // `path` made absolute (from the process's current folder) and clean by
    // its text alone: no ".", no "..", no doubled or final "/" ("/" stays).
    // Nothing is looked up on disk: links stay as they are written.
    static QString absolutePath(const QString& path);

    // The file URL of `path` (made absolute), whose percent-encoded path holds
    // the path's exact bytes; and the path that a local file URL names, taken
    // from the bytes of its encoded path (empty for a URL that is not local).
    static QUrl fileUrl(const QString& path);
    static QString pathOfFileUrl(const QUrl& url);

    // The folder part of `path` ("." for a bare name, "/" for a root entry).
    static QByteArray parentOf(const QByteArray& path);
    static QByteArray nameOf(const QByteArray& path);

    // True when `a` and `b` name the same entry of the same folder (not merely
    // two hard links to one file).
    static bool sameEntry(const QByteArray& a, const QByteArray& b);

    // The last-write time of what `path` names, links followed (a dangling link
    // is dated by the link itself), in milliseconds since 1970 UTC; nothing
    // when there is no such entry.
    static std::optional<qint64> lastWriteMSecs(const QByteArray& path);

    // Makes the folder `folder` together with every missing folder above it; 0
    // when it stands as a folder on return, else the errno value (EEXIST when
    // something other than a folder holds one of the names).
    static int makePath(const QByteArray& folder);

    // The same, but the folder's own name is never followed: a symbolic link
    // standing there, even to a folder, gives ELOOP and is left as it is. The
    // folders above it are reached as makePath reaches them, links followed.
    static int makePathNoFollow(const QByteArray& folder);

    // True when `path`, links followed, is a regular file.
    static bool isRegularFile(const QByteArray& path);

    // The target that the symbolic link `path` holds, as written in the link.
    static int readLink(const QByteArray& path, QByteArray* target);

    // Writes all of `size` bytes, resuming after interruptions and short
    // writes; 0 or the errno value.
    static int writeAll(int fd, const char* data, qsizetype size);

    // `count` lowercase letters and digits from the system's random source,
    // each as likely as any other, for names no other program chooses: 0 or
    // an errno value.
    static int randomLetters(qsizetype count, QByteArray* letters);

    // A name only this program makes, for what a later pass removes or takes
    // back by its name alone: `prefix`, `run` random letters, "-" and the
    // first eight hex digits of a SHA-256 of what precedes them, so that a
    // user's ".sortivane-backup" never passes for one. 0, or the errno value
    // of a failed draw.
    static int checkedName(QByteArrayView prefix, qsizetype run, QByteArray* name);
    // Whether `name` is such a name of `prefix` and `run`, its check matching.
    static bool isCheckedName(QByteArrayView name, QByteArrayView prefix, qsizetype run);

    static QString reason(int error);
};
