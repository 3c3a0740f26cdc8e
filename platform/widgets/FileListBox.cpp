#include "FileListBox.h"

#include "DirectorySearch.h"
#include "FileSystem.h"
#include "FileTypeIcons.h"
#include "ListRowDelegate.h"
#include "PathText.h"

#include <algorithm>

namespace {

constexpr int kNameRole = Qt::UserRole;

} // namespace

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
    // The rows go in at once: a view told of each row on its own lays the
    // list out again for every one.
    QStringList shown;
    shown.reserve(names.size());
    for (const QString& name : std::as_const(names))
        shown.append(FileSystem::displayName(name));
    addItems(shown);
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* it = item(row);
        it->setIcon(FileTypeIcons::forName(shown[row]));
        it->setData(kNameRole, names[row]);
    }
}

QString FileListBox::fileName(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kNameRole).toString() : QString();
}

QString FileListBox::filePath(int row) const {
    const QString name = fileName(row);
    return name.isEmpty() ? QString() : PathText::withTrailingSlash(directory_) + name;
}

int FileListBox::rowHeight() const {
    // Every row has the first one's height.
    return sizeHintForRow(0);
}
