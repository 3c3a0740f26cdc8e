#include "DirectoryEdit.h"

#include "DirectorySearch.h"
#include "DropTarget.h"
#include "FileSystem.h"
#include "Glyphs.h"
#include "PathText.h"

#include <QAction>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

DirectoryEdit::DialogResponder& responderSlot() {
    static DirectoryEdit::DialogResponder responder;
    return responder;
}

std::optional<QString> runDialog(QWidget* parent, const QString& title, const QString& startDir) {
    if (responderSlot())
        return responderSlot()(title, startDir);
    // Qt's dialog reads names with its own decoding, which turns each byte that
    // is not valid UTF-8 into U+FFFD: such a folder can be reached by a drop or
    // the folder lists, not exactly through this dialog.
    QFileDialog dialog(parent);
    DirectoryEdit::setUpFolderDialog(dialog, title, startDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// The drop-down button's keys: Alt+Down, and F4 on its own (Alt+F4 closes the window).
bool isBrowseKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
           (event.key() == Qt::Key_F4 && modifiers == Qt::NoModifier);
}

} // namespace

DirectoryEdit::DirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    // The desktop's edit menu would bring untranslated texts into a French window.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);
    button_ = addAction(Glyphs::dropDownArrow(), QLineEdit::TrailingPosition);
    // The button shows a picture only: assistive tools need its name.
    for (QObject* shown : button_->associatedObjects()) {
        if (auto* button = qobject_cast<QToolButton*>(shown))
            button->setAccessibleName(QStringLiteral("Parcourir"));
    }
    connect(button_, &QAction::triggered, this, &DirectoryEdit::browse);
    connect(this, &QLineEdit::textChanged, this, &DirectoryEdit::change);
}

bool DirectoryEdit::setDirectory(const QString& folder) {
    if (folder == text())
        return false;
    setText(folder);
    return true;
}

void DirectoryEdit::browse() {
    const QString startDir = text().isEmpty() ? initialDir_ : text();
    if (const std::optional<QString> chosen = runDialog(this, dialogText_, startDir))
        setDirectory(*chosen);
}

void DirectoryEdit::setUpFolderDialog(QFileDialog& dialog, const QString& title,
                                      const QString& startDir) {
    dialog.setWindowTitle(title);
    dialog.setDirectory(startDir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Qt sizes the detail view's columns for English texts, and the French
    // "Dernière modification" is longer than the date column. The name column
    // gives up the room, so that every header shows whole in the dialog's width.
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        const int name = 0;
        const int lastChange = header->count() - 1;
        header->resizeSection(lastChange, std::max(header->sectionSize(lastChange),
                                                   header->sectionSizeHint(lastChange)));
        header->setSectionResizeMode(name, QHeaderView::Stretch);
    }
}

QString DirectoryEdit::folderForDrop(const QStringList& paths) {
    if (paths.isEmpty())
        return {};
    const QString first = paths.first();
    const int attr = DirectorySearch::fileGetAttr(first);
    if (attr != -1 && (attr & faDirectory) == 0)
        return FileSystem::absolutePath(PathText::folderPart(first));
    // One final separator goes, but the root keeps its own: an empty folder
    // would name no folder at all.
    if (first.size() > 1 && first.endsWith(QLatin1Char('/')))
        return first.left(first.size() - 1);
    return first;
}

DirectoryEdit::DialogResponder DirectoryEdit::setDialogResponder(DialogResponder responder) {
    DialogResponder previous = std::move(responderSlot());
    responderSlot() = std::move(responder);
    return previous;
}

void DirectoryEdit::keyPressEvent(QKeyEvent* event) {
    if (!isBrowseKey(*event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    browse();
}

void DirectoryEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    Q_EMIT dblClick();
}

void DirectoryEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (DropTarget::localPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void DirectoryEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (DropTarget::localPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void DirectoryEdit::dropEvent(QDropEvent* event) {
    const QStringList paths = DropTarget::localPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDirectory(folderForDrop(paths));
}
