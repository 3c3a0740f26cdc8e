#include "FileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace {

// The kernel's copy reports its progress after each chunk: often enough for
// a progress window to move and a cancel to be seen, seldom enough to cost
// nothing next to the copy. A copy through a buffer reports after each
// buffer, which stays small enough to be copied within the processor's cache.
constexpr qsizetype kChunk = 4 << 20;
constexpr qsizetype kBuffer = 1 << 20;

bool sameTimes(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

FileSystem::KernelCopy& kernelCopy() {
    static FileSystem::KernelCopy copy;
    return copy;
}

qint64 copyInKernel(int in, int out, qint64 length) {
    if (const FileSystem::KernelCopy& copy = kernelCopy())
        return copy(in, out, length);
    return ::copy_file_range(in, nullptr, out, nullptr, size_t(length), 0);
}

// The kernel does not copy between these two files (two file systems, a
// file system or kernel without the call): the copy itself has not failed.
bool kernelRefuses(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EPERM;
}

bool reportProgress(const FileSystem::Progress& progress, qint64 copied) {
    return !progress || progress(copied);
}

// Copies the rest of the open file `in` into `out` through a buffer.
int copyThroughBuffer(int in, int out, const FileSystem::Progress& progress, qint64* copied) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), size_t(kBuffer));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (const int error = FileSystem::writeAll(out, buffer.get(), n))
            return error;
        *copied += n;
        if (!reportProgress(progress, *copied))
            return ECANCELED;
    }
}

// What copyThroughKernel gives back when the kernel will not copy these files.
constexpr int kRefused = -2;

// Copies the open file `in` into `out` in the kernel, without bringing the
// data up to the program (and sharing the blocks where the file system can).
int copyThroughKernel(int in, int out, const FileSystem::Progress& progress, qint64* copied) {
    for (;;) {
        const qint64 n = copyInKernel(in, out, kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return kernelRefuses(errno) ? kRefused : errno;
        }
        // A pseudo file may show a size and yet give the kernel nothing.
        if (n == 0)
            return *copied == 0 ? kRefused : 0;
        *copied += n;
        if (!reportProgress(progress, *copied))
            return ECANCELED;
    }
}

// Copies the open file `in`, of `size` bytes when it was opened, into `out`;
// 0 or an errno value. Where the kernel will not copy, the rest goes through
// a buffer from where it stopped: both file positions have followed the
// bytes copied. A file of size 0 goes through the buffer at once, as a
// pseudo file of that size may still have content.
int copyData(int in, int out, qint64 size, const FileSystem::Progress& progress, qint64* copied) {
    if (size > 0) {
        const int error = copyThroughKernel(in, out, progress, copied);
        if (error != kRefused)
            return error;
    }
    return copyThroughBuffer(in, out, progress, copied);
}

// Puts the finished temporary file under its final name without replacing
// anything that stands there.
int putInPlace(const QByteArray& temp, const QByteArray& to) {
    if (::link(temp.constData(), to.constData()) == 0) {
        ::unlink(temp.constData());
        return 0;
    }
    const int linkError = errno;
    if (linkError == EEXIST)
        return EEXIST;
    // File systems without hard links (FAT, some network shares).
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno == EINVAL || errno == ENOSYS ? linkError : errno;
}

} // namespace

QByteArray FileSystem::encode(const QString& path) {
    return QFile::encodeName(path);
}

QString FileSystem::decode(const QByteArray& path) {
    return QFile::decodeName(path);
}

QByteArray FileSystem::parentOf(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return p.left(slash);
}

QByteArray FileSystem::nameOf(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.mid(p.lastIndexOf('/') + 1);
}

int FileSystem::renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error == EINVAL || error == ENOSYS)
        return renameByLink(from, to);
    return error;
}

int FileSystem::renameByLink(const QByteArray& from, const QByteArray& to) {
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        // rename() replaces an empty folder: make that folder ourselves, so that
        // the only folder it can replace is our own.
        if (::mkdir(to.constData(), 0700) != 0)
            return errno;
        if (::rename(from.constData(), to.constData()) != 0) {
            const int error = errno;
            ::rmdir(to.constData());
            return error;
        }
        return 0;
    }
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

int FileSystem::copyFileNoReplace(const QByteArray& from, const QByteArray& to,
                                  const Progress& progress) {
    struct stat existing {};
    if (::lstat(to.constData(), &existing) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;

    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return errno;
    struct stat before {};
    if (::fstat(in, &before) != 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    if (!S_ISREG(before.st_mode)) {
        ::close(in);
        return S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

    QByteArray temp = parentOf(to) + "/.sortivane-XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }

    qint64 copied = 0;
    int error = copyData(in, out, before.st_size, progress, &copied);
    if (error == 0) {
        struct stat after {};
        if (::fstat(in, &after) != 0)
            error = errno;
        else if (after.st_size != before.st_size || !sameTimes(after, before) ||
                 copied != before.st_size)
            error = SourceChanged;
    }
    ::close(in);
    if (error == 0 && ::fchmod(out, before.st_mode & 07777) != 0)
        error = errno;
    if (error == 0) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (::futimens(out, times) != 0)
            error = errno;
    }
    // Network file systems report some write failures only here.
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = putInPlace(temp, to);
    if (error != 0)
        ::unlink(temp.constData());
    return error;
}

FileSystem::KernelCopy FileSystem::setKernelCopy(KernelCopy copy) {
    return std::exchange(kernelCopy(), std::move(copy));
}

bool FileSystem::sameEntry(const QByteArray& a, const QByteArray& b) {
    struct stat sa {};
    struct stat sb {};
    if (::lstat(a.constData(), &sa) != 0 || ::lstat(b.constData(), &sb) != 0)
        return false;
    if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino || nameOf(a) != nameOf(b))
        return false;
    struct stat pa {};
    struct stat pb {};
    if (::stat(parentOf(a).constData(), &pa) != 0 || ::stat(parentOf(b).constData(), &pb) != 0)
        return false;
    return pa.st_dev == pb.st_dev && pa.st_ino == pb.st_ino;
}

QString FileSystem::reason(int error) {
    if (error == SourceChanged)
        return QStringLiteral("le fichier a changé pendant sa copie");
    return qt_error_string(error);
}

int FileSystem::writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}
