/*
 * File copy, move, count and date helpers over FileSystem, FileTransfer and ShellMove. Paths are
 * encoded once, errno-style results become booleans, and a missing path maps to 0 or to kNoDate.
 */
#include "tovu_FILE.h"

#include "DateTimeValue.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "FileTransfer.h"
#include "LocalDay.h"
#include "ShellMove.h"

#include <QDateTime>

#include <cerrno>

namespace {

// The date of a path that does not exist.
const QDate kNoDate(1899, 12, 30);

} // namespace

bool CopyFileTo(const QString& Source, const QString& Target) {
    return FileTransfer::copyFileNoReplace(FileSystem::encode(Source), FileSystem::encode(Target)) ==
           0;
}

bool MoveFileTo(const QString& Source, const QString& Target) {
    const QByteArray from = FileSystem::encode(Source);
    const QByteArray to = FileSystem::encode(Target);
    const int error = FileTransfer::renameNoReplace(from, to);
    if (error == 0)
        return true;
    // EEXIST where from and to name the same entry is Target equal to Source: the file is left
    // alone and counts as moved.
    return error == EEXIST && FileSystem::sameEntry(from, to);
}

bool MoveFileTo(const FolderHandle& SourceFolder, const QString& Name,
                const FolderHandle& TargetFolder, int* Error) {
    const int error = SourceFolder.renameNoReplace(Name, TargetFolder, Name);
    if (error == 0)
        return true;
    const std::optional<FolderId> folder = SourceFolder.id();
    // The same-folder case compares folder ids, so it needs SourceFolder's id; without one, EEXIST
    // is reported as a failure.
    if (error == EEXIST && folder && folder == TargetFolder.id())
        return true;
    if (Error)
        *Error = error;
    return false;
}

bool MoveFileViaShell(const QString& Source, const QString& Target) {
    return ShellMove::move(Source, Target);
}

bool MoveFileViaShell(const QString& Source, const QString& Target,
                      const std::function<bool()>& MakeTargetFolder) {
    return ShellMove::move(Source, Target, MakeTargetFolder);
}

int CountFilesInFolder(const QString& Folder, const QString& Mask) {
    int count = 0;
    for (const SearchEntry& entry : DirectorySearch::find(Folder, Mask, faAnyFile)) {
        // Only the folder bit is tested, so hidden or read-only entries still count.
        if ((entry.attr & faDirectory) == 0)
            ++count;
    }
    return count;
}

double GetFileTimeStamp(const QString& Path) {
    if (Path.isEmpty())
        return 0;
    const std::optional<qint64> ms = FileSystem::lastWriteMSecs(FileSystem::encode(Path));
    if (!ms)
        return 0;
    // A write at local noon on 1900-01-01 gives 2.5.
    return DateTimeValue::fromDateTime(QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime));
}

QDate GetFileDate(const QString& Path) {
    const std::optional<qint64> ms =
        Path.isEmpty() ? std::nullopt : FileSystem::lastWriteMSecs(FileSystem::encode(Path));
    if (!ms)
        return kNoDate;
    // The date comes from the same local conversion, not from the number GetFileTimeStamp gives.
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime).date();
}

QDate FileDateOf(const std::optional<std::int64_t>& LastWriteSeconds) {
    return LastWriteSeconds ? LocalDay::of(*LastWriteSeconds) : kNoDate;
}
