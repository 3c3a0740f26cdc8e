#pragma once

#include "FolderHandle.h"
#include "LockRecords.h"

#include <QString>

#include <optional>
#include <vector>

// One pass at a time on a folder tree, among the passes of one user,
// whichever window or program runs them.
//
// A pass works in a folder and in every folder below it (a flatten empties
// them, a sort makes its date folders there), so two passes on one folder,
// or on a folder and one of the folders below it, would undo each other's
// work. The lock holds the folder's record exclusively, and the record of
// every folder above it (up to "/", along its real path, links resolved)
// shared: a pass on the same folder or on any folder above it wants the
// folder's record, which is held; a pass on any folder below it wants the
// record shared, which the exclusive hold refuses. Passes on folders side by
// side share only the records of the folders above both, and go on together.
// Each part is taken without waiting; a part refused makes the folder busy,
// and whatever was taken is let go.
//
// The records are LockRecords, in a folder only the user can reach, keyed by
// each folder's device and inode: only the user's own passes can make a tree
// busy. Another user's passes (two users on one shared folder are not kept
// apart), and any lock another process holds on the folders themselves, are
// not seen. A folder reached by two paths (a link,
// a bind mount) is one folder, and so is each folder below it; but the folders
// above a bind mount are those of the path it is reached by, and a FUSE view
// of a folder is another folder altogether.
//
// A part is the system's own lock (flock) on an open record: it belongs to
// the open descriptor rather than to the process, so two windows of one
// program exclude each other as two programs do, and the system drops it when
// the holder closes it or ends, however it ends (a crash, a kill). No
// descriptor is handed to the programs this one starts (a file manager), so
// none of them keeps a part.
//
// A lock that cannot be had for a reason of the folder's (it is missing or no
// folder), or because the user has no private records' folder, is neither
// held nor busy: the pass runs as it would without locks and meets the
// folder's fault itself. A folder above whose record cannot be had for a
// reason other than a holder is passed over likewise. Only another holder
// makes a folder busy.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of the folder `path` (links followed) without waiting.
    static FolderLock take(const QString& path);

    // The lock is this one's until it is dropped or destroyed.
    bool held() const { return own_ >= 0; }
    // Another pass of this user, in this process or another, holds the
    // folder, a folder above it or a folder below it.
    bool busy() const { return busy_; }

    // Whether this lock holds the folder `path` (links followed) itself.
    bool holds(const QString& path) const;

private:
    void release();

    LockRecords records_;
    // The exclusive hold on the folder's own record.
    int own_ = -1;
    // The shared holds on the records of the folders above.
    std::vector<int> above_;
    bool busy_ = false;
    std::optional<FolderId> id_;
};
