#include "FileTransfer.h"

#include "FileCheck.h"
#include "FileSystem.h"
#include "SeamGuard.h"
#include "SetAside.h"
#include "SourceHold.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The kernel's copy reports its progress after each chunk: often enough for
// a progress window to move and a cancel to be seen, seldom enough to cost
// nothing next to the copy. A copy through a buffer reports after each
// buffer, which stays small enough to be copied within the processor's cache.
constexpr qsizetype kChunk = 4 << 20;
constexpr qsizetype kBuffer = 1 << 20;

SeamSlot<FileTransfer::KernelCopy>& kernelCopy() {
    static SeamSlot<FileTransfer::KernelCopy> slot;
    return slot;
}

// The source is read at `offset`, its file position left alone: a hold's
// descriptor is copied from its start without being rewound first. A stand-in
// reads from the file position, which is put there for it.
qint64 copyInKernel(int in, qint64 offset, int out, qint64 length) {
    if (const auto copy = kernelCopy().get())
        return ::lseek(in, offset, SEEK_SET) < 0 ? -1 : (*copy)(in, out, length);
    off64_t from = offset;
    return ::copy_file_range(in, &from, out, nullptr, size_t(length), 0);
}

// The kernel does not copy between these two files (two file systems, a
// file system or kernel without the call): the copy itself has not failed.
bool kernelRefuses(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EPERM;
}

bool reportProgress(const FileTransfer::Progress& progress, qint64 copied) {
    return !progress || progress(copied);
}

// How much to ask for next, from `position` to `end` (negative: to the end
// of the file) in pieces of at most `piece`.
qint64 nextPiece(qint64 position, qint64 end, qint64 piece) {
    return end < 0 ? piece : std::min(piece, end - position);
}

// Copies `in` from *position into `out` through a buffer, up to `end` or to
// the end of `in`; *position follows.
int copyThroughBuffer(int in, int out, qint64 end, const FileTransfer::Progress& progress,
                      qint64* position) {
    // The descriptor was opened without waiting (a named pipe would have); a
    // network or FUSE file system may hold that against a read, where the
    // kernel's own copy never does.
    const int flags = ::fcntl(in, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(in, F_SETFL, flags & ~O_NONBLOCK);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
    for (;;) {
        const qint64 wanted = nextPiece(*position, end, kBuffer);
        if (wanted <= 0)
            return 0;
        const ssize_t n = ::pread(in, buffer.get(), size_t(wanted), off_t(*position));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (const int error = FileSystem::writeAll(out, buffer.get(), n))
            return error;
        *position += n;
        if (!reportProgress(progress, *position))
            return ECANCELED;
    }
}

// What copyThroughKernel gives back when the kernel will not copy these files.
constexpr int kRefused = -2;

// The same in the kernel, without bringing the data up to the program (and
// sharing the blocks where the file system can).
int copyThroughKernel(int in, int out, qint64 end, const FileTransfer::Progress& progress,
                      qint64* position) {
    const qint64 start = *position;
    for (;;) {
        const qint64 wanted = nextPiece(*position, end, kChunk);
        if (wanted <= 0)
            return 0;
        const qint64 n = copyInKernel(in, *position, out, wanted);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return kernelRefuses(errno) ? kRefused : errno;
        }
        // A pseudo file may show a size and yet give the kernel nothing.
        if (n == 0)
            return *position == start ? kRefused : 0;
        *position += n;
        if (!reportProgress(progress, *position))
            return ECANCELED;
    }
}

// Copies `in` from *position up to `end` (negative: to the end of `in`) in
// the kernel, or through a buffer once the kernel has refused these files
// (*refused), from where it stopped: *position and the file position of `out`
// have followed the bytes copied. The buffer goes on to `bufferEnd`.
int copyRange(int in, int out, qint64 end, qint64 bufferEnd, const FileTransfer::Progress& progress,
              qint64* position, bool* refused) {
    if (!*refused) {
        const int error = copyThroughKernel(in, out, end, progress, position);
        if (error != kRefused)
            return error;
        *refused = true;
    }
    return copyThroughBuffer(in, out, bufferEnd, progress, position);
}

// What copyHoles gives back when the file system cannot tell the holes.
constexpr int kNoHoles = -4;

// Copies only the data of `in`, a file of `size` bytes with holes, into the
// empty `out`, and gives `out` that size: the holes stay holes and the copy
// takes no more room than its source. *position is how far through the file
// the copy has come, holes passed over included.
int copyHoles(int in, int out, qint64 size, const FileTransfer::Progress& progress,
              qint64* position, bool* refused) {
    for (qint64 at = 0; at < size;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            // No data after `at`: the rest of the file is a hole.
            if (errno == ENXIO)
                break;
            return at == 0 && (errno == EINVAL || errno == EOPNOTSUPP) ? kNoHoles : errno;
        }
        if (data >= size)
            break;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            return errno == ENXIO ? 0 : errno; // the source shrank: told as a change
        if (::lseek(out, data, SEEK_SET) < 0)
            return errno;
        *position = data;
        if (const int error = copyRange(in, out, hole, hole, progress, position, refused))
            return error;
        // The source ended early: the check after the copy tells it changed.
        if (*position < hole)
            return 0;
        at = hole;
    }
    if (::ftruncate(out, size) != 0)
        return errno;
    if (*position < size) {
        *position = size;
        if (!reportProgress(progress, *position))
            return ECANCELED;
    }
    return 0;
}

// Copies the open file `in`, as `before` describes it when it was opened,
// from its start into `out`; 0 or an errno value, and in *copied how far
// through the file the copy came. Where the kernel will not copy, the rest
// goes through a buffer from where it stopped. A file of size 0 goes through
// the buffer at once, as a pseudo file of that size may still have content.
// Only a file whose blocks do not cover its size can have holes: others are
// copied without looking for them. The kernel copies the size `before` tells
// and asks no further: a file that grew shows it in its state after the copy,
// and the kernel reads a file no further than its size anyway. A buffer reads
// on to the end, for a pseudo file or a network file whose bytes outrun it.
int copyData(int in, int out, const struct stat& before, const FileTransfer::Progress& progress,
             qint64* copied) {
    bool refused = before.st_size == 0;
    if (before.st_size > 0 && qint64(before.st_blocks) * 512 < before.st_size) {
        const int error = copyHoles(in, out, before.st_size, progress, copied, &refused);
        if (error != kNoHoles)
            return error;
    }
    return copyRange(in, out, before.st_size > 0 ? before.st_size : -1, -1, progress, copied,
                     &refused);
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

SeamSlot<FileTransfer::UnnamedOpen>& unnamedOpen() {
    static SeamSlot<FileTransfer::UnnamedOpen> slot;
    return slot;
}

SeamSlot<FileTransfer::UnnamedLink>& unnamedLink() {
    static SeamSlot<FileTransfer::UnnamedLink> slot;
    return slot;
}

int openUnnamed(const QByteArray& folder) {
    if (const auto open = unnamedOpen().get())
        return (*open)(folder);
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int linkUnnamed(int fd, const QByteArray& to) {
    if (const auto link = unnamedLink().get())
        return (*link)(fd, to);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    // No /proc: the descriptor itself, where the system lets its opener link by it.
    return ::linkat(fd, "", AT_FDCWD, to.constData(), AT_EMPTY_PATH);
}

// The file system (or the kernel) has no unnamed files.
bool unnamedRefused(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The unnamed file cannot be given a name here (no hard links on this file
// system, or neither /proc nor the right to link by a descriptor), while a
// named file may still be renamed into place.
bool linkRefused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS ||
           error == ENOENT || error == EXDEV;
}

// What copyThroughUnnamed gives back when the copy must go through a named
// temporary file instead.
constexpr int kNoUnnamed = -3;

// Copies the open file `in`, as `before` describes it, into `out` and gives
// `out` the source's permissions and times; 0, SourceChanged or an errno value.
int fillCopy(int in, const struct stat& before, int out, const FileTransfer::Progress& progress) {
    qint64 copied = 0;
    int error = copyData(in, out, before, progress, &copied);
    if (error == 0) {
        struct stat after {};
        if (::fstat(in, &after) != 0)
            error = errno;
        else if (FileCheck::stateOf(after) != FileCheck::stateOf(before) ||
                 copied != before.st_size)
            error = FileSystem::SourceChanged;
    }
    // Only the set-ID bits depend on the copy's owners, read after the last
    // write, which may itself clear them.
    struct stat made = before;
    if (error == 0 && (before.st_mode & (S_ISUID | S_ISGID)) && ::fstat(out, &made) != 0)
        error = errno;
    if (error == 0 && ::fchmod(out, FileTransfer::copyMode(before, made)) != 0)
        error = errno;
    if (error == 0) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (::futimens(out, times) != 0)
            error = errno;
    }
    return error;
}

// The copy as a file without a name in the target folder, named only once it
// is whole: a copy cut short, by a failure or by the end of the process,
// leaves nothing behind. A name already taken is told by the link (EEXIST).
// *made is what the named copy shows.
int copyThroughUnnamed(int in, const struct stat& before, const QByteArray& to,
                       const FileTransfer::Progress& progress, struct stat* made) {
    const int out = openUnnamed(FileSystem::parentOf(to));
    if (out < 0)
        return unnamedRefused(errno) ? kNoUnnamed : errno;
    int error = fillCopy(in, before, out, progress);
    // linkat never replaces a name that is taken.
    if (error == 0 && linkUnnamed(out, to) != 0)
        error = linkRefused(errno) ? kNoUnnamed : errno;
    // Read once named, as the link changes the change time; by the path where
    // the descriptor cannot tell.
    if (error == 0 && ::fstat(out, made) != 0 && ::lstat(to.constData(), made) != 0)
        error = errno;
    // Network file systems report some write failures only here: the name
    // just given is taken back, if it still names this copy.
    if (::close(out) != 0 && error == 0) {
        error = errno;
        SetAside::removeIfSame(AT_FDCWD, to, made->st_dev, made->st_ino);
    }
    return error;
}

// The name of a copy's hidden temporary file: the prefix, a random run of
// letters and digits, a separator and the start of a hash of what comes
// before it. The removal of leftovers deletes a file for good by its name
// alone, so the name must be one that only this program makes: the check
// tells it from a user's ".sortivane-backup" or ".sortivane-notes". The run
// comes from FileSystem::randomLetters, in one case only, as the file systems
// that take this route may not tell cases apart.
constexpr QByteArrayView kTempPrefix = ".sortivane-";
constexpr qsizetype kTempRun = 16;

// Opens a new hidden temporary file in `folder` for writing, never one that
// stands already: the descriptor and its path in *temp, or -1 with errno set.
int openTemporary(const QByteArray& folder, QByteArray* temp) {
    // A name already taken is drawn again; with this many random letters,
    // taken names in a row tell of a file system that refuses every new name.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray name;
        if (const int error = FileSystem::checkedName(kTempPrefix, kTempRun, &name)) {
            errno = error;
            return -1;
        }
        *temp = folder + '/' + name;
        const int fd =
            ::open(temp->constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The copy as a hidden temporary file in the target folder, renamed into
// place once whole, where the file system has no unnamed files. *made is what
// the named copy shows.
int copyThroughNamed(int in, const struct stat& before, const QByteArray& to,
                     const FileTransfer::Progress& progress, struct stat* made) {
    QByteArray temp;
    const int out = openTemporary(FileSystem::parentOf(to), &temp);
    if (out < 0)
        return errno;
    int error = fillCopy(in, before, out, progress);
    // Network file systems report some write failures only here.
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = putInPlace(temp, to);
    if (error != 0)
        ::unlink(temp.constData());
    else if (::lstat(to.constData(), made) != 0)
        error = errno;
    return error;
}

// 0 when nothing stands at `to`, not even a dangling link; else EEXIST or
// the error of the look.
int targetFree(const QByteArray& to) {
    struct stat existing {};
    if (::lstat(to.constData(), &existing) == 0)
        return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// Copies the open file `in`, from its start, to `to`; `before` is what `in`
// shows now, and *made what the copy shows once named.
int copyOpenFile(int in, const struct stat& before, const QByteArray& to,
                 const FileTransfer::Progress& progress, struct stat* made) {
    if (!S_ISREG(before.st_mode))
        return S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
    int error = copyThroughUnnamed(in, before, to, progress, made);
    if (error == kNoUnnamed)
        error = copyThroughNamed(in, before, to, progress, made);
    return error;
}

} // namespace

int FileTransfer::renameNoReplace(const QByteArray& from, const QByteArray& to) {
    return renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

int FileTransfer::renameNoReplaceOnly(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

int FileTransfer::renameByLink(const QByteArray& from, const QByteArray& to) {
    return renameByLinkAt(AT_FDCWD, from, AT_FDCWD, to);
}

int FileTransfer::renameNoReplaceAt(int fromFolder, const QByteArray& from, int toFolder,
                                    const QByteArray& to) {
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error == EINVAL || error == ENOSYS)
        return renameByLinkAt(fromFolder, from, toFolder, to);
    return error;
}

int FileTransfer::renameByLinkAt(int fromFolder, const QByteArray& from, int toFolder,
                                 const QByteArray& to) {
    struct stat st {};
    if (::fstatat(fromFolder, from.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        // rename() replaces an empty folder: make that folder ourselves, so that
        // the only folder it can replace is our own.
        if (::mkdirat(toFolder, to.constData(), 0700) != 0)
            return errno;
        if (::renameat(fromFolder, from.constData(), toFolder, to.constData()) != 0) {
            const int error = errno;
            ::unlinkat(toFolder, to.constData(), AT_REMOVEDIR);
            return error;
        }
        return 0;
    }
    if (::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0) != 0)
        return errno;
    // The old name may stand for another file by now, which another program
    // saved there: it is set aside and looked at before it goes.
    struct stat linked {};
    if (::fstatat(toFolder, to.constData(), &linked, AT_SYMLINK_NOFOLLOW) != 0)
        linked = st;
    SetAside aside;
    // Where it cannot be set aside, both names stand for the file: a
    // duplicate name, never a loss.
    if (const int error = aside.take(fromFolder, from))
        return error == ENOENT ? 0 : error;
    struct stat was {};
    if (aside.look(&was) == 0 && was.st_dev == linked.st_dev && was.st_ino == linked.st_ino) {
        const int error = aside.remove();
        if (error != 0)
            aside.putBack();
        aside.dropFolder();
        return error;
    }
    // Another file: it goes back under the name it was saved with.
    return aside.putBack();
}

int FileTransfer::copyFileNoReplace(const QByteArray& from, const QByteArray& to,
                                    const Progress& progress) {
    if (const int error = targetFree(to))
        return error;
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return errno;
    struct stat before {};
    struct stat made {};
    const int error =
        ::fstat(in, &before) == 0 ? copyOpenFile(in, before, to, progress, &made) : errno;
    ::close(in);
    return error;
}

int FileTransfer::copyFileNoReplace(SourceHold& from, const QByteArray& to,
                                    const Progress& progress, FileCheck::State* copyState) {
    if (from.descriptor() < 0)
        return EBADF;
    // What the hold showed cannot have changed while its lease holds; without
    // a lease, the state compared after the copy is the guard. A lease broken
    // after the last chunk is seen by the look before the source leaves.
    const struct stat& before = from.status();
    // A name already taken is told by the link that names the copy; a look
    // first spares copying a large file in vain.
    if (before.st_size > kChunk) {
        if (const int error = targetFree(to))
            return error;
    }
    bool broken = false;
    struct stat made {};
    const int error = copyOpenFile(
        from.descriptor(), before, to,
        [&](qint64 bytesCopied) {
            if (bytesCopied != before.st_size && from.broken()) {
                broken = true;
                return false;
            }
            return reportProgress(progress, bytesCopied);
        },
        &made);
    if (broken)
        return FileSystem::SourceChanged;
    if (error == 0 && copyState)
        *copyState = FileCheck::stateOf(made);
    return error;
}

mode_t FileTransfer::copyMode(const struct stat& source, const struct stat& copy) {
    const bool sameOwners = copy.st_uid == source.st_uid && copy.st_gid == source.st_gid;
    return source.st_mode & (sameOwners ? 07777 : 01777);
}

bool FileTransfer::isLeftoverName(const QByteArray& name) {
    // Only the exact shape with a check that matches. The temporary names of
    // earlier versions (".sortivane-" and six letters or digits, from
    // mkostemp) are not taken, nor may they be: nothing tells them from a
    // user's ".sortivane-backup", which would be lost for good.
    return FileSystem::isCheckedName(name, kTempPrefix, kTempRun);
}

int FileTransfer::removeLeftovers(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (!isLeftoverName(name))
            continue;
        // Only the file itself: a link of that name, or a folder, is someone else's.
        struct stat st {};
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(fd, name.constData(), 0) != 0 && errno != ENOENT && error == 0)
            error = errno;
    }
    ::closedir(dir);
    return error;
}

FileTransfer::KernelCopy FileTransfer::setKernelCopy(KernelCopy copy) {
    return kernelCopy().set(std::move(copy));
}

FileTransfer::UnnamedOpen FileTransfer::setUnnamedOpen(UnnamedOpen open) {
    return unnamedOpen().set(std::move(open));
}

FileTransfer::UnnamedLink FileTransfer::setUnnamedLink(UnnamedLink link) {
    return unnamedLink().set(std::move(link));
}
