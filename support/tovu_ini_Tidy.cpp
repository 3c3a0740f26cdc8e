// Log tidying of the settings-file unit.
#include "tovu_ini.h"

#include "FileSystem.h"
#include "LockedFile.h"
#include "SafeFile.h"
#include "TextFile.h"
#include "tovu_DIR.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// --- Log files ----------------------------------------------------------------

// False when there is no file at `path`. A link that `links` does not follow
// is not read: the rewrite could only replace the link, so it is refused.
// A folder is no file; a named pipe, a device or a file too large to be a log
// is refused, never waited on nor read. `stamp` receives the stamp of exactly
// the bytes read.
bool readLogFile(const QString& path, QByteArray* bytes, FileStamp* stamp, LinkRule links) {
    QString error;
    switch (SafeFile::stampOf(path, nullptr, &error, links)) {
    case SafeFile::Presence::Linked:
        throw EFCreateError::cannotCreate(path, error);
    case SafeFile::Presence::Refused:
        if (IsFolder(path))
            return false;
        throw EFOpenError::cannotOpen(path, error);
    case SafeFile::Presence::Missing:
    case SafeFile::Presence::Unreadable:
        return false;
    case SafeFile::Presence::Present:
        break;
    }
    switch (SafeFile::readAll(path, bytes, stamp, &error, links)) {
    case SafeFile::Presence::Missing:
        return false;
    case SafeFile::Presence::Linked:
        throw EFCreateError::cannotCreate(path, error);
    case SafeFile::Presence::Unreadable:
    case SafeFile::Presence::Refused:
        throw EFOpenError::cannotOpen(path, error);
    case SafeFile::Presence::Present:
        break;
    }
    return true;
}

// The note a close's tidy leaves on the log it tidied: which tidy, and the
// stamp of the file it left (see FileStamp), so that the next close passes
// over a log nobody changed since without reading it. A note of another file
// (a copy that kept it) or of another state of this one names another stamp.
const char kTidyNote[] = "user.sortivane.tidy";

QByteArray tidyNoteOf(const char* tidy, const FileStamp& stamp) {
    return QByteArray(tidy) + ' ' + QByteArray::number(stamp.device) + ' ' +
           QByteArray::number(stamp.inode) + ' ' + QByteArray::number(stamp.size) + ' ' +
           QByteArray::number(stamp.modifiedSeconds) + '.' +
           QByteArray::number(stamp.modifiedNanoseconds);
}

using Tidy = std::function<QStringList(const QStringList&)>;

// Gives the log at `path` its tidy, under the log's lock (see LockedFile), so
// that no entry another program writes meanwhile is lost. A tidy that gives
// the same bytes writes nothing; one that changes them replaces the file, only
// while it is still the one read. With `noted`, the name of the tidy, a log
// that the same tidy left and nobody changed since is not even read.
void tidyLog(const QString& path, LinkRule links, const char* noted, const Tidy& tidy) {
    QString error;
    for (int attempt = 0; attempt < 5; ++attempt) {
        LockedFile lock;
        const bool held = lock.take(path, links) == LockedFile::Take::Held;
        if (noted && held && lock.note(kTidyNote) == tidyNoteOf(noted, lock.stamp()))
            return;
        QByteArray bytes;
        FileStamp read;
        if (!readLogFile(path, &bytes, &read, links))
            return;
        TextEncoding encoding = TextEncoding::Utf8;
        const QStringList lines = TextFile::splitLines(TextFile::decode(bytes, &encoding));
        const QByteArray tidied = TextFile::encodeLines(tidy(lines), encoding, true);
        if (tidied == bytes) {
            if (noted && held && read == lock.stamp())
                lock.setNote(kTidyNote, tidyNoteOf(noted, read));
            return;
        }
        FileStamp written;
        switch (SafeFile::replaceIfUnchanged(path, tidied, &read, &error, &written,
                                             IniDurability::Flushed, links)) {
        case SafeFile::WriteResult::Done:
            if (noted)
                LockedFile::setNote(path, links, written, kTidyNote, tidyNoteOf(noted, written));
            return;
        case SafeFile::WriteResult::Changed:
            continue;
        case SafeFile::WriteResult::Failed:
            throw EFCreateError::cannotCreate(path, error);
        }
    }
    throw EFCreateError::cannotCreate(path, QStringLiteral("le fichier change sans cesse"));
}

bool isHeaderLine(const QString& line) {
    return !line.isEmpty() && line.front() == u'[';
}

// The UTF-16 units that the well-formed UTF-8 `bytes` stand for.
qsizetype unitsOf(const char* bytes, qsizetype size) {
    qsizetype units = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = uchar(bytes[i]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The bracketed texts "\[.+\]" of `text` that begin their line, in the order
// found. PCRE steps from match to match as in any search of the whole text (a
// line holds at most one match, and any Unicode line break ends a line), but
// a match inside a line, such as "[1]" in photo[1].jpg, is passed over.
QStringList headerTexts(const QString& text) {
    struct CodeFree {
        void operator()(pcre2_code* code) const { pcre2_code_free(code); }
    };
    struct ContextFree {
        void operator()(pcre2_compile_context* context) const {
            pcre2_compile_context_free(context);
        }
    };
    struct MatchDataFree {
        void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
    };
    static const std::unique_ptr<pcre2_code, CodeFree> pattern = [] {
        std::unique_ptr<pcre2_compile_context, ContextFree> context(
            pcre2_compile_context_create(nullptr));
        pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        return std::unique_ptr<pcre2_code, CodeFree>(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\[.+\\]"), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF, &errorCode, &errorOffset, context.get()));
    }();

    QStringList found;
    if (!pattern)
        return found;
    // A stray byte's code is no character to PCRE: the search runs on a copy
    // in which each stands as U+FFFD, one unit for one, and every text found
    // is taken from `text` itself at the same place.
    QString searched = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool paired = c.isHighSurrogate()
                                ? i + 1 < text.size() && text[i + 1].isLowSurrogate()
                                : i > 0 && text[i - 1].isHighSurrogate();
        if (c.isSurrogate() && !paired)
            searched[i] = QChar::ReplacementCharacter;
    }
    const QByteArray utf8 = searched.toUtf8();
    const auto subject = reinterpret_cast<PCRE2_SPTR>(utf8.constData());
    const auto length = PCRE2_SIZE(utf8.size());
    std::unique_ptr<pcre2_match_data, MatchDataFree> match(
        pcre2_match_data_create_from_pattern(pattern.get(), nullptr));
    PCRE2_SIZE offset = 0;
    // Where the last text found began, in bytes and in units of `text`.
    qsizetype byteAt = 0;
    qsizetype unitAt = 0;
    // The subject is checked for valid UTF-8 once; checking it again at every
    // step would make the search quadratic.
    uint32_t options = 0;
    while (offset < length &&
           pcre2_match(pattern.get(), subject, length, offset, options, match.get(), nullptr) > 0) {
        options = PCRE2_NO_UTF_CHECK;
        const PCRE2_SIZE* range = pcre2_get_ovector_pointer(match.get());
        const PCRE2_SIZE start = range[0];
        if (start == 0 || subject[start - 1] == '\r' || subject[start - 1] == '\n') {
            unitAt += unitsOf(utf8.constData() + byteAt, qsizetype(start) - byteAt);
            byteAt = qsizetype(start);
            found.append(
                text.mid(unitAt, unitsOf(utf8.constData() + start, qsizetype(range[1] - start))));
        }
        offset = range[1];
    }
    return found;
}

} // namespace

// --- Log tidying -------------------------------------------------------------

namespace {

QStringList sortedSections(const QStringList& lines) {
    if (lines.isEmpty())
        return lines;

    // A block is a section line with the lines up to the next one. Blocks are
    // ordered by one text each: the block's lines between quotes, joined by
    // quote, bar, quote. The lines themselves are written back as they were
    // read, so lines holding quotes or bars come back unchanged.
    struct Block {
        qsizetype first = 0;
        qsizetype count = 0;
        QString key;
    };
    const QString joiner = QStringLiteral("\"|\"");
    QList<Block> blocks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == 0 || isHeaderLine(lines[i])) {
            Block block;
            block.first = i;
            block.key = QLatin1Char('"');
            blocks.append(block);
        }
        Block& block = blocks.last();
        if (i != block.first || !isHeaderLine(lines[i]))
            block.key += joiner;
        block.key += lines[i];
        ++block.count;
    }
    for (Block& block : blocks)
        block.key += QLatin1Char('"');

    // The lines before the first section line stay on top whatever the
    // locale's order of punctuation.
    const bool leading = !isHeaderLine(lines.first());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(
        blocks.begin() + (leading ? 1 : 0), blocks.end(),
        [&collator](const Block& a, const Block& b) { return collator.compare(a.key, b.key) < 0; });

    QStringList sorted;
    sorted.reserve(lines.size() + 1);
    if (leading)
        sorted.append(QString());
    for (const Block& block : blocks)
        sorted.append(lines.mid(block.first, block.count));
    return sorted;
}

QStringList separatedSections(const QStringList& lines, bool AfterHeaderToo) {
    // Each header text found puts one line break before every line that begins
    // with it (and, with AfterHeaderToo, one right behind that text). A line is
    // a segment with the count of empty lines put before it; a break behind a
    // header text cuts its segment in two.
    const QStringList headers = headerTexts(TextFile::joinLines(lines));
    struct Segment {
        QString text;
        int emptyBefore = 0;
        qsizetype next = -1;
    };
    QList<Segment> segments;
    segments.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        segments.append(Segment{lines[i], 0, i + 1 < lines.size() ? i + 1 : -1});

    const QSet<QString> headerSet(headers.cbegin(), headers.cend());
    QHash<QString, QList<qsizetype>> beginningWith;
    const auto note = [&](qsizetype id) {
        const QString& text = segments[id].text;
        if (!isHeaderLine(text))
            return;
        for (qsizetype close = text.indexOf(u']'); close >= 0;
             close = text.indexOf(u']', close + 1)) {
            const QString prefix = text.left(close + 1);
            if (headerSet.contains(prefix))
                beginningWith[prefix].append(id);
        }
    };
    for (qsizetype id = 0; id < segments.size(); ++id)
        note(id);

    for (const QString& header : headers) {
        const QList<qsizetype> ids = beginningWith.value(header);
        for (qsizetype id : ids) {
            if (segments[id].text.startsWith(header))
                ++segments[id].emptyBefore;
        }
        if (!AfterHeaderToo)
            continue;
        for (qsizetype id : ids) {
            if (!segments[id].text.startsWith(header))
                continue;
            const Segment rest{segments[id].text.mid(header.size()), 0, segments[id].next};
            segments[id].text = header;
            segments[id].next = segments.size();
            segments.append(rest);
            note(segments.size() - 1);
        }
    }

    QStringList spaced;
    spaced.reserve(lines.size() + headers.size());
    for (qsizetype id = segments.isEmpty() ? -1 : 0; id >= 0; id = segments[id].next) {
        for (int i = 0; i < segments[id].emptyBefore; ++i)
            spaced.append(QString());
        spaced.append(segments[id].text);
    }

    // Three line breaks in a row become two, in one pass: four become three.
    QString text = TextFile::joinLines(spaced);
    text.replace(QStringLiteral("\r\n\r\n\r\n"), QStringLiteral("\r\n\r\n"));
    QStringList result = TextFile::splitLines(text);
    qsizetype top = 0;
    while (top < result.size() && result[top].isEmpty())
        ++top;
    result.remove(0, top);
    return result;
}

} // namespace

void SortIniSections(const QString& Path, LinkRule Links) {
    tidyLog(Path.isEmpty() ? GetDefaultIniPath() : Path, Links, nullptr, sortedSections);
}

void SeparateIniSections(const QString& Path, bool AfterHeaderToo, LinkRule Links) {
    tidyLog(Path.isEmpty() ? GetDefaultIniPath() : Path, Links, nullptr,
            [AfterHeaderToo](const QStringList& lines) {
                return separatedSections(lines, AfterHeaderToo);
            });
}

void TidyLog(const QString& Path, bool SortSections, LinkRule Links) {
    const char* noted = SortSections ? "sorted,spaced" : "spaced";
    tidyLog(Path.isEmpty() ? GetDefaultIniPath() : Path, Links, noted,
            [SortSections](const QStringList& lines) {
                return separatedSections(SortSections ? sortedSections(lines) : lines, false);
            });
}
