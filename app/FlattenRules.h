#pragma once

#include <QString>

// The flatten's texts, apart from the window so that tests call them directly.
// Names are shown in their display form (see FileSystem::displayName).

// The question asked before a flatten: the number of files in the tree and the
// name of its root folder (empty for "/").
QString FlattenQuestion(int Count, const QString& RootName);

// The status text while one file is handled: the files moved before it, the
// folder being emptied (relative to the root; empty for the root itself) and
// the file's name.
QString FlattenStatusText(int Moved, const QString& Folder, const QString& FileName);

// The summary at the end of a flatten: the files now in the root, by the
// root's full path.
QString FlattenSummary(int Moved, const QString& Root);
