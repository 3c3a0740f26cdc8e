#pragma once

#include "FolderHandle.h"

#include <QString>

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
// its final "/"), at any depth: each folder is opened from its parent. Hidden
// folders, symbolic links to folders and the folder PassedOver are not entered.
// Shows the hourglass meanwhile and pumps the event queue once per folder; false
// when the application's terminate request cut the count short.
bool CountTreeMatches(const QString& Folder, const QString& Mask, int& Count,
                      const std::optional<FolderId>& PassedOver = std::nullopt);

// One level of CountTreeMatches: counts the open folder Folder's files, then
// the folders below.
bool CountLevelMatches(const FolderHandle& Folder, const QString& Mask, int& Count,
                       const std::optional<FolderId>& PassedOver = std::nullopt);

// The sub-folder of Folder that a search yielded as Entry, opened, when the
// count and the flatten enter it: a folder, neither "." nor "..", nor a link,
// nor the folder PassedOver. Nothing for a folder that is not entered; a
// handle that is not open for one entered that cannot be opened (no access,
// gone meanwhile), whose level then finds nothing.
std::optional<FolderHandle> OpenSubFolder(const FolderHandle& Folder, const SearchEntry& Entry,
                                          const std::optional<FolderId>& PassedOver);
