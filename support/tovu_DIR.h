#pragma once

#include <QString>

// Creates Folder with all its missing parents. True when Folder exists as a
// folder on return; a failure, or an empty name, is told in a box.
bool CreateDir(const QString& Folder);

// Path exists (a symbolic link is judged by its target) and is a folder.
bool IsFolder(const QString& Path);

// Path exists (a symbolic link is judged by its target) and is not a folder.
bool IsFile(const QString& Path);

// Every bit of Flags is set in Value.
bool HasAllFlags(int Value, int Flags);

// Adds to Count the files matching Mask in the tree under Folder (given with
// its final "/"). Hidden folders and symbolic links to folders are not entered.
// Shows the hourglass meanwhile and pumps the event queue once per folder; false
// when the application's terminate request cut the count short.
bool CountTreeMatches(const QString& Folder, const QString& Mask, int& Count);

// One level of CountTreeMatches: counts Folder's files, then the folders below.
// Folder is extended while descending and is back to its length on return.
bool CountLevelMatches(QString& Folder, const QString& Mask, int& Count);
