#include "FileListBox.h"

#include "DirectorySearch.h"
#include "FileSystem.h"
#include "ListRowDelegate.h"
#include "PathText.h"

#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>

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
    std::sort(names.begin(), names.end(), PathText::nameLess);

    // The icon comes from the name alone: looking into the file would take
    // time, and a look-alike name could lead to another file.
    const QIcon fileIcon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    const QMimeDatabase types;
    QHash<QString, QIcon> iconBySuffix;
    clear();
    for (const QString& name : names) {
        const QString shown = FileSystem::displayName(name);
        const QString suffix = PathText::extension(shown).toLower();
        auto cached = iconBySuffix.find(suffix);
        if (cached == iconBySuffix.end()) {
            const QMimeType type = types.mimeTypeForFile(shown, QMimeDatabase::MatchExtension);
            cached = iconBySuffix.insert(
                suffix, QIcon::fromTheme(type.iconName(),
                                         QIcon::fromTheme(type.genericIconName(), fileIcon)));
        }
        auto* row = new QListWidgetItem(*cached, shown, this);
        row->setData(kNameRole, name);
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
    return static_cast<const ListRowDelegate*>(itemDelegate())->rowHeight();
}
