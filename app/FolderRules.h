#pragma once

#include <QString>

// Path and text rules of the working folder, apart from the window so that
// tests call them directly.

// The settings file kept inside a folder given on the command line.
QString SettingsFileInFolder(const QString& Folder);

// The log folder of a working folder: "<folder>/<PROGRAM>_LOG/".
QString LogFolderOf(const QString& WorkingFolder);

// The flatten page's warning for the folder it would flatten, its name in
// display form.
QString FlattenWarning(const QString& FolderName);

// The box of a sort or a flatten that finds another pass at work in the
// folder it would change, the folder's path in display form.
QString BusyFolderText(const QString& Folder);

// Status texts of the sort page and of the flatten page.
QString FilesToSortText(int Count);
QString SubFoldersToSortText(int Count);
