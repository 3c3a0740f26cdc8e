#pragma once

#include "FolderHandle.h"

#include <QByteArray>
#include <QList>

// The folder where the passes of one user keep their lock records: one empty
// file per folder, named by the folder's device and inode, on which a pass
// holds the system's own lock (flock). Only the user can reach the folder, so
// no other user can hold a record against this user's passes, and nothing
// another user does in a folder can make it busy.
//
// The folder is "sortivane/locks" in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /run/user/UID), or "locks" in /tmp/sortivane-UID
// where the system gives the user no runtime folder. Every step of the way is
// opened without following a link and must be a folder owned by the user this
// process acts as, that no one else may enter; one that is not is refused, and
// there are then no records (not open), rather than records another user could
// reach. The runtime folder is read again at each open, so all the records of
// one session are in one place.
//
// A record is taken without waiting. A record that another process removed
// between its opening and its lock is opened again, so that two holders never
// lock two files of one name. Only its exclusive holder removes a record: the
// shared records of the folders above stay until the session's end empties
// the runtime folder.
class LockRecords {
public:
    enum class Hold { Taken, Busy, Unavailable };

    LockRecords() = default;
    ~LockRecords();
    LockRecords(LockRecords&& other) noexcept;
    LockRecords& operator=(LockRecords&& other) noexcept;
    LockRecords(const LockRecords&) = delete;
    LockRecords& operator=(const LockRecords&) = delete;

    // The records' folder of the user this process acts as, made when missing.
    static LockRecords open();
    // The same, looked for in each of `runtimeFolders` in turn, then made in
    // `shared`, a folder open to all whose sticky bit keeps each user's own.
    static LockRecords openIn(const QList<QByteArray>& runtimeFolders, const QByteArray& shared);

    bool isOpen() const { return fd_ >= 0; }

    // Locks the record of `folder`, exclusive or shared, and gives its open
    // descriptor (close-on-exec) in `fd` when Taken.
    Hold take(const FolderId& folder, bool exclusive, int& fd) const;

    // Removes the record of `folder`, held exclusively through `fd`, and
    // closes `fd`, which lets the lock go.
    void remove(const FolderId& folder, int fd) const;

private:
    explicit LockRecords(int fd) : fd_(fd) {}

    int fd_ = -1;
};
