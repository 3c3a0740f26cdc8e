#include "DirectoryListBox.h"

#include "DirectorySearch.h"
#include "FileSystem.h"
#include "ListRowDelegate.h"
#include "PathText.h"

#include <QFileIconProvider>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kIndentStep = 10;

// "/", "/a", "/a/b" for "/a/b".
QStringList chainOf(const QString& folder) {
    QStringList chain{QStringLiteral("/")};
    QString path;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        chain.append(path);
    }
    return chain;
}

QString displayName(const QString& path) {
    return path == QLatin1String("/") ? path : FileSystem::displayName(PathText::lastElement(path));
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setItemDelegate(new ListRowDelegate(kIndentStep, this));
    setIconSize(QSize(16, 16));
    directory_ = QStringLiteral("/");
    rebuild();
}

void DirectoryListBox::setDirectory(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QString path = FileSystem::absolutePath(folder);
    if (path == directory_)
        return;
    directory_ = path;
    rebuild();
    Q_EMIT change();
}

void DirectoryListBox::reread() {
    rebuild();
    Q_EMIT change();
}

void DirectoryListBox::rebuild() {
    QStringList subFolders;
    for (const SearchEntry& entry :
         DirectorySearch::find(directory_, QStringLiteral("*.*"), faDirectory)) {
        if ((entry.attr & faDirectory) && entry.name != QLatin1String(".") &&
            entry.name != QLatin1String(".."))
            subFolders.append(entry.name);
    }
    PathText::sortNames(subFolders);

    const QIcon closedIcon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    const QIcon openIcon = QIcon::fromTheme(QStringLiteral("folder-open"), closedIcon);
    const QStringList chain = chainOf(directory_);

    clear();
    int level = 0;
    for (const QString& path : chain) {
        auto* row = new QListWidgetItem(openIcon, displayName(path), this);
        row->setData(kPathRole, path);
        row->setData(ListRowDelegate::LevelRole, level++);
    }
    ownRow_ = count() - 1;
    const QString parent = PathText::withTrailingSlash(directory_);
    // The sub-folders go in at once: a view told of each row on its own lays
    // the list out again for every one.
    QStringList shown;
    shown.reserve(subFolders.size());
    for (const QString& name : std::as_const(subFolders))
        shown.append(FileSystem::displayName(name));
    addItems(shown);
    for (qsizetype i = 0; i < subFolders.size(); ++i) {
        QListWidgetItem* row = item(ownRow_ + 1 + int(i));
        row->setIcon(closedIcon);
        row->setData(kPathRole, parent + subFolders[i]);
        row->setData(ListRowDelegate::LevelRole, level);
    }
    setCurrentRow(ownRow_);
    scrollToItem(item(ownRow_));
}

QString DirectoryListBox::itemPath(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kPathRole).toString() : QString();
}

QStringList DirectoryListBox::items() const {
    QStringList paths;
    for (int row = 0; row < count(); ++row)
        paths.append(itemPath(row));
    return paths;
}

void DirectoryListBox::openRow(int row) {
    const QString path = itemPath(row);
    if (!path.isEmpty())
        setDirectory(path);
}

int DirectoryListBox::rowHeight() const {
    // Every row has the first one's height.
    return sizeHintForRow(0);
}

void DirectoryListBox::mousePressEvent(QMouseEvent* event) {
    // Only a left press opens a row; no press moves the selection off the
    // folder's own row, so itemIndex() always names it.
    if (event->button() != Qt::LeftButton)
        return;
    const int row = indexAt(event->position().toPoint()).row();
    pressedPath_ = itemPath(row);
    openRow(row);
}

void DirectoryListBox::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton)
        QListWidget::mouseMoveEvent(event);
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The first press has already opened the row and rebuilt the list, so
    // the row now under the pointer is another folder: open the one pressed.
    if (pressedPath_.isEmpty())
        return;
    setDirectory(pressedPath_);
    Q_EMIT dblClick();
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
    QListWidget::keyPressEvent(event);
    followCurrentRow();
}

void DirectoryListBox::keyboardSearch(const QString&) {
    // A typed character is the user's stop request during a run: it must not
    // also move the list to another folder.
}

void DirectoryListBox::followCurrentRow() {
    // Moving the selection from the keyboard opens the row, as a click does.
    const int row = currentRow();
    if (row >= 0 && row != ownRow_)
        openRow(row);
}
