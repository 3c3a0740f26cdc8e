#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QMimeData;
class QWidget;

// Makes a window accept files and folders dropped onto it and hands over the
// dropped items' full paths, in the order the desktop gives them, with the
// drop point (in the target's coordinates).
//
// A child that takes drops itself (the folder field) keeps them: the target
// sees only what reaches it.
class DropTarget : public QObject {
    Q_OBJECT
public:
    explicit DropTarget(QWidget* target);

    QWidget* dropTarget() const { return target_; }

    // Drops are accepted from the start; while off, the target refuses them.
    bool acceptDrag() const { return acceptDrag_; }
    void setAcceptDrag(bool accept);

    // The local paths that `mime` carries, in order, each with the exact bytes
    // of its URL (FileSystem::pathOfFileUrl); non-local URLs are left out.
    static QStringList localPaths(const QMimeData* mime);

Q_SIGNALS:
    void drop(const QPoint& pos, const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> target_;
    bool acceptDrag_ = true;
};
