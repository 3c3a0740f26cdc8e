#include "FileListBox.h"

#include "DirectorySearch.h"
#include "FileSystem.h"
#include "FileTypeIcons.h"
#include "ListRowDelegate.h"
#include "PathText.h"

#include <algorithm>

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new ListRowDelegate(0, this));
    setIconSize(QSize(16, 16));
    setDirectory(FileSystem::absolutePath(QString()));
}

void FileListBox::setDirectory(const QString& folder) {
    if (folder.isEmpty())
        return;
    directory_ = FileSystem::absolutePath(folder);
    reread();
}

void FileListBox::reread() {
    QStringList names;
    for (const SearchEntry& entry : DirectorySearch::find(directory_, QStringLiteral("*.*"), 0))
        names.append(entry.name);
    PathText::sortNames(names);

    clear();
    names_ = std::move(names);
    // The rows go in at once: a view told of each row on its own lays the
    // list out again for every one. A row holds its text and its icon only:
    // the names on disk stay in one list beside the rows, and a name shown as
    // it is stored shares its characters with it.
    QStringList shown;
    shown.reserve(names_.size());
    for (const QString& name : std::as_const(names_))
        shown.append(FileSystem::displayName(name));
    addItems(shown);
    for (int row = 0; row < count(); ++row)
        item(row)->setIcon(FileTypeIcons::forName(shown[row]));
}

QString FileListBox::fileName(int row) const {
    return row >= 0 && row < count() ? names_.value(row) : QString();
}

QString FileListBox::filePath(int row) const {
    const QString name = fileName(row);
    return name.isEmpty() ? QString() : PathText::withTrailingSlash(directory_) + name;
}

int FileListBox::rowHeight() const {
    // Every row has the first one's height.
    return sizeHintForRow(0);
}
