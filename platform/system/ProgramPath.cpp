/*
 * Returns the test override while one is set, otherwise the decoded target of /proc/self/exe, or
 * an empty string when that link cannot be read.
 */
#include "ProgramPath.h"

#include "FileSystem.h"

namespace {

QString& overridePath() {
    static QString path;
    return path;
}

} // namespace

QString ProgramPath::filePath() {
    if (!overridePath().isEmpty())
        return overridePath();
    QByteArray path;
    if (FileSystem::readLink(QByteArrayLiteral("/proc/self/exe"), &path) != 0)
        return {};
    return FileSystem::decode(path);
}

void ProgramPath::setForTesting(const QString& path) {
    overridePath() = path;
}
