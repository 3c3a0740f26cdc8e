#pragma once

#include "FolderHandle.h"

#include <QString>

#include <optional>

// One pass at a time on a folder, whichever process runs it.
//
// The lock is the system's own lock (flock) on a descriptor of the folder
// itself: it leaves no file in the folder, it belongs to the open descriptor
// rather than to the process, so two windows of one program exclude each
// other as two programs do, and the system drops it when the holder closes it
// or ends, however it ends (a crash, a kill). The descriptor is not handed to
// the programs this one starts (a file manager), so none of them keeps it.
//
// A lock that cannot be had for a reason of the folder's (it is missing, it
// cannot be opened, its file system keeps no such locks) is neither held nor
// busy: the pass runs as it would without locks and meets the folder's fault
// itself. Only another holder makes a folder busy.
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
    // Another descriptor, of this process or another, holds the folder.
    bool busy() const { return busy_; }

    // Whether this lock holds the folder `path` (links followed).
    bool holds(const QString& path) const;

private:
    int fd_ = -1;
    bool busy_ = false;
    std::optional<FolderId> id_;
};
