#include "LockRecords.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// A record removed by its holder between another process's open and lock is
// opened again; each new try means yet another holder came and went.
constexpr int kAttempts = 16;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The open folder `fd` when it belongs to the user this process acts as and
// no one else may enter it; otherwise -1, and `fd` is closed.
int keepIfPrivate(int fd) {
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
                    (st.st_mode & 077) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder `name` of the open folder `parent`, made when missing, when it
// is private; closes `parent`.
int privateChild(int parent, const char* name) {
    if (parent < 0)
        return -1;
    // An existing folder (EEXIST), or anything else in its place, is judged by
    // what the open finds.
    ::mkdirat(parent, name, 0700);
    const int child = keepIfPrivate(::openat(parent, name, kFolderFlags));
    ::close(parent);
    return child;
}

QByteArray recordName(const FolderId& folder) {
    return QByteArray::number(folder.device) + '-' + QByteArray::number(folder.inode);
}

} // namespace

LockRecords::~LockRecords() {
    if (fd_ >= 0)
        ::close(fd_);
}

LockRecords::LockRecords(LockRecords&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockRecords& LockRecords::operator=(LockRecords&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LockRecords LockRecords::open() {
    return openIn({qgetenv("XDG_RUNTIME_DIR"), "/run/user/" + QByteArray::number(::geteuid())},
                  "/tmp");
}

LockRecords LockRecords::openIn(const QList<QByteArray>& runtimeFolders, const QByteArray& shared) {
    // The session's runtime folder is the user's own by contract; another
    // user's (kept by su, say) is refused like any folder that is not private.
    for (const QByteArray& runtime : runtimeFolders) {
        if (!runtime.startsWith('/'))
            continue;
        const int base = keepIfPrivate(::open(runtime.constData(), kFolderFlags));
        const int records = privateChild(privateChild(base, "sortivane"), "locks");
        if (records >= 0)
            return LockRecords(records);
    }
    // No runtime folder: one of the user's own in the shared folder, whose
    // sticky bit keeps another user from replacing it once made. Made first by
    // another user, it is refused.
    const int common = ::open(shared.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray own = "sortivane-" + QByteArray::number(::geteuid());
    return LockRecords(privateChild(privateChild(common, own.constData()), "locks"));
}

LockRecords::Hold LockRecords::take(const FolderId& folder, bool exclusive, int& fd) const {
    if (fd_ < 0)
        return Hold::Unavailable;
    const QByteArray name = recordName(folder);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int record =
            ::openat(fd_, name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (record < 0)
            return Hold::Unavailable;
        int result;
        do
            result = ::flock(record, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(record);
            return error == EWOULDBLOCK ? Hold::Busy : Hold::Unavailable;
        }
        // The lock counts only on the file that still bears the name: one its
        // holder removed meanwhile is no longer anyone's record.
        struct stat held {};
        struct stat named {};
        if (::fstat(record, &held) == 0 &&
            ::fstatat(fd_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd = record;
            return Hold::Taken;
        }
        ::close(record);
    }
    return Hold::Busy;
}

void LockRecords::remove(const FolderId& folder, int fd) const {
    // Removed before it is let go: whoever opened it meanwhile finds, once it
    // has the lock, that the name is gone, and opens a new record.
    if (fd_ >= 0)
        ::unlinkat(fd_, recordName(folder).constData(), 0);
    ::close(fd);
}
