#pragma once

#include <QString>
#include <QStringList>

// The flatten's texts, apart from the window so that tests call them directly.
// Names are shown in their display form (see FileSystem::displayName).

// The question asked before a flatten: the number of files in the tree and the
// name of its root folder (empty for "/").
QString FlattenQuestion(int Count, const QString& RootName);

// The status text while one file is handled: the files moved before it, the
// folder being emptied (relative to the root; empty for the root itself) and
// the file's name.
QString FlattenStatusText(int Moved, const QString& Folder, const QString& FileName);

// The items a flatten left in place: the summary's lines for the first
// FlattenListed, and how many there are in all. A long list is counted, not
// kept: a root that refuses every file would otherwise hold a line for each
// file of the tree.
constexpr qsizetype FlattenListed = 20;
struct FlattenLeft {
    QStringList lines;
    qsizetype count = 0;
};

// Notes an item left in place: its path from the root (the root's full path
// for the root itself) and why, by the errno value of the failure (EEXIST:
// its name is taken in the root).
void NoteFlattenLeft(FlattenLeft& Left, const QString& Path, int Error);

// The summary at the end of a flatten: the files now in the root, by the
// root's full path. When items were left in place it lists them in place of
// the advice to delete the folders, which may not be empty.
QString FlattenSummary(int Moved, const QString& Root, const FlattenLeft& Left = {});
