#pragma once

#include <QListWidget>

// The files of one folder: every entry matching "*.*" that is neither a
// folder nor hidden nor system (DirectorySearch's rules), in the order of
// PathText::nameLess (the locale's dictionary order, letter case ignored),
// each row with the desktop's icon for the file's type.
//
// A row shows the file's name (FileSystem::displayName: U+FFFD for each byte
// that is not valid UTF-8) and keeps the name as stored on disk (fileName);
// whatever works on a listed file takes that stored name, so two names that
// are shown alike stay two files. The list does not follow the disk by
// itself: reread() rebuilds the rows.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts on the process's current folder.
    explicit FileListBox(QWidget* parent = nullptr);

    // The folder shown, absolute, without a final "/" except for the root.
    QString directory() const { return directory_; }

    // Shows `folder` and reads its files anew, even when it is the folder
    // already shown. An empty path changes nothing.
    void setDirectory(const QString& folder);

    // Reads the folder's files anew.
    void reread();

    // The name on disk of the file on `row`, extension included; empty for a
    // row that does not exist.
    QString fileName(int row) const;

    // The name on disk of the file on each row, in the rows' order.
    const QStringList& fileNames() const { return names_; }

    // The full path of the file on `row`.
    QString filePath(int row) const;

    // Height of every row, in pixels: what the list's font and a 16-pixel
    // icon need. -1 while the list has no row.
    int rowHeight() const;

private:
    QString directory_;
    // The name on disk of each row's file; rows are made by reread() alone.
    QStringList names_;
};
