#pragma once

#include <QListWidget>

// One folder shown as a short tree: its ancestors from the root down, the
// folder itself, then its sub-folders that are not hidden (links to folders
// included), in the order of PathText::nameLess (the locale's dictionary
// order, letter case ignored).
//
// Each row's item is a full path, exact to the byte (itemPath); the row
// displays the folder's name as FileSystem::displayName shows it, with an icon. The selected row
// (itemIndex) is always the folder's own row, so the rows after it are exactly its sub-folders.
//
// A click on a row opens it: the row's folder becomes the list's folder; so
// does moving the selection with the arrow keys, while typed characters
// search nothing. A double-click opens the row first clicked and then emits
// dblClick. Every change of folder and every reread emits change; setting the
// folder already shown (same path, same letter case) does nothing.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts on the root folder "/".
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // The folder shown, absolute, without a final "/" except for the root.
    QString directory() const { return directory_; }

    // Shows `folder` (made absolute and clean first). Nothing happens when it
    // is the folder already shown or when the path is empty.
    void setDirectory(const QString& folder);

    // Rebuilds the rows from the disk and emits change.
    void reread();

    // The full path that `row` stands for; empty for a row that does not exist.
    QString itemPath(int row) const;
    QStringList items() const;

    // The selected row: the folder's own row.
    int itemIndex() const { return ownRow_; }

    // What a click on `row` does: that row's folder becomes the list's folder.
    void openRow(int row);

    // Height of every row, in pixels: what the list's font and a 16-pixel
    // icon need. The list always has a row: the root's.
    int rowHeight() const;

Q_SIGNALS:
    void change();
    void dblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    void rebuild();
    void followCurrentRow();

    QString directory_;
    QString pressedPath_;
    int ownRow_ = -1;
};
