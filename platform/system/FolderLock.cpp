/*
 * Keeps one pass per folder tree by taking a record hold without waiting. The folder's own record
 * is held exclusively first. Then the record of each folder above it on its real path, from "/"
 * down, is held shared. If any of these is busy, everything already taken is let go. Otherwise the
 * lock keeps the records, the exclusive descriptor and the shared descriptors until release()
 * closes the shared holds and hands the exclusive one back.
 */
#include "FolderLock.h"

#include "FileSystem.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

std::optional<FolderId> folderAt(const QByteArray& path) {
    struct stat st {};
    // stat follows links, so a link to a folder gives that folder's identity. A failed stat, or an
    // entry that is not a folder, gives nothing.
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{quint64(st.st_dev), quint64(st.st_ino)};
}

// The folders above the folder `path`, from "/" down, by its real path; none
// when that cannot be had.
QList<QByteArray> foldersAbove(const QByteArray& path) {
    QList<QByteArray> above;
    // With a null buffer realpath allocates the result, which must be freed with free().
    char* resolved = ::realpath(path.constData(), nullptr);
    if (resolved == nullptr)
        return above;
    const QByteArray real(resolved);
    std::free(resolved);
    // "/" has no folder above it.
    if (real == "/")
        return above;
    above << QByteArray("/");
    // For "/home/u/pics" the slashes at 5 and 7 give "/home" and "/home/u" after "/". The folder
    // itself is not included.
    for (qsizetype slash = real.indexOf('/', 1); slash > 0; slash = real.indexOf('/', slash + 1))
        above << real.left(slash);
    return above;
}

} // namespace

FolderLock::~FolderLock() {
    release();
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : records_(std::move(other.records_)), own_(std::exchange(other.own_, -1)),
      above_(std::exchange(other.above_, {})), busy_(std::exchange(other.busy_, false)),
      id_(std::exchange(other.id_, std::nullopt)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        records_ = std::move(other.records_);
        own_ = std::exchange(other.own_, -1);
        above_ = std::exchange(other.above_, {});
        busy_ = std::exchange(other.busy_, false);
        id_ = std::exchange(other.id_, std::nullopt);
    }
    return *this;
}

// Shared holds go first, then the exclusive one. Clearing own_ and id_ makes a second release, as
// from the destructor after a move, do nothing.
void FolderLock::release() {
    for (const int fd : above_)
        ::close(fd);
    above_.clear();
    if (own_ >= 0 && id_)
        records_.remove(*id_, own_);
    own_ = -1;
    id_.reset();
    records_ = LockRecords();
}

FolderLock FolderLock::take(const QString& path) {
    FolderLock lock;
    // An empty path or a missing folder returns a lock that is neither held nor busy.
    if (path.isEmpty())
        return lock;
    const QByteArray encoded = FileSystem::encode(path);
    const std::optional<FolderId> id = folderAt(encoded);
    if (!id)
        return lock;
    LockRecords records = LockRecords::open();
    int own = -1;
    // true asks for the exclusive hold; on Taken, `own` receives its descriptor.
    const LockRecords::Hold hold = records.take(*id, true, own);
    if (hold != LockRecords::Hold::Taken) {
        // Unavailable leaves busy_ false: no holder was met.
        lock.busy_ = hold == LockRecords::Hold::Busy;
        return lock;
    }
    // The records move into the lock only once the own hold is taken, so release() can hand it
    // back.
    lock.records_ = std::move(records);
    lock.own_ = own;
    lock.id_ = id;
    // A folder met twice on the way (a bind mount of a folder below it) is
    // held once: a second hold would find the first.
    std::vector<FolderId> taken{*id};
    for (const QByteArray& folder : foldersAbove(encoded)) {
        const std::optional<FolderId> above = folderAt(folder);
        if (!above || std::find(taken.begin(), taken.end(), *above) != taken.end())
            continue;
        int fd = -1;
        switch (lock.records_.take(*above, false, fd)) {
        case LockRecords::Hold::Taken:
            lock.above_.push_back(fd);
            taken.push_back(*above);
            break;
        case LockRecords::Hold::Busy:
            // release() lets go the exclusive hold and every shared one taken so far.
            lock.release();
            lock.busy_ = true;
            return lock;
        case LockRecords::Hold::Unavailable:
            break;
        }
    }
    return lock;
}

bool FolderLock::holds(const QString& path) const {
    // Compares identities, not paths, so another path to the same folder counts; an unheld lock
    // holds nothing.
    return held() && FolderHandle::idOf(path) == id_;
}
