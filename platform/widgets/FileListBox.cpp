#include "FileListBox.h"

#include "DirectorySearch.h"
#include "FileTypeIcons.h"
#include "ListRowDelegate.h"
#include "PathText.h"

#include <QDir>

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
    setDirectory(QDir::currentPath());
}

void FileListBox::setDirectory(const QString& folder) {
    if (folder.isEmpty())
        return;
    directory_ = QDir::cleanPath(QDir(folder).absolutePath());
    reread();
}

void FileListBox::reread() {
    QStringList names;
    for (const SearchEntry& entry : DirectorySearch::find(directory_, QStringLiteral("*.*"), 0))
        names.append(entry.name);
    std::sort(names.begin(), names.end(), PathText::nameLess);

    clear();
    for (const QString& name : names) {
        auto* row = new QListWidgetItem(FileTypeIcons::forName(name), name, this);
        row->setData(kNameRole, name);
    }
}

QString FileListBox::fileName(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kNameRole).toString() : QString();
}

QString FileListBox::filePath(int row) const {
    const QString name = fileName(row);
    return name.isEmpty() ? QString() : QDir(directory_).filePath(name);
}

int FileListBox::rowHeight() const {
    // Every row has the first one's height.
    return sizeHintForRow(0);
}
