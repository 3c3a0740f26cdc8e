#include "FolderLock.h"

#include "FileSystem.h"

#include <QByteArray>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

enum class Hold { Taken, Busy, Unavailable };

// Locks the open folder `fd` without waiting: `operation` is LOCK_EX or LOCK_SH.
Hold lockFolder(int fd, int operation) {
    int result;
    do
        result = ::flock(fd, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Hold::Taken;
    return errno == EWOULDBLOCK ? Hold::Busy : Hold::Unavailable;
}

int openFolder(const QByteArray& path) {
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The folders above the folder `path`, from "/" down, by its real path; none
// when that cannot be had.
QList<QByteArray> foldersAbove(const QByteArray& path) {
    QList<QByteArray> above;
    char* resolved = ::realpath(path.constData(), nullptr);
    if (resolved == nullptr)
        return above;
    const QByteArray real(resolved);
    std::free(resolved);
    if (real == "/")
        return above;
    above << QByteArray("/");
    for (qsizetype slash = real.indexOf('/', 1); slash > 0; slash = real.indexOf('/', slash + 1))
        above << real.left(slash);
    return above;
}

} // namespace

FolderLock::~FolderLock() {
    release();
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), above_(std::exchange(other.above_, {})),
      busy_(std::exchange(other.busy_, false)), id_(std::exchange(other.id_, std::nullopt)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        above_ = std::exchange(other.above_, {});
        busy_ = std::exchange(other.busy_, false);
        id_ = std::exchange(other.id_, std::nullopt);
    }
    return *this;
}

void FolderLock::release() {
    for (const int fd : above_)
        ::close(fd);
    above_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    id_.reset();
}

FolderLock FolderLock::take(const QString& path) {
    FolderLock lock;
    if (path.isEmpty())
        return lock;
    const QByteArray encoded = FileSystem::encode(path);
    const int fd = openFolder(encoded);
    if (fd < 0)
        return lock;
    const Hold own = lockFolder(fd, LOCK_EX);
    struct stat st {};
    if (own != Hold::Taken || ::fstat(fd, &st) != 0) {
        lock.busy_ = own == Hold::Busy;
        ::close(fd);
        return lock;
    }
    lock.fd_ = fd;
    lock.id_ = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
    for (const QByteArray& folder : foldersAbove(encoded)) {
        const int above = openFolder(folder);
        if (above < 0)
            continue;
        switch (lockFolder(above, LOCK_SH)) {
        case Hold::Taken:
            lock.above_.push_back(above);
            break;
        case Hold::Busy:
            ::close(above);
            lock.release();
            lock.busy_ = true;
            return lock;
        case Hold::Unavailable:
            ::close(above);
            break;
        }
    }
    return lock;
}

bool FolderLock::holds(const QString& path) const {
    return held() && FolderHandle::idOf(path) == id_;
}
