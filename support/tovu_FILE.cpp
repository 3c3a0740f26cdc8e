#include "tovu_FILE.h"

#include "DateTimeValue.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "ShellMove.h"

#include <QDateTime>

#include <cerrno>
#include <sys/stat.h>

bool CopyFileTo(const QString& Source, const QString& Target) {
    return FileSystem::copyFileNoReplace(FileSystem::encode(Source), FileSystem::encode(Target)) ==
           0;
}

bool MoveFileTo(const QString& Source, const QString& Target) {
    const QByteArray from = FileSystem::encode(Source);
    const QByteArray to = FileSystem::encode(Target);
    const int error = FileSystem::renameNoReplace(from, to);
    if (error == 0)
        return true;
    return error == EEXIST && FileSystem::sameEntry(from, to);
}

bool MoveFileViaShell(const QString& Source, const QString& Target) {
    return ShellMove::move(Source, Target);
}

int CountFilesInFolder(const QString& Folder, const QString& Mask) {
    int count = 0;
    for (const SearchEntry& entry : DirectorySearch::find(Folder, Mask, faAnyFile)) {
        if ((entry.attr & faDirectory) == 0)
            ++count;
    }
    return count;
}

double GetFileTimeStamp(const QString& Path) {
    if (Path.isEmpty())
        return 0;
    const QByteArray path = FileSystem::encode(Path);
    struct stat st {};
    // A dangling link is dated by the link itself.
    if (::stat(path.constData(), &st) != 0 && ::lstat(path.constData(), &st) != 0)
        return 0;
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return DateTimeValue::fromDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}
