#include "FileCheck.h"

#include "FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

FileCheck::State stateFrom(const struct stat& st) {
    FileCheck::State state;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modifiedSeconds = st.st_mtim.tv_sec;
    state.modifiedNanoseconds = st.st_mtim.tv_nsec;
    state.changedSeconds = st.st_ctim.tv_sec;
    state.changedNanoseconds = st.st_ctim.tv_nsec;
    return state;
}

// Reads up to `size` bytes, resuming after interruptions and short reads; the
// bytes read, or -1.
qsizetype readFully(int fd, char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size_t(size - done));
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
    explicit Fd(const QByteArray& path)
        : fd_(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}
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

} // namespace

std::optional<FileCheck::State> FileCheck::stateOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(FileSystem::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return stateFrom(st);
}

std::optional<FileCheck::State> FileCheck::entryStateOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(FileSystem::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return stateFrom(st);
}

bool FileCheck::removeIfUnchanged(const QString& path, const State& made) {
    if (entryStateOf(path) != made)
        return false;
    return ::unlink(FileSystem::encode(path).constData()) == 0;
}

bool FileCheck::isCopyOf(const QString& copy, const QString& original) {
    // O_NONBLOCK: a named pipe under either name must not wait for a writer.
    const Fd a(FileSystem::encode(copy));
    const Fd b(FileSystem::encode(original));
    struct stat sa {};
    struct stat sb {};
    if (!regularState(a.get(), &sa) || !regularState(b.get(), &sb))
        return false;
    if ((sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) || sa.st_size != sb.st_size ||
        sa.st_mtim.tv_sec != sb.st_mtim.tv_sec || sa.st_mtim.tv_nsec != sb.st_mtim.tv_nsec)
        return false;
    constexpr qsizetype kBlock = 1 << 20;
    const auto bufferA = std::make_unique_for_overwrite<char[]>(kBlock);
    const auto bufferB = std::make_unique_for_overwrite<char[]>(kBlock);
    for (;;) {
        const qsizetype n = readFully(a.get(), bufferA.get(), kBlock);
        const qsizetype m = readFully(b.get(), bufferB.get(), kBlock);
        if (n < 0 || n != m || std::memcmp(bufferA.get(), bufferB.get(), size_t(n)) != 0)
            return false;
        if (n < kBlock)
            return true;
    }
}
