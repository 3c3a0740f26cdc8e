#include "tovu_ini.h"

#include "IniProfile.h"
#include "ProgramPath.h"
#include "SafeFile.h"
#include "TextFile.h"

#include <QCollator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>
#include <QWidget>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

namespace {

// A read gives back at most this many characters of a value (or of the default).
constexpr qsizetype kMaxReadLength = 2047;

QString settingsPath(const QString& path) {
    return path.isEmpty() ? GetDefaultIniPath() : path;
}

// --- Parts of a path --------------------------------------------------------

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The text without its extension: from the last "." after the last "/",
// unless that "." is the text's very first character.
QString withoutExtension(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot < text.lastIndexOf(QLatin1Char('/')))
        return text;
    return text.left(dot);
}

QString upperAscii(QString text) {
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 'a' + 'A'));
    }
    return text;
}

// --- Window geometry ---------------------------------------------------------
//
// A window stands where its frame's top-left corner is and is as large as its
// own area, without the frame the desktop adds. The frame is known only once
// the window is shown, while the position is restored before that: with these
// two measures, which can be read and set at any time, a window saved at close
// and restored at the next start comes back with the same four numbers instead
// of growing by its frame at every start.

int formLeft(const QWidget& form) {
    return form.x();
}

int formTop(const QWidget& form) {
    return form.y();
}

int formWidth(const QWidget& form) {
    return form.width();
}

int formHeight(const QWidget& form) {
    return form.height();
}

void setFormLeft(QWidget& form, int left) {
    form.move(left, form.y());
}

void setFormTop(QWidget& form, int top) {
    form.move(form.x(), top);
}

void setFormWidth(QWidget& form, int width) {
    form.resize(width, form.height());
}

void setFormHeight(QWidget& form, int height) {
    form.resize(form.width(), height);
}

QString positionText(const QWidget& form) {
    return QStringLiteral("%1:%2:%3:%4")
        .arg(formLeft(form))
        .arg(formTop(form))
        .arg(formWidth(form))
        .arg(formHeight(form));
}

QSize workArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

// --- Log files ----------------------------------------------------------------

// False when there is no file at `path`.
bool readLogFile(const QString& path, QStringList* lines, TextEncoding* encoding) {
    if (!QFileInfo(path).isFile())
        return false;
    QByteArray bytes;
    QString error;
    switch (SafeFile::readAll(path, &bytes, nullptr, &error)) {
    case SafeFile::Presence::Missing:
        return false;
    case SafeFile::Presence::Unreadable:
        throw EFOpenError::cannotOpen(path, error);
    case SafeFile::Presence::Present:
        break;
    }
    *lines = TextFile::splitLines(TextFile::decode(bytes, encoding));
    return true;
}

void writeLogFile(const QString& path, const QStringList& lines, TextEncoding encoding) {
    QString error;
    if (!SafeFile::replace(path, TextFile::encode(TextFile::joinLines(lines), encoding, true),
                           &error))
        throw EFCreateError::cannotCreate(path, error);
}

bool isHeaderLine(const QString& line) {
    return !line.isEmpty() && line.front() == u'[';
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
    const QByteArray utf8 = text.toUtf8();
    const auto subject = reinterpret_cast<PCRE2_SPTR>(utf8.constData());
    const auto length = PCRE2_SIZE(utf8.size());
    std::unique_ptr<pcre2_match_data, MatchDataFree> match(
        pcre2_match_data_create_from_pattern(pattern.get(), nullptr));
    PCRE2_SIZE offset = 0;
    // The subject is checked for valid UTF-8 once; checking it again at every
    // step would make the search quadratic.
    uint32_t options = 0;
    while (offset < length &&
           pcre2_match(pattern.get(), subject, length, offset, options, match.get(), nullptr) > 0) {
        options = PCRE2_NO_UTF_CHECK;
        const PCRE2_SIZE* range = pcre2_get_ovector_pointer(match.get());
        const PCRE2_SIZE start = range[0];
        if (start == 0 || subject[start - 1] == '\r' || subject[start - 1] == '\n')
            found.append(QString::fromUtf8(utf8.constData() + start, qsizetype(range[1] - start)));
        offset = range[1];
    }
    return found;
}

} // namespace

// --- Program names -----------------------------------------------------------

QString GetUpperExeName() {
    return GetExeBaseName(true);
}

QString GetExeFolder() {
    QString folder = folderOf(ProgramPath::filePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString GetExeBaseName(bool UpperCase) {
    const QString name = withoutExtension(fileNameOf(ProgramPath::filePath()));
    return UpperCase ? upperAscii(name) : name;
}

QString GetDefaultIniPath() {
    try {
        const QString program = ProgramPath::filePath();
        if (program.isEmpty())
            return {};
        return withoutExtension(program) + QLatin1String(".INI");
    } catch (...) {
        return {};
    }
}

// --- Values ------------------------------------------------------------------

void WriteIniString(const QString& Section, const QString& Key, const QString& Value,
                    const QString& IniPath, IniDurability Durability) {
    const QString path = settingsPath(IniPath);
    if (!IniProfile::writeString(path, Section, Key, Value, nullptr, Durability))
        throw EIniFileException::writeFailed(path);
}

QString ReadIniString(const QString& Section, const QString& Key, const QString& Default,
                      const QString& IniPath) {
    return IniProfile::readString(settingsPath(IniPath), Section, Key, Default)
        .left(kMaxReadLength);
}

void WriteIniInteger(const QString& Section, const QString& Key, int Value,
                     const QString& IniPath) {
    WriteIniString(Section, Key, QString::number(Value), IniPath);
}

void WriteIniBool(const QString& Section, const QString& Key, bool Value, const QString& IniPath) {
    WriteIniString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"), IniPath);
}

bool ReadIniBool(const QString& Section, const QString& Key, bool Default, const QString& IniPath) {
    int value = 0;
    if (!TryStrToInt(ReadIniString(Section, Key, QString(), IniPath), value))
        value = Default ? 1 : 0;
    return value != 0;
}

// --- Integer text ------------------------------------------------------------

bool TryStrToInt(const QString& S, int& Value) {
    const qsizetype size = S.size();
    qsizetype i = 0;
    while (i < size && S[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && (S[i] == u'+' || S[i] == u'-')) {
        negative = S[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < size && (S[i] == u'$' || S[i] == u'x' || S[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < size && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == size)
        return false;

    if (hex) {
        quint64 pattern = 0;
        for (; i < size; ++i) {
            const char16_t c = S[i].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                return false;
            pattern = pattern * 16 + quint64(digit);
            if (pattern > 0xFFFFFFFFull)
                return false;
        }
        quint32 bits = quint32(pattern);
        if (negative)
            bits = 0u - bits;
        Value = int(bits);
        return true;
    }

    qint64 magnitude = 0;
    for (; i < size; ++i) {
        const char16_t c = S[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > 2147483648LL)
            return false;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return false;
    Value = int(value);
    return true;
}

int StrToInt(const QString& S) {
    int value = 0;
    if (!TryStrToInt(S, value))
        throw EConvertError::invalidInteger(S);
    return value;
}

// --- Window position ---------------------------------------------------------

void SaveFormPosition(const QWidget& Form, const QString& IniPath) {
    WriteIniString(GetExeBaseName(false), Form.objectName(), positionText(Form),
                   settingsPath(IniPath));
}

void RestoreFormPosition(QWidget& Form, const QString& IniPath) {
    const QString stored = ReadIniString(GetExeBaseName(false), Form.objectName(),
                                         positionText(Form), settingsPath(IniPath));
    TarrayOfString parts;
    SplitToArray(stored, QStringLiteral(":"), parts);
    // A missing part reads as an empty one, which no integer text is.
    const auto part = [&parts](qsizetype i) {
        return i < parts.size() ? parts[i] : QString();
    };
    const QSize area = workArea();

    setFormLeft(Form, StrToInt(part(0)));
    if (formLeft(Form) > area.width())
        setFormLeft(Form, area.width() - formWidth(Form));
    setFormTop(Form, StrToInt(part(1)));
    if (formTop(Form) < 0)
        setFormTop(Form, 0);
    setFormWidth(Form, StrToInt(part(2)));
    if (formWidth(Form) > area.width())
        setFormWidth(Form, area.width());
    setFormHeight(Form, StrToInt(part(3)));
    if (formHeight(Form) > area.height())
        setFormHeight(Form, area.height());
}

void SplitToArray(const QString& Text, const QString& Delimiter, TarrayOfString& Parts) {
    Parts.clear();
    qsizetype start = 0;
    if (!Delimiter.isEmpty()) {
        for (qsizetype at = Text.indexOf(Delimiter); at >= 0; at = Text.indexOf(Delimiter, start)) {
            Parts.append(Text.mid(start, at - start));
            start = at + Delimiter.size();
        }
    }
    if (start < Text.size())
        Parts.append(Text.mid(start));
}

// --- Log tidying -------------------------------------------------------------

void SortIniSections(const QString& Path) {
    const QString path = settingsPath(Path);
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
    if (!readLogFile(path, &lines, &encoding) || lines.isEmpty())
        return;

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
    writeLogFile(path, sorted, encoding);
}

void SeparateIniSections(const QString& Path, bool AfterHeaderToo) {
    const QString path = settingsPath(Path);
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
    if (!readLogFile(path, &lines, &encoding))
        return;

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
    writeLogFile(path, result, encoding);
}
