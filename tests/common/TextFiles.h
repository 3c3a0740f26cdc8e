#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <sys/stat.h>

// Raw file access for tests that check what is on disk byte for byte.
namespace textfiles {

// The encodings a text file may come in, with the byte-order mark each starts with.
struct Encoding {
    const char* name;
    QByteArray mark;
    QStringConverter::Encoding encoding;
};

inline const Encoding kEncodings[] = {
    {"utf8", "", QStringConverter::Utf8},
    {"utf8bom", "\xEF\xBB\xBF", QStringConverter::Utf8},
    {"utf16le", "\xFF\xFE", QStringConverter::Utf16LE},
    {"utf16be", "\xFE\xFF", QStringConverter::Utf16BE},
};

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines joined with CR LF after each, as UTF-8.
inline QByteArray crlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

inline quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Names in `folder` other than the ones expected, such as a temporary file left behind.
inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace textfiles
