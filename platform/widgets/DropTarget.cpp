/*
 * Watches one widget's drag and drop events and turns a drop that carries local files into the
 * drop signal, with their paths and the drop point; a drag with no local file passes on to the
 * widget.
 */
#include "DropTarget.h"

#include "FileSystem.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

DropTarget::DropTarget(QWidget* target) : QObject(target), target_(target) {
    target->setAcceptDrops(true);
    // As an event filter it sees the target's events before the widget's own handlers do.
    target->installEventFilter(this);
}

void DropTarget::setAcceptDrag(bool accept) {
    acceptDrag_ = accept;
    // target_ is a QPointer, null once the widget is gone; then only the flag is stored.
    if (target_)
        target_->setAcceptDrops(accept);
}

QStringList DropTarget::localPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(FileSystem::pathOfFileUrl(url));
    }
    return paths;
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_ || !acceptDrag_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (localPaths(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* dropEvent = static_cast<QDropEvent*>(event);
        const QStringList paths = localPaths(dropEvent->mimeData());
        if (paths.isEmpty())
            return false;
        dropEvent->acceptProposedAction();
        Q_EMIT drop(dropEvent->position().toPoint(), paths);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
