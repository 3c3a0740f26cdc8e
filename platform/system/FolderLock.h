#pragma once

#include "FolderHandle.h"

#include <QString>

#include <optional>
#include <vector>

// One pass at a time on a folder tree, whichever process runs it.
//
// A pass works in a folder and in every folder below it (a flatten empties
// them, a sort makes its date folders there), so two passes on one folder,
// or on a folder and one of the folders below it, would undo each other's
// work. The lock holds the folder itself exclusively, and every folder above
// it (up to "/", along its real path, links resolved) shared: a pass on the
// same folder or on any folder above it wants the folder, which is held; a
// pass on any folder below it wants the folder shared, which the exclusive
// hold refuses. Passes on folders side by side share only the folders above
// both, and go on together. Each part is taken without waiting; a part
// refused makes the folder busy, and whatever was taken is let go.
//
// Each part is the system's own lock (flock) on a descriptor of the folder:
// it leaves no file anywhere, it belongs to the open descriptor rather than
// to the process, so two windows of one program exclude each other as two
// programs do, and the system drops it when the holder closes it or ends,
// however it ends (a crash, a kill). No descriptor is handed to the programs
// this one starts (a file manager), so none of them keeps a part.
//
// A lock that cannot be had for a reason of the folder's (it is missing, it
// cannot be opened, its file system keeps no such locks) is neither held nor
// busy: the pass runs as it would without locks and meets the folder's fault
// itself. A folder above that cannot be opened or locked for a reason of its
// own is passed over likewise. Only another holder makes a folder busy.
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
    bool held() const { return fd_ >= 0; }
    // Another descriptor, of this process or another, holds the folder, a
    // folder above it or a folder below it.
    bool busy() const { return busy_; }

    // Whether this lock holds the folder `path` (links followed) itself.
    bool holds(const QString& path) const;

private:
    void release();

    int fd_ = -1;
    // The shared holds on the folders above.
    std::vector<int> above_;
    bool busy_ = false;
    std::optional<FolderId> id_;
};
