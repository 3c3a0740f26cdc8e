#include "IniProfile.h"

#include "FileSystem.h"
#include "LockedFile.h"
#include "NameSlots.h"
#include "SafeFile.h"
#include "TextFile.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

// The stored form of names and values.
//
// A text is stored as it is unless
// - it holds CR, LF or NUL (so a file name holding a line break adds no line);
// - it holds a lone surrogate, which UTF-8 text cannot carry: a file name's
//   byte that is not part of valid UTF-8 is held as one (see FileSystem);
// - it begins or ends with a blank (space or tab), which a read trims;
// - as a section name it holds "]", which would end the name early;
// - as a key it holds "=", or begins with "[" or ";" (a section line, a comment);
// - it begins with "%~", the mark of the stored form itself.
// Such a text is stored as "%~" followed by the text in which "%", CR, LF, NUL,
// "]", "=" and a last blank are each written as "%" and the character's code in
// two upper-case hexadecimal digits, and a lone surrogate as "%u" and its code
// in four: "a\nb" is stored as "%~a%0Ab", and the name "caf" followed by the
// byte 0x82 as "%~caf%uDC82". The stored form begins with "%~", holds none of
// the characters above and ends with no blank, so the file takes it as a plain
// name or value; reading turns every "%" and two hexadecimal digits after the
// mark back into their character, and every "%u" and four hexadecimal digits
// that name a surrogate (D800 to DFFF) back into that surrogate. A "%" that
// the text itself holds is always written "%25", so no stored form written
// before "%u" existed holds one: those files read as they always did.
// Names compared without regard to letter case stay apart: a plain text never
// begins with "%~", and two stored forms are equal, case aside, exactly when
// the texts they stand for are.

enum class Role { Section, Key, Value };

const QLatin1String kMark("%~");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool isBlankLine(const QString& line) {
    for (QChar c : line) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

// True when the character at `i` is a surrogate without its other half.
bool isLoneSurrogate(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 == text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

bool needsStoredForm(const QString& text, Role role) {
    if (text.isEmpty())
        return false;
    if (text.startsWith(kMark) || isBlank(text.front()) || isBlank(text.back()))
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c.unicode() == 0 || isLoneSurrogate(text, i))
            return true;
    }
    switch (role) {
    case Role::Section:
        return text.contains(u']');
    case Role::Key:
        return text.contains(u'=') || text.front() == u'[' || text.front() == u';';
    case Role::Value:
        break;
    }
    return false;
}

QString storedForm(const QString& text, Role role) {
    if (!needsStoredForm(text, role))
        return text;
    static const char digits[] = "0123456789ABCDEF";
    QString stored = kMark;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool escape = c == u'%' || c == u'\r' || c == u'\n' || c.unicode() == 0 ||
                            c == u']' || c == u'=' || (isBlank(c) && i == text.size() - 1);
        if (isLoneSurrogate(text, i)) {
            stored += QLatin1String("%u");
            for (int shift = 12; shift >= 0; shift -= 4)
                stored += QLatin1Char(digits[(c.unicode() >> shift) & 0xF]);
        } else if (escape) {
            stored += u'%';
            stored += QLatin1Char(digits[c.unicode() >> 4]);
            stored += QLatin1Char(digits[c.unicode() & 0xF]);
        } else {
            stored += c;
        }
    }
    return stored;
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    return -1;
}

// The value of the `count` hexadecimal digits at `at`, or -1.
int hexNumber(const QString& text, qsizetype at, int count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

QString textOf(const QString& stored) {
    if (!stored.startsWith(kMark))
        return stored;
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = kMark.size(); i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c != u'%') {
            text += c;
            continue;
        }
        const int code = hexNumber(stored, i + 1, 2);
        const bool wide = code < 0 && i + 1 < stored.size() && stored[i + 1] == u'u';
        const int surrogate = wide ? hexNumber(stored, i + 2, 4) : -1;
        if (code >= 0) {
            text += QChar(char16_t(code));
            i += 2;
        } else if (surrogate >= 0xD800 && surrogate <= 0xDFFF) {
            text += QChar(char16_t(surrogate));
            i += 5;
        } else {
            text += c;
        }
    }
    return text;
}

// The name of a section line, blanks around it left out.
bool sectionNameOf(const QString& line, QString* name) {
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] != u'[')
        return false;
    const qsizetype close = line.indexOf(u']', i + 1);
    *name = trimBlanks(QStringView(line).mid(i + 1, close < 0 ? -1 : close - i - 1));
    return true;
}

// The text a key=value line holds as its value.
QString valueOf(const QString& line) {
    return textOf(trimBlanks(QStringView(line).mid(line.indexOf(u'=') + 1)));
}

// The key of a key=value line; comments and lines without "=" have none.
bool keyOf(const QString& line, QString* key) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return false;
    *key = trimBlanks(QStringView(line).left(equals));
    return !key->startsWith(u';');
}

struct Section {
    int header = 0; // line of "[name]"
    int end = 0;    // one past its last line
};

quint32 hashOf(const QString& folded, int seed = 0) {
    return quint32(qHash(QStringView(folded), size_t(seed)));
}

// A file as a rewrite puts it on disk: its encoding's mark, then every line
// followed by CR LF, the last one too. The bytes are the only copy of its
// text: a line is decoded again when it is looked at, so that a log is held
// once, in about its size on disk.
struct ParsedFile {
    bool exists = false;
    FileStamp stamp;
    TextEncoding encoding = TextEncoding::Utf8;
    bool endsWithBreak = true;
    QByteArray bytes;
    // Where each line starts in the bytes, then their end.
    QList<qsizetype> lineStarts{0};
    QList<Section> sections;
    // The names are found by the hashes of their case-folded stored forms, and
    // read again from their lines (see NameSlots).
    // Hash of the case-folded stored name -> the first section of that name.
    NameSlots sectionIndex;
    // Hash of the case-folded stored key, seeded with its section -> the
    // section and the key's first line in it, counted from the section's
    // header, so that lines added above the section leave the keys as they
    // are. One table for the file: a log holds a section for each name
    // sorted, most of them with a key or two.
    NameSlots keyLines;

    int lineCount() const { return int(lineStarts.size() - 1); }

    qsizetype breakSize() const {
        return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ? 4 : 2;
    }

    QString line(int at) const {
        const qsizetype from = lineStarts[at];
        return TextFile::decodeAs(
            QByteArrayView(bytes).sliced(from, lineStarts[at + 1] - breakSize() - from), encoding);
    }

    QString foldedSectionName(int section) const {
        QString name;
        sectionNameOf(line(sections[section].header), &name);
        return name.toCaseFolded();
    }

    QString foldedKeyAt(int at) const {
        QString key;
        keyOf(line(at), &key);
        return key.toCaseFolded();
    }

    int sectionNamed(const QString& foldedName) const {
        const NameSlots::Slot* slot =
            sectionIndex.find(hashOf(foldedName), [&](const NameSlots::Slot& s) {
                return foldedSectionName(s.first) == foldedName;
            });
        return slot ? slot->first : -1;
    }

    int lineOf(int section, const QString& foldedKey) const {
        const int header = sections[section].header;
        const NameSlots::Slot* slot =
            keyLines.find(hashOf(foldedKey, section), [&](const NameSlots::Slot& s) {
                return s.first == section && foldedKeyAt(header + s.second) == foldedKey;
            });
        return slot ? header + slot->second : -1;
    }

    // Line `at`, whose text is `text`, into the index.
    void noteLine(int at, const QString& text) {
        QString name;
        if (sectionNameOf(text, &name)) {
            const QString folded = name.toCaseFolded();
            const bool first = sectionNamed(folded) < 0;
            sections.append({at, at + 1});
            if (first)
                sectionIndex.insert(hashOf(folded), int(sections.size() - 1), 0);
            return;
        }
        if (sections.isEmpty())
            return;
        noteKey(int(sections.size() - 1), at, text);
        sections.last().end = at + 1;
    }

    void noteKey(int section, int at, const QString& text) {
        QString key;
        if (!keyOf(text, &key))
            return;
        const QString folded = key.toCaseFolded();
        if (lineOf(section, folded) < 0)
            keyLines.insert(hashOf(folded, section), section, at - sections[section].header);
    }

    // The file becomes `lines`, in the file's encoding.
    void setLines(const QStringList& lines) {
        bytes = TextFile::encodeLines(lines, encoding, true, &lineStarts);
        sections.clear();
        sectionIndex.clear();
        keyLines.clear();
        for (int at = 0; at < lines.size(); ++at)
            noteLine(at, lines[at]);
    }

    void shiftStarts(int from, qsizetype by) {
        for (qsizetype i = from; i < lineStarts.size(); ++i)
            lineStarts[i] += by;
    }

    // The starts once lines `at` on, as many as `removed`, are replaced by
    // one line of `size` bytes.
    void noteSplice(int at, int removed, qsizetype size) {
        const qsizetype from = lineStarts[at];
        const qsizetype to = lineStarts[at + removed];
        if (removed == 0)
            lineStarts.insert(at, from);
        shiftStarts(at + 1, size - (to - from));
    }

    // Lines `at` on, as many as `removed`, replaced by the one line whose
    // encoding is `encoded`, in the bytes and the starts only.
    void splice(int at, int removed, const QByteArray& encoded) {
        const qsizetype from = lineStarts[at];
        bytes.replace(from, lineStarts[at + removed] - from, encoded);
        noteSplice(at, removed, encoded.size());
    }

    // The encoded file with `removed` lines from line `at` on replaced by `line`.
    QByteArray spliced(int at, int removed, const QByteArray& line) const {
        const qsizetype from = lineStarts[at];
        const qsizetype to = lineStarts[at + removed];
        QByteArray out;
        out.reserve(bytes.size() - (to - from) + line.size());
        out.append(bytes.constData(), from);
        out.append(line);
        out.append(bytes.constData() + to, bytes.size() - to);
        return out;
    }

    QByteArray encodedLine(const QString& text) const {
        return TextFile::encodeLines({text}, encoding, false);
    }

    // A new last key of `section` before line `at`.
    void insertLine(int at, int section, const QString& text) {
        splice(at, 0, encodedLine(text));
        indexInsertedLine(at, section, text);
    }

    // The index once line `at`, a new last key of `section`, stands in the
    // bytes.
    void indexInsertedLine(int at, int section, const QString& text) {
        sections[section].end += 1;
        for (qsizetype s = section + 1; s < sections.size(); ++s) {
            sections[s].header += 1;
            sections[s].end += 1;
        }
        noteKey(section, at, text);
    }

    // Line `at` becomes `text`, a key=value line of the key it held.
    void replaceLine(int at, const QString& text) { splice(at, 1, encodedLine(text)); }

    // Lines at the end, `added` their encoding and `addedStarts` where each
    // starts in it, then its end.
    void appendEncoded(const QStringList& lines, const QByteArray& added,
                       const QList<qsizetype>& addedStarts) {
        const qsizetype base = lineStarts.takeLast();
        for (qsizetype start : addedStarts)
            lineStarts.append(base + start);
        bytes += added;
        const int first = lineCount() - int(lines.size());
        for (int i = 0; i < lines.size(); ++i)
            noteLine(first + i, lines[i]);
    }

    void appendLines(const QStringList& lines) {
        QList<qsizetype> starts;
        const QByteArray added = TextFile::encodeLines(lines, encoding, false, &starts);
        appendEncoded(lines, added, starts);
    }
};

struct CacheSlot {
    ParsedFile file;
    quint64 lastUse = 0;
};

// A few files: the settings file and the logs a sort writes.
constexpr qsizetype kCachedFiles = 8;

QHash<QString, CacheSlot>& cache() {
    static QHash<QString, CacheSlot> slots;
    return slots;
}

CacheSlot& slotFor(const QString& key) {
    static quint64 clock = 0;
    QHash<QString, CacheSlot>& slots = cache();
    if (!slots.contains(key) && slots.size() >= kCachedFiles) {
        auto oldest = slots.begin();
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        slots.erase(oldest);
    }
    CacheSlot& slot = slots[key];
    slot.lastUse = ++clock;
    return slot;
}

// The file as it is on disk now: the parsed copy when the file has not changed
// since, else a fresh read. nullptr when the file exists but cannot be read.
// `known`, when given, is the stamp the file at the path has now.
ParsedFile* load(const QString& path, QString* error, LinkRule links,
                 const FileStamp* known = nullptr) {
    const QString key = FileSystem::absolutePath(path);
    CacheSlot& slot = slotFor(key);
    // A file that is missing reads as an empty one; one that cannot be read
    // leaves no cached copy behind. The file can vanish between the two looks.
    ParsedFile* absent = nullptr;
    const auto present = [&](SafeFile::Presence presence) {
        if (presence == SafeFile::Presence::Missing) {
            slot.file = ParsedFile{};
            absent = &slot.file;
        } else if (presence != SafeFile::Presence::Present) {
            cache().remove(key);
        }
        return presence == SafeFile::Presence::Present;
    };
    FileStamp stamp;
    if (known)
        stamp = *known;
    else if (!present(SafeFile::stampOf(path, &stamp, error, links)))
        return absent;
    if (slot.file.exists && slot.file.stamp == stamp)
        return &slot.file;
    QByteArray bytes;
    if (!present(SafeFile::readAll(path, &bytes, &stamp, error, links)))
        return absent;
    ParsedFile file;
    file.exists = true;
    file.stamp = stamp;
    const QString text = TextFile::decode(bytes, &file.encoding);
    bytes.clear();
    file.endsWithBreak = text.isEmpty() || TextFile::endsWithLineBreak(text);
    file.setLines(TextFile::splitLines(text));
    slot.file = std::move(file);
    return &slot.file;
}

void forget(const QString& path) {
    cache().remove(FileSystem::absolutePath(path));
}

// How a write against the file as it was read ended: a change made behind its
// back means reading the file again and deciding the write anew.
enum class Outcome { Done, Failed, Changed };

Outcome outcomeOf(SafeFile::AppendResult result) {
    switch (result) {
    case SafeFile::AppendResult::Done:
        return Outcome::Done;
    case SafeFile::AppendResult::Changed:
        return Outcome::Changed;
    case SafeFile::AppendResult::Failed:
        break;
    }
    return Outcome::Failed;
}

// Puts `bytes` on disk as the whole file in place of the one `file` was read
// from, only while that one is still there (nothing written otherwise: Changed);
// unless Done, the cached copy is dropped and `file` must not be used any more.
Outcome replaceFile(ParsedFile& file, const QString& path, const QByteArray& bytes,
                    const FileStamp* expected, QString* error, IniDurability durability,
                    LinkRule links) {
    FileStamp written;
    const SafeFile::WriteResult result =
        SafeFile::replaceIfUnchanged(path, bytes, expected, error, &written, durability, links);
    if (result != SafeFile::WriteResult::Done) {
        forget(path);
        return outcomeOf(result);
    }
    file.exists = true;
    file.stamp = written;
    file.endsWithBreak = true;
    return Outcome::Done;
}

const FileStamp* readStamp(const ParsedFile& file) {
    return file.exists ? &file.stamp : nullptr;
}

Outcome createFile(ParsedFile& file, const QString& path, const QStringList& lines, QString* error,
                   IniDurability durability, LinkRule links) {
    ParsedFile made;
    made.encoding = file.encoding;
    made.setLines(lines);
    const Outcome outcome =
        replaceFile(made, path, made.bytes, readStamp(file), error, durability, links);
    if (outcome == Outcome::Done)
        file = std::move(made);
    return outcome;
}

// Line `at` becomes `line`: in place of the line there, or inserted before it
// as a new last key of `section` (-1 for a replacement).
Outcome rewriteLine(ParsedFile& file, const QString& path, int at, int section, const QString& line,
                    QString* error, IniDurability durability, LinkRule links) {
    const bool inserting = section >= 0;
    const int removed = inserting ? 0 : 1;
    const QByteArray encoded = file.encodedLine(line);
    QByteArray bytes = file.spliced(at, removed, encoded);
    if (const Outcome outcome =
            replaceFile(file, path, bytes, readStamp(file), error, durability, links);
        outcome != Outcome::Done)
        return outcome;
    file.bytes = std::move(bytes);
    file.noteSplice(at, removed, encoded.size());
    if (inserting)
        file.indexInsertedLine(at, section, line);
    return Outcome::Done;
}

// Appends to the file on disk its lines from line `first` on, which the
// parsed file holds already: through `locked`, the file held open under its
// lock, else by its path; on any failure the parsed file is dropped.
SafeFile::AppendResult appendTail(ParsedFile& file, const QString& path, int first, QString* error,
                                  LinkRule links, int locked) {
    const QByteArrayView added = QByteArrayView(file.bytes).sliced(file.lineStarts[first]);
    // A file that ends without a line break gets one before the new lines.
    QByteArray bytes = file.endsWithBreak
                           ? QByteArray()
                           : TextFile::encode(QStringLiteral("\r\n"), file.encoding, false);
    bytes += added;
    FileStamp written;
    const SafeFile::AppendResult result =
        locked >= 0 ? SafeFile::appendTo(locked, bytes, file.stamp, error, &written)
                    : SafeFile::append(path, bytes, file.stamp, error, &written, links);
    if (result == SafeFile::AppendResult::Done) {
        file.stamp = written;
        file.endsWithBreak = true;
    } else {
        forget(path);
    }
    return result;
}

SafeFile::AppendResult appendLines(ParsedFile& file, const QString& path, const QStringList& lines,
                                   QString* error, LinkRule links, int locked) {
    const int first = file.lineCount();
    file.appendLines(lines);
    return appendTail(file, path, first, error, links, locked);
}

// One entry in its stored form.
struct Entry {
    QString section; // stored
    QString foldedSection;
    QString foldedKey;
    QString value; // stored
    QString keyLine;
};

Entry storedEntry(const QString& section, const QString& key, const QString& value) {
    Entry entry;
    entry.section = storedForm(section, Role::Section);
    const QString storedKey = storedForm(key, Role::Key);
    entry.value = storedForm(value, Role::Value);
    entry.foldedSection = entry.section.toCaseFolded();
    entry.foldedKey = storedKey.toCaseFolded();
    entry.keyLine = storedKey + u'=' + entry.value;
    return entry;
}

// Where an entry goes in the file as it stands: nowhere when the file holds it
// already, in place of its key's line, as a new last key of a section that is
// not at the end of the file, or at the end of the file (a new last key of the
// last section, or a new section).
struct Placement {
    enum Kind { Unchanged, Replace, Insert, Append } kind = Unchanged;
    int at = -1;       // the line replaced, or the line the new key goes before
    int section = -1;  // the section a key is inserted into
    QStringList lines; // the new line, or the lines added at the end
};

Placement placementOf(const ParsedFile& file, const Entry& entry) {
    Placement place;
    const int s = file.sectionNamed(entry.foldedSection);
    if (s < 0) {
        place.kind = Placement::Append;
        place.lines << u'[' + entry.section + u']' << entry.keyLine;
        return place;
    }
    const Section& found = file.sections[s];
    if (const int k = file.lineOf(s, entry.foldedKey); k >= 0) {
        const QString old = file.line(k);
        const QString line =
            trimBlanks(QStringView(old).left(old.indexOf(u'='))) + u'=' + entry.value;
        if (line != old) {
            place.kind = Placement::Replace;
            place.at = k;
            place.lines << line;
        }
        return place;
    }
    int at = found.end;
    while (at > found.header + 1 && isBlankLine(file.line(at - 1)))
        --at;
    place.kind = at < file.lineCount() ? Placement::Insert : Placement::Append;
    place.at = at;
    place.section = s;
    place.lines << entry.keyLine;
    return place;
}

// Runs `write` on the file as it is on disk, under the file's lock (see
// LockedFile) so that another copy of the program neither writes between our
// read and our write nor has its own write overwritten; again after each
// change that a writer who takes no lock made between our look and our write.
bool writeFresh(const QString& path, QString* error, LinkRule links,
                const std::function<Outcome(ParsedFile&, int locked)>& write) {
    if (path.isEmpty()) {
        if (error)
            *error = qt_error_string(ENOENT);
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        LockedFile lock;
        const LockedFile::Take taken = lock.take(path, links);
        ParsedFile* file =
            load(path, error, links, taken == LockedFile::Take::Held ? &lock.stamp() : nullptr);
        if (!file)
            return false;
        switch (write(*file, lock.descriptor())) {
        case Outcome::Done:
            // An append through the lock's descriptor is whole once it closes.
            if (!lock.release(error)) {
                forget(path);
                return false;
            }
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::Changed:
            continue;
        }
    }
    if (error)
        *error = QStringLiteral("le fichier change sans cesse");
    return false;
}

} // namespace

QString IniProfile::readString(const QString& path, const QString& section, const QString& key,
                               const QString& defaultValue, LinkRule links) {
    const ParsedFile* file = path.isEmpty() ? nullptr : load(path, nullptr, links);
    if (!file)
        return defaultValue;
    const int s = file->sectionNamed(storedForm(section, Role::Section).toCaseFolded());
    if (s < 0)
        return defaultValue;
    const int k = file->lineOf(s, storedForm(key, Role::Key).toCaseFolded());
    if (k < 0)
        return defaultValue;
    return valueOf(file->line(k));
}

bool IniProfile::readable(const QString& path, QString* error, LinkRule links) {
    return path.isEmpty() || load(path, error, links) != nullptr;
}

QList<std::optional<QString>> IniProfile::readStrings(const QString& path,
                                                      const QList<IniEntry>& keys, LinkRule links) {
    QList<std::optional<QString>> values(keys.size());
    const ParsedFile* file = path.isEmpty() ? nullptr : load(path, nullptr, links);
    if (!file)
        return values;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Entry entry = storedEntry(keys[i].section, keys[i].key, QString());
        const int s = file->sectionNamed(entry.foldedSection);
        const int k = s < 0 ? -1 : file->lineOf(s, entry.foldedKey);
        if (k >= 0)
            values[i] = valueOf(file->line(k));
    }
    return values;
}

bool IniProfile::eraseStrings(const QString& path, const QList<IniEntry>& keys, QString* error,
                              IniDurability durability, LinkRule links) {
    return writeFresh(path, error, links, [&](ParsedFile& file, int) {
        QList<bool> dropped(file.lineCount(), false);
        QList<int> touched;
        for (const IniEntry& key : keys) {
            const Entry entry = storedEntry(key.section, key.key, QString());
            const int s = file.sectionNamed(entry.foldedSection);
            const int k = s < 0 ? -1 : file.lineOf(s, entry.foldedKey);
            if (k < 0)
                continue;
            dropped[k] = true;
            touched.append(s);
        }
        if (touched.isEmpty())
            return Outcome::Done;
        for (const int s : std::as_const(touched)) {
            const Section& section = file.sections[s];
            bool empty = true;
            for (int at = section.header + 1; at < section.end && empty; ++at)
                empty = dropped[at] || isBlankLine(file.line(at));
            if (empty)
                std::fill(dropped.begin() + section.header, dropped.begin() + section.end, true);
        }
        QStringList kept;
        for (int at = 0; at < file.lineCount(); ++at) {
            if (!dropped[at])
                kept.append(file.line(at));
        }
        return createFile(file, path, kept, error, durability, links);
    });
}

bool IniProfile::writeString(const QString& path, const QString& section, const QString& key,
                             const QString& value, QString* error, IniDurability durability,
                             LinkRule links) {
    const Entry entry = storedEntry(section, key, value);
    return writeFresh(path, error, links, [&](ParsedFile& file, int locked) {
        const Placement place = placementOf(file, entry);
        switch (place.kind) {
        case Placement::Unchanged:
            return Outcome::Done;
        case Placement::Replace:
            return rewriteLine(file, path, place.at, -1, place.lines.first(), error, durability,
                               links);
        case Placement::Insert:
            return rewriteLine(file, path, place.at, place.section, place.lines.first(), error,
                               durability, links);
        case Placement::Append:
            break;
        }
        if (!file.exists)
            return createFile(file, path, place.lines, error, durability, links);
        return outcomeOf(appendLines(file, path, place.lines, error, links, locked));
    });
}

bool IniProfile::writeStrings(const QString& path, const QList<IniEntry>& entries, QString* error,
                              IniDurability durability, LinkRule links) {
    if (entries.size() == 1)
        return writeString(path, entries[0].section, entries[0].key, entries[0].value, error,
                           durability, links);
    QList<Entry> stored;
    stored.reserve(entries.size());
    for (const IniEntry& entry : entries)
        stored.append(storedEntry(entry.section, entry.key, entry.value));

    return writeFresh(path, error, links, [&](ParsedFile& file, int locked) {
        // The entries go one after the other into the parsed file, as so many
        // single writes would put them; the file on disk is then changed
        // once, and the parsed file dropped if that fails.
        const int before = file.lineCount();
        const bool existed = file.exists;
        const FileStamp read = file.stamp;
        bool changed = false;
        bool onlyAdded = file.exists;
        for (const Entry& entry : std::as_const(stored)) {
            const Placement place = placementOf(file, entry);
            switch (place.kind) {
            case Placement::Unchanged:
                continue;
            case Placement::Replace:
                file.replaceLine(place.at, place.lines.first());
                onlyAdded = false;
                break;
            case Placement::Insert:
                file.insertLine(place.at, place.section, place.lines.first());
                onlyAdded = false;
                break;
            case Placement::Append:
                file.appendLines(place.lines);
                break;
            }
            changed = true;
        }
        if (!changed)
            return Outcome::Done;
        if (!onlyAdded)
            return replaceFile(file, path, file.bytes, existed ? &read : nullptr, error, durability,
                               links);
        return outcomeOf(appendTail(file, path, before, error, links, locked));
    });
}
