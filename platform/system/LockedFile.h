#pragma once

#include "LinkRule.h"
#include "SafeFile.h"

#include <QByteArray>
#include <QString>

// A write lock held on a file while this program reads it, changes it and
// writes it back, so that two programs that both take it change the file one
// after the other and neither writes over what the other wrote since its read.
//
// The lock is an open-file-description lock for writing over the whole file,
// taken on a descriptor open for writing: only a process that may write the
// file can hold one, and a kill or a crash lets it go. A process that may
// only read the file can hold a read lock, which would keep a write lock out
// for as long as it likes; this program never takes a read lock, so a read
// lock in the way is no writer of ours and is passed by: the write then goes
// on without a lock, as it does on a file this process may not open for
// writing, on a missing file and on anything that is not a regular file
// (whose write fails later on its own terms).
//
// A writer's lock is waited for, at most patience() in all, and then no more
// in this run: the write goes on without it, the stamp checks of SafeFile
// standing alone, as they do on a FUSE view. So a writer that is stuck, or
// another user who may write the file and holds its lock on purpose, holds a
// pass up one moment and never stops it.
//
// A file is replaced by a rename: a lock on the file the name named before
// the rename is a lock on a file nobody writes any more. Once the lock is
// held, the name must still name the locked file, else it is taken anew on
// the file the name names now.
//
// The lock keeps out only the writers the kernel sees take it: a writer on the
// far side of a FUSE view (or of a network file system) is not kept out, and
// the stamp checks of SafeFile's appends and replacements stand alone there.
//
// The file also carries notes (extended attributes of the "user." family) that
// this program leaves for its next run; a file system without them keeps none.
class LockedFile {
public:
    enum class Take {
        Held,   // the lock is held on the file the name names; stamp() tells it
        Unheld, // no lock to take, or none to wait for any longer: go on without
    };

    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    Take take(const QString& path, LinkRule links);
    // Lets the lock go. False, with the system's reason, when closing the
    // file reports that something written through descriptor() failed.
    bool release(QString* error);

    bool held() const { return fd_ >= 0; }
    // The stamp of the locked file when the lock was taken.
    const FileStamp& stamp() const { return stamp_; }
    // The locked file, open for appending (see SafeFile::appendTo); -1 when
    // no lock is held.
    int descriptor() const { return fd_; }

    // The note `name` on the locked file; empty when there is none.
    QByteArray note(const char* name) const;
    // Leaves `value` as the note `name` on the locked file; false where the
    // file system keeps no notes or refuses this one.
    bool setNote(const char* name, const QByteArray& value) const;
    // The same on the file at `path` (reached as `links` allows), but only
    // while it is still the file `expected` describes.
    static bool setNote(const QString& path, LinkRule links, const FileStamp& expected,
                        const char* name, const QByteArray& value);

    // How long take() waits for another writer, in milliseconds; a test seam
    // whose setter returns the former value (see SeamGuard).
    static int patience();
    static int setPatience(int milliseconds);

private:
    int fd_ = -1;
    FileStamp stamp_;
};
