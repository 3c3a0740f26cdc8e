#include "LockedFile.h"

#include "FilePlace.h"

#include <QPair>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Long enough for another copy of the program to tidy a large log, short
// enough that a stuck holder, or another user's lock, holds the window up
// only a moment.
constexpr int kDefaultPatience = 5000;

std::atomic<int>& patienceMs() {
    static std::atomic<int> ms{kDefaultPatience};
    return ms;
}

// The files whose lock a writer kept past the patience: not waited for again
// in this run, so that a lock held on purpose costs one wait, not one a write.
QSet<QPair<quint64, quint64>>& waitedOut() {
    static QSet<QPair<quint64, quint64>> files;
    return files;
}

int openFlags(LinkRule links, int access) {
    // Without waiting: a pipe or a device planted at the name, or a lease
    // another program holds, must not hold this program up.
    return access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
           (links == LinkRule::Follow ? 0 : O_NOFOLLOW);
}

struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// Why the lock could not be had: a writer holds it (wait), a reader holds a
// read lock (no writer of ours: go on without), or there is no such lock to be
// had here at all.
enum class Refusal { Writer, Reader, NoLocks };

Refusal refusalOf(int fd, int code) {
    if (code != EAGAIN && code != EACCES && code != EINTR)
        return Refusal::NoLocks;
    struct flock probe = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_RDLCK)
        return Refusal::Reader;
    return Refusal::Writer;
}

void pause(int milliseconds) {
    struct timespec span {};
    span.tv_sec = milliseconds / 1000;
    span.tv_nsec = long(milliseconds % 1000) * 1000000L;
    while (::nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

} // namespace

LockedFile::~LockedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

LockedFile::Take LockedFile::take(const QString& path, LinkRule links) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    using Clock = std::chrono::steady_clock;
    const int patient = patience();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(patient);
    int wait = 1;
    for (;;) {
        FilePlace place;
        if (place.open(path, links) != 0)
            return Take::Unheld;
        // Nothing but a regular file is opened for writing: opening a device
        // may act on it.
        struct stat kind {};
        if (::fstatat(place.folder(), place.name().constData(), &kind,
                      links == LinkRule::Follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(kind.st_mode))
            return Take::Unheld;
        // Open for appending, so that a write that only adds lines goes
        // through the lock's own descriptor.
        const int fd = ::openat(place.folder(), place.name().constData(),
                                openFlags(links, O_WRONLY | O_APPEND));
        if (fd < 0)
            return Take::Unheld;
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return Take::Unheld;
        }
        const QPair<quint64, quint64> id{quint64(held.st_dev), quint64(held.st_ino)};
        for (;;) {
            struct flock lock = wholeFile(F_WRLCK);
            if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
                break;
            const Refusal refusal = refusalOf(fd, errno);
            if (refusal != Refusal::Writer) {
                ::close(fd);
                return Take::Unheld;
            }
            if (Clock::now() >= deadline || waitedOut().contains(id)) {
                ::close(fd);
                waitedOut().insert(id);
                return Take::Unheld;
            }
            pause(wait);
            wait = std::min(wait * 2, 8);
        }
        // The name may have been given to another file while the lock was
        // waited for: that file is the one to lock.
        FileStamp named;
        const FileStamp locked = FileStamp::of(held);
        const bool same =
            SafeFile::freshStampAt(place.folder(), place.name(), links, &named) == 0 &&
            named.device == locked.device && named.inode == locked.inode;
        if (same) {
            fd_ = fd;
            stamp_ = named;
            return Take::Held;
        }
        ::close(fd);
        // A name given to new files without end: the stamp checks stand alone.
        if (Clock::now() >= deadline)
            return Take::Unheld;
    }
}

bool LockedFile::release(QString* error) {
    if (fd_ < 0)
        return true;
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && error)
        *error = qt_error_string(errno);
    return closed == 0;
}

QByteArray LockedFile::note(const char* name) const {
    char buffer[256];
    const ssize_t size = fd_ < 0 ? -1 : ::fgetxattr(fd_, name, buffer, sizeof buffer);
    return size > 0 ? QByteArray(buffer, qsizetype(size)) : QByteArray();
}

bool LockedFile::setNote(const char* name, const QByteArray& value) const {
    return fd_ >= 0 && ::fsetxattr(fd_, name, value.constData(), size_t(value.size()), 0) == 0;
}

bool LockedFile::setNote(const QString& path, LinkRule links, const FileStamp& expected,
                         const char* name, const QByteArray& value) {
    FilePlace place;
    if (place.open(path, links) != 0)
        return false;
    const int fd = ::openat(place.folder(), place.name().constData(), openFlags(links, O_RDONLY));
    if (fd < 0)
        return false;
    struct stat st {};
    const bool noted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       FileStamp::of(st) == expected &&
                       ::fsetxattr(fd, name, value.constData(), size_t(value.size()), 0) == 0;
    ::close(fd);
    return noted;
}

int LockedFile::patience() {
    return patienceMs().load();
}

int LockedFile::setPatience(int milliseconds) {
    return patienceMs().exchange(milliseconds);
}
