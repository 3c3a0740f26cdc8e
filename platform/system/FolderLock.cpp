#include "FolderLock.h"

#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), busy_(std::exchange(other.busy_, false)),
      id_(std::exchange(other.id_, std::nullopt)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        busy_ = std::exchange(other.busy_, false);
        id_ = std::exchange(other.id_, std::nullopt);
    }
    return *this;
}

FolderLock FolderLock::take(const QString& path) {
    FolderLock lock;
    if (path.isEmpty())
        return lock;
    const int fd = ::open(FileSystem::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lock;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    struct stat st {};
    if (result != 0 || ::fstat(fd, &st) != 0) {
        lock.busy_ = result != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return lock;
    }
    lock.fd_ = fd;
    lock.id_ = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
    return lock;
}

bool FolderLock::holds(const QString& path) const {
    return held() && FolderHandle::idOf(path) == id_;
}
