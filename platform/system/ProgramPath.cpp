#include "ProgramPath.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace {

QString& overridePath() {
    static QString path;
    return path;
}

} // namespace

QString ProgramPath::filePath() {
    if (!overridePath().isEmpty())
        return overridePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application object exists, ask the kernel directly.
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, qsizetype(length)));
}

void ProgramPath::setForTesting(const QString& path) {
    overridePath() = path;
}
