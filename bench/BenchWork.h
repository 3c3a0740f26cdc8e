#pragma once

// The folders the benchmarks sort, and the loops in plain system calls that
// give each run its floor.

#include <QString>

// Names as a camera writes them, repeating from card to card.
QString cameraName(int i);

// Count files of Bytes each in Folder, with last-write times spread over ten
// years. False when one could not be made.
bool makeFiles(const QString& Folder, int Count, qint64 Bytes);

// Count sub-folders of Folder, each holding one small file, with last-write
// times spread over ten years.
bool makeFolders(const QString& Folder, int Count);

// A tree of Count small files below Folder: a hundred files a folder, the
// folders ten to a parent, nothing in Folder itself.
bool makeTree(const QString& Folder, int Count);

// The logs of two earlier imports of Count camera names, tidied as a close
// leaves them.
void makeEarlierLogs(const QString& Folder, int Count);

// What a sort cannot do without: list the folder, date each file, make its
// year folder, copy it there in the kernel and send the source to the trash.
void bareLoop(const QString& Folder);

// The same work as the window's file sort with logs on, as a plain loop would
// do it: stat, mkdir -p of the year folder, the copy, the trash, and one line
// appended to each of two logs.
void sameWorkLoop(const QString& Folder);

// The folder sort's floor: each sub-folder dated, its year folder made, and
// moved there by one rename that replaces nothing.
void bareFolderLoop(const QString& Folder);

// The flatten's floor: every file of the tree renamed into Folder, replacing
// nothing.
void bareFlattenLoop(const QString& Folder);

// Files (folders with Folders) left directly in Folder, hidden names aside.
int entriesIn(const QString& Folder, bool Folders);
