#pragma once

#include "FolderHandle.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_set>

// A walk down a folder tree, depth first, that reaches every depth while it
// holds two folders open at most: the root, which the caller keeps open, and
// the folder in hand. A walk that kept one open folder per level would run
// out of descriptors (1,024 on many desktops) long before a deep tree ends.
//
// - The caller handles the folder in hand and names, with enter(), the
//   sub-folders to walk next; they come, each with everything below it,
//   before any folder after it.
// - Each folder is opened from its parent by its name, never through a link
//   (FolderHandle::openChild): no path beyond the system's limit is handed to
//   the system, and a link put in a folder's place meanwhile is not followed.
// - The way back up is the folder's "..", taken only when it is the very
//   folder left on the way down (same device and inode); otherwise the levels
//   are opened again from the root by their names, each checked the same way.
//   A level found nowhere any more (moved away or removed meanwhile) hands
//   out the sub-folders it still had to walk as folders that cannot be
//   opened.
// - Neither the folder `passedOver` nor a folder that is one of the folders
//   above it (a bind mount of one of them) is entered: the walk would not end.
// - What a level keeps is its identity, the length of its path and the names
//   of the sub-folders it has still to walk: a chain of folders costs a few
//   dozen bytes a level beside its names.
class FolderWalk {
public:
    FolderWalk(const FolderHandle& root, const std::optional<FolderId>& passedOver = std::nullopt);
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Hands out the next folder: the root at the first call, then the
    // sub-folders named by enter(), depth first. False once none is left.
    bool next();

    // The folder in hand; not open when it could not be opened, error() then
    // telling why (an errno value), and nothing below it is walked.
    const FolderHandle& folder() const;
    int error() const { return error_; }

    // Its path from the root: names joined by "/", empty for the root itself.
    const QString& path() const { return path_; }

    // The sub-folders of the folder in hand, by name, to walk in this order
    // once it is handled. Nothing for a folder that is not open.
    void enter(const QStringList& names);

private:
    struct Level {
        FolderId id;
        qsizetype pathLength = 0;
        QStringList pending;
    };
    struct IdHash {
        std::size_t operator()(const FolderId& id) const noexcept {
            return std::hash<quint64>()(id.inode) ^ (std::hash<quint64>()(id.device) << 1);
        }
    };

    // The open folder of level `depth`, opened again when the walk has left
    // it; null when it is found nowhere any more, with error_ set.
    const FolderHandle* reach(qsizetype depth);
    // The name of level `depth` (not the root), from the path.
    QString nameAt(qsizetype depth) const;

    const FolderHandle& root_;
    std::optional<FolderId> passedOver_;
    QList<Level> levels_;
    std::unordered_set<FolderId, IdHash> above_;
    // The deepest folder held open below the root, and its level (0: none).
    FolderHandle held_;
    qsizetype heldDepth_ = 0;
    // Handed out for a folder that could not be opened.
    FolderHandle closed_;
    bool started_ = false;
    bool inHandOpen_ = false;
    int error_ = 0;
    QString path_;
};
