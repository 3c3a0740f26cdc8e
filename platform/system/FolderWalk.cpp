#include "FolderWalk.h"

#include <cerrno>
#include <utility>

FolderWalk::FolderWalk(const FolderHandle& root, const std::optional<FolderId>& passedOver)
    : root_(root), passedOver_(passedOver) {}

const FolderHandle& FolderWalk::folder() const {
    if (!inHandOpen_)
        return closed_;
    return levels_.size() == 1 ? root_ : held_;
}

bool FolderWalk::next() {
    error_ = 0;
    if (!std::exchange(started_, true)) {
        inHandOpen_ = root_.isOpen();
        if (!inHandOpen_) {
            error_ = root_.error();
            return true;
        }
        const FolderId id = root_.id().value_or(FolderId{});
        levels_.append({id, 0, {}});
        above_.insert(id);
        return true;
    }
    inHandOpen_ = false;
    while (!levels_.isEmpty()) {
        if (levels_.last().pending.isEmpty()) {
            above_.erase(levels_.last().id);
            levels_.removeLast();
            continue;
        }
        const qsizetype depth = levels_.size() - 1;
        const QString name = levels_.last().pending.takeFirst();
        const FolderHandle* parent = reach(depth);
        path_.truncate(levels_.last().pathLength);
        if (depth > 0)
            path_ += QLatin1Char('/');
        path_ += name;
        if (!parent)
            return true;
        FolderHandle child = parent->openChild(name);
        if (!child.isOpen()) {
            error_ = child.error();
            return true;
        }
        const std::optional<FolderId> id = child.id();
        if (!id || above_.count(*id) != 0 || id == passedOver_)
            continue;
        levels_.append({*id, path_.size(), {}});
        above_.insert(*id);
        held_ = std::move(child);
        heldDepth_ = depth + 1;
        inHandOpen_ = true;
        return true;
    }
    return false;
}

void FolderWalk::enter(const QStringList& names) {
    if (inHandOpen_)
        levels_.last().pending = names;
}

const FolderHandle* FolderWalk::reach(qsizetype depth) {
    if (depth == 0)
        return &root_;
    // Back up the way the walk came down: the levels passed on the way are
    // gone from the stack, and only the one reached must be the very folder
    // left there.
    if (heldDepth_ > depth) {
        FolderHandle up = held_.openParent();
        for (qsizetype d = heldDepth_ - 1; d > depth && up.isOpen(); --d)
            up = up.openParent();
        if (up.isOpen() && up.id() == levels_[depth].id) {
            held_ = std::move(up);
            heldDepth_ = depth;
            return &held_;
        }
        held_ = FolderHandle();
        heldDepth_ = 0;
    }
    // Down from the deepest level still held, by the names, each level
    // checked.
    while (heldDepth_ < depth) {
        FolderHandle down = (heldDepth_ == 0 ? root_ : held_).openChild(nameAt(heldDepth_ + 1));
        if (!down.isOpen() || down.id() != levels_[heldDepth_ + 1].id) {
            // Another folder under that name: the one walked has gone.
            error_ = down.isOpen() ? ENOENT : down.error();
            return nullptr;
        }
        held_ = std::move(down);
        ++heldDepth_;
    }
    return &held_;
}

QString FolderWalk::nameAt(qsizetype depth) const {
    // The path in hand lies below every level on the stack, and so begins
    // with each one's path.
    const qsizetype start = depth == 1 ? 0 : levels_[depth - 1].pathLength + 1;
    return path_.mid(start, levels_[depth].pathLength - start);
}
