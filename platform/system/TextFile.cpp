#include "TextFile.h"

#include "FileSystem.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

QStringConverter::Encoding converterFor(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        break;
    }
    return QStringConverter::Utf8;
}

bool isUtf8(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom;
}

// True when `text` holds a surrogate, paired or not: only then can it hold a
// stray byte's code, which the plain UTF-8 encoder would lose.
bool holdsSurrogate(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

} // namespace

QString TextFile::decode(const QByteArray& bytes, TextEncoding* encoding) {
    TextEncoding found = TextEncoding::Utf8;
    qsizetype markLength = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        found = TextEncoding::Utf8Bom;
        markLength = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        found = TextEncoding::Utf16LE;
        markLength = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        found = TextEncoding::Utf16BE;
        markLength = 2;
    }
    if (encoding)
        *encoding = found;
    // The mark has been cut off: a further U+FEFF is text of the file.
    return decodeAs(QByteArrayView(bytes).sliced(markLength), found);
}

QString TextFile::decodeAs(QByteArrayView bytes, TextEncoding encoding) {
    // Bytes that are not UTF-8 (a line another tool wrote in an old code page)
    // are carried as file names are, so that writing the line back gives its
    // very bytes.
    if (isUtf8(encoding) && !bytes.isValidUtf8())
        return FileSystem::decode(QByteArray::fromRawData(bytes.data(), bytes.size()));
    QStringDecoder decoder(converterFor(encoding), QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray TextFile::encode(const QString& text, TextEncoding encoding, bool withMark) {
    QByteArray bytes;
    if (withMark) {
        switch (encoding) {
        case TextEncoding::Utf8Bom:
            bytes = "\xEF\xBB\xBF";
            break;
        case TextEncoding::Utf16LE:
            bytes = "\xFF\xFE";
            break;
        case TextEncoding::Utf16BE:
            bytes = "\xFE\xFF";
            break;
        case TextEncoding::Utf8:
            break;
        }
    }
    if (isUtf8(encoding) && holdsSurrogate(text))
        return bytes + FileSystem::encode(text);
    QStringEncoder encoder(converterFor(encoding), QStringConverter::Flag::Stateless);
    bytes += encoder.encode(text);
    return bytes;
}

QStringList TextFile::splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QString TextFile::joinLines(const QStringList& lines) {
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QByteArray TextFile::encodeLines(const QStringList& lines, TextEncoding encoding, bool withMark,
                                 QList<qsizetype>* lineStarts) {
    QByteArray bytes = encode(QString(), encoding, withMark);
    QStringEncoder encoder(converterFor(encoding), QStringConverter::Flag::Stateless);
    qsizetype characters = 0;
    for (const QString& line : lines)
        characters += line.size() + 2;
    const qsizetype start = bytes.size();
    bytes.resize(start + encoder.requiredSpace(characters));
    char* const begin = bytes.data();
    char* end = begin + start;
    if (lineStarts) {
        lineStarts->clear();
        lineStarts->reserve(lines.size() + 1);
    }
    // A line break never splits a surrogate pair, so line by line gives the
    // same bytes as the whole text at once.
    const bool utf8 = isUtf8(encoding);
    for (const QString& line : lines) {
        if (lineStarts)
            lineStarts->append(end - begin);
        if (utf8 && holdsSurrogate(line)) {
            // Never longer than the encoder's: at most three bytes a unit.
            const QByteArray exact = FileSystem::encode(line);
            end = std::copy(exact.cbegin(), exact.cend(), end);
        } else {
            end = encoder.appendToBuffer(end, line);
        }
        end = encoder.appendToBuffer(end, u"\r\n");
    }
    if (lineStarts)
        lineStarts->append(end - begin);
    bytes.truncate(end - begin);
    bytes.squeeze();
    return bytes;
}

bool TextFile::endsWithLineBreak(const QString& text) {
    return text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n'));
}
