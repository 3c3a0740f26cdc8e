#include "FileCheck.h"

#include "FileSystem.h"
#include "SetAside.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Reads up to `size` bytes from `offset` on, resuming after interruptions and
// short reads; the bytes read, or -1. The file position does not move.
qsizetype readFully(int fd, char* data, qsizetype size, off_t offset) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size_t(size - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

class Fd {
public:
    explicit Fd(const QByteArray& path, int flags)
        : fd_(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags)) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool regularState(int fd, struct stat* st) {
    return fd >= 0 && ::fstat(fd, st) == 0 && S_ISREG(st->st_mode);
}

FileCheck::Look lookAt(const std::optional<FileCheck::State>& now, const FileCheck::State& expected,
                       int error) {
    if (!now)
        return error == ENOENT || error == ENOTDIR ? FileCheck::Look::Gone
                                                   : FileCheck::Look::Changed;
    return *now == expected ? FileCheck::Look::Same : FileCheck::Look::Changed;
}

} // namespace

FileCheck::State FileCheck::stateOf(const struct stat& st) {
    State state;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modifiedSeconds = st.st_mtim.tv_sec;
    state.modifiedNanoseconds = st.st_mtim.tv_nsec;
    state.changedSeconds = st.st_ctim.tv_sec;
    state.changedNanoseconds = st.st_ctim.tv_nsec;
    return state;
}

std::optional<FileCheck::State> FileCheck::stateOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return stateOf(st);
}

FileCheck::Look FileCheck::look(const QByteArray& path, const State& expected) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return lookAt(std::nullopt, expected, errno);
    return lookAt(stateOf(st), expected, 0);
}

FileCheck::Look FileCheck::entryLook(const QByteArray& path, const State& expected) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return lookAt(std::nullopt, expected, errno);
    return lookAt(stateOf(st), expected, 0);
}

std::optional<FileCheck::State> FileCheck::stateOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(FileSystem::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return stateOf(st);
}

std::optional<FileCheck::State> FileCheck::entryStateOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(FileSystem::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return stateOf(st);
}

bool FileCheck::removeIfUnchanged(const QString& path, const State& made) {
    if (entryStateOf(path) != made)
        return false;
    // Removed only once set aside and found there to be that very entry: a
    // file that another program saved under the name since the look stays.
    // By its path first, which needs no descriptor (a pass may have none
    // left); then from its folder, where the hidden folder lengthens the path
    // beyond what the system takes.
    const QByteArray encoded = FileSystem::encode(path);
    if (SetAside::removeIfSame(AT_FDCWD, encoded, made.device, made.inode))
        return true;
    if (entryStateOf(path) != made)
        return false;
    const Fd folder(FileSystem::parentOf(encoded), O_PATH | O_DIRECTORY);
    return folder.get() >= 0 && SetAside::removeIfSame(folder.get(), FileSystem::nameOf(encoded),
                                                       made.device, made.inode);
}

std::optional<FileCheck::State> FileCheck::copyOf(const QString& copy, int original,
                                                  const State& originalState) {
    // O_NONBLOCK: a named pipe under that name must not wait for a writer.
    const Fd a(FileSystem::encode(copy), O_NOFOLLOW | O_NONBLOCK);
    struct stat sa {};
    struct stat sb {};
    if (!regularState(a.get(), &sa) || !regularState(original, &sb))
        return std::nullopt;
    const State copyState = stateOf(sa);
    if (stateOf(sb) != originalState ||
        (copyState.device == originalState.device && copyState.inode == originalState.inode) ||
        copyState.size != originalState.size ||
        copyState.modifiedSeconds != originalState.modifiedSeconds ||
        copyState.modifiedNanoseconds != originalState.modifiedNanoseconds)
        return std::nullopt;
    constexpr qsizetype kBlock = 1 << 20;
    const auto bufferA = std::make_unique_for_overwrite<char[]>(kBlock);
    const auto bufferB = std::make_unique_for_overwrite<char[]>(kBlock);
    for (off_t offset = 0;; offset += kBlock) {
        const qsizetype n = readFully(a.get(), bufferA.get(), kBlock, offset);
        const qsizetype m = readFully(original, bufferB.get(), kBlock, offset);
        if (n < 0 || n != m || std::memcmp(bufferA.get(), bufferB.get(), size_t(n)) != 0)
            return std::nullopt;
        if (n < kBlock)
            break;
    }
    // The bytes compared are those of the two states.
    if (stateOf(a.get()) != copyState || stateOf(original) != originalState)
        return std::nullopt;
    return copyState;
}
