#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a text file's bytes stand for its characters, told by its byte-order mark.
enum class TextEncoding {
    Utf8,    // no mark: the system's code page, UTF-8 on Linux
    Utf8Bom, // EF BB BF
    Utf16LE, // FF FE
    Utf16BE, // FE FF
};

// Text of the INI-structured files: decoding by byte-order mark, and the
// CR LF line convention.
//
// UTF-8 text keeps every byte: a byte that is not part of well-formed UTF-8
// decodes to the code FileSystem::decode gives it, and encodes back to that
// byte, so a line read and written again is the same bytes whatever tool or
// code page wrote it. UTF-16 text decodes and encodes as Qt's converters do.
class TextFile {
public:
    // The characters of `bytes`, the mark left out; `encoding` receives the
    // encoding found.
    static QString decode(const QByteArray& bytes, TextEncoding* encoding);

    // The characters of `bytes` in `encoding`, none of them taken for a mark.
    static QString decodeAs(QByteArrayView bytes, TextEncoding encoding);

    // `text` in `encoding`, preceded by that encoding's mark when `withMark`
    // is set and the encoding has one.
    static QByteArray encode(const QString& text, TextEncoding encoding, bool withMark);

    // The lines of `text`: a line ends at CR LF, a lone CR or a lone LF, and a
    // break at the very end adds no empty line (so "" gives no line at all).
    static QStringList splitLines(const QString& text);

    // Every line followed by CR LF, the last one too.
    static QString joinLines(const QStringList& lines);

    // encode(joinLines(lines), encoding, withMark), without building the joined
    // text. `lineStarts`, when given, receives where each line begins in the
    // bytes, and then the end of the bytes.
    static QByteArray encodeLines(const QStringList& lines, TextEncoding encoding, bool withMark,
                                  QList<qsizetype>* lineStarts = nullptr);

    static bool endsWithLineBreak(const QString& text);
};
