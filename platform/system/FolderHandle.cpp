/*
 * Wraps one open descriptor of a folder, from which children and the parent are opened with
 * openat. Each failed open keeps the errno it met, so callers can ask a closed handle why it
 * failed. A moved-from or default handle is closed and reports EBADF. Folder identity is the
 * device and inode from fstat or stat. The static lookups (idOf, lookAt) work on a path without
 * opening anything.
 */
#include "FolderHandle.h"

#include "FileSystem.h"
#include "FileTransfer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Anything that is not a folder has no FolderId, so a file or device never compares equal to a
// folder.
std::optional<FolderId> idOfStat(const struct stat& st) {
    if (!S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

FolderHandle::~FolderHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, EBADF)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::exchange(other.error_, EBADF);
    }
    return *this;
}

FolderHandle FolderHandle::opened(int fd) {
    FolderHandle handle;
    handle.fd_ = fd;
    // errno is read straight after the open that failed, before any other call can overwrite it;
    // that is why callers pass the raw result of ::open or ::openat here.
    handle.error_ = fd >= 0 ? 0 : errno;
    return handle;
}

FolderHandle FolderHandle::open(const QString& path) {
    // An empty path gives ENOENT without any system call.
    if (path.isEmpty()) {
        FolderHandle none;
        none.error_ = ENOENT;
        return none;
    }
    return opened(::open(FileSystem::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FolderHandle FolderHandle::openChild(const QString& name) const {
    if (fd_ < 0 || name.isEmpty())
        return {};
    // With O_NOFOLLOW a link under `name` makes openat fail, and with O_DIRECTORY so does a file,
    // so only a real child folder is opened.
    return opened(::openat(fd_, FileSystem::encode(name).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FolderHandle FolderHandle::openParent() const {
    if (fd_ < 0)
        return {};
    // No O_NOFOLLOW here: ".." is always a folder entry and never a link.
    return opened(::openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<FolderId> FolderHandle::id() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return idOfStat(st);
}

EntryLook FolderHandle::lookAt(const QString& path) {
    if (path.isEmpty())
        return {};
    const QByteArray encoded = FileSystem::encode(path);
    struct stat st {};
    // stat follows links; when it fails, as for a link whose target is missing, lstat still gives
    // the link's own time. Such a link gives {nothing, its time}.
    if (::stat(encoded.constData(), &st) == 0)
        return {idOfStat(st), std::int64_t(st.st_mtim.tv_sec)};
    if (::lstat(encoded.constData(), &st) == 0)
        return {std::nullopt, std::int64_t(st.st_mtim.tv_sec)};
    return {};
}

std::optional<FolderId> FolderHandle::idOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(FileSystem::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return idOfStat(st);
}

QList<SearchEntry> FolderHandle::find(const QString& mask, int attr) const {
    if (fd_ < 0)
        return {};
    return DirectorySearch::findAt(fd_, mask, attr);
}

int FolderHandle::fileGetAttr(const QString& name) const {
    if (fd_ < 0 || name.isEmpty())
        return -1;
    return DirectorySearch::fileGetAttrAt(fd_, FileSystem::encode(name));
}

int FolderHandle::renameNoReplace(const QString& name, const FolderHandle& to,
                                  const QString& newName) const {
    // When either folder is closed the result is EBADF, and no rename is tried.
    if (fd_ < 0 || to.fd_ < 0)
        return EBADF;
    return FileTransfer::renameNoReplaceAt(fd_, FileSystem::encode(name), to.fd_,
                                         FileSystem::encode(newName));
}
