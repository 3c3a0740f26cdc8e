#pragma once

#include "FolderHandle.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Copies the file Source to the file path Target, whose folder must exist.
// Never overwrites: an existing Target (Source itself included) gives false.
// The copy keeps the source's permissions and last-write time, and a half-made
// copy never stands under Target's name. A source that changes while it is
// copied gives false and leaves nothing behind.
bool CopyFileTo(const QString& Source, const QString& Target);

// Renames Source to Target on the same file system, never replacing what stands
// at Target. Target equal to Source leaves the file alone and gives true;
// another file system gives false.
bool MoveFileTo(const QString& Source, const QString& Target);

// The same for the entry Name of the open folder SourceFolder, moved under its
// own name into the open folder TargetFolder: the same folder leaves the file
// alone and gives true. A failure puts its errno value in *Error when given
// (EEXIST: the name is taken in TargetFolder).
bool MoveFileTo(const FolderHandle& SourceFolder, const QString& Name,
                const FolderHandle& TargetFolder, int* Error = nullptr);

// Moves the file or folder Source to the path Target with the program's own
// windows: a question when a folder of that name exists, error boxes, and a
// progress window for a long move. True when all of Source now stands at Target.
bool MoveFileViaShell(const QString& Source, const QString& Target);

// The same, with MakeTargetFolder asked once to make Target's folder again
// when the move finds it missing (true when it stands again).
bool MoveFileViaShell(const QString& Source, const QString& Target,
                      const std::function<bool()>& MakeTargetFolder);

// The number of entries of the one folder Folder that match Mask and are not
// folders (hidden files count). 0 for a missing or unreadable folder.
int CountFilesInFolder(const QString& Folder, const QString& Mask);

// The local last-write time of Path (taken literally, links followed) as a
// date-time number (days since 1899-12-30), or 0 when Path does not exist.
double GetFileTimeStamp(const QString& Path);

// The local date of GetFileTimeStamp(Path), read in one conversion; 1899-12-30
// when Path does not exist.
QDate GetFileDate(const QString& Path);

// GetFileDate's date of a last-write time already read (seconds since 1970,
// FolderHandle::lookAt), in the zone LocalDay last read; 1899-12-30 for none.
QDate FileDateOf(const std::optional<std::int64_t>& LastWriteSeconds);
