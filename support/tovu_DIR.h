#pragma once

#include "FolderHandle.h"

#include <QString>
#include <QStringList>

#include <optional>

// Creates Folder with all its missing parents. True when Folder exists as a
// folder on return; a failure, or an empty name, is told in a box.
bool CreateDir(const QString& Folder);

// The same, but only a folder of its own may stand at Folder's own name: a
// symbolic link there, even to a folder, is left as it is and told in the same
// box as a failure. The folders above may be links.
bool CreateDirNoLink(const QString& Folder);

// Path exists (a symbolic link is judged by its target) and is a folder.
bool IsFolder(const QString& Path);

// Path exists (a symbolic link is judged by its target) and is not a folder.
bool IsFile(const QString& Path);

// The same for the entry Name of the open folder Folder.
bool IsFile(const FolderHandle& Folder, const QString& Name);

// Every bit of Flags is set in Value.
bool HasAllFlags(int Value, int Flags);

// Adds to Count the files matching Mask in the tree under Folder (given with
// its final "/"), at any depth (see FolderWalk): each folder is opened from
// its parent. Hidden folders, symbolic links to folders and the folder
// PassedOver are not entered; a folder that cannot be opened counts nothing.
// Shows the hourglass meanwhile and pumps the event queue once per folder; false
// when the application's terminate request cut the count short.
bool CountTreeMatches(const QString& Folder, const QString& Mask, int& Count,
                      const std::optional<FolderId>& PassedOver = std::nullopt);

// CountTreeMatches for the tree under the open folder Folder, without the
// hourglass.
bool CountLevelMatches(const FolderHandle& Folder, const QString& Mask, int& Count,
                       const std::optional<FolderId>& PassedOver = std::nullopt);

// The names of the sub-folders among a folder's Entries that the count and the
// flatten enter (see FolderWalk::enter): folders, neither "." nor "..", nor
// hidden, nor links.
QStringList SubFoldersToEnter(const QList<SearchEntry>& Entries);
