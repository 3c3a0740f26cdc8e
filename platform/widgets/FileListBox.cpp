#include "FileListBox.h"

#include "DirectorySearch.h"
#include "ListRowDelegate.h"
#include "PathText.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

constexpr int kNameRole = Qt::UserRole;
constexpr int kRowHeight = 13;

} // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new ListRowDelegate(kRowHeight, 0, this));
    setIconSize(QSize(kRowHeight - 1, kRowHeight - 1));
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

    QFileIconProvider icons;
    QHash<QString, QIcon> iconBySuffix;
    const QDir dir(directory_);
    clear();
    for (const QString& name : names) {
        const QFileInfo info(dir.filePath(name));
        const QString suffix = info.suffix().toLower();
        auto cached = iconBySuffix.find(suffix);
        if (cached == iconBySuffix.end())
            cached = iconBySuffix.insert(suffix, icons.icon(info));
        auto* row = new QListWidgetItem(*cached, name, this);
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
    return static_cast<const ListRowDelegate*>(itemDelegate())->rowHeight();
}
