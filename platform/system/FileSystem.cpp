#include "FileSystem.h"

#include <QStringList>

#include <cerrno>
#include <climits>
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

FileSystem::UnnamedOpen& unnamedOpen() {
    static FileSystem::UnnamedOpen open;
    return open;
}

FileSystem::UnnamedLink& unnamedLink() {
    static FileSystem::UnnamedLink link;
    return link;
}

int openUnnamed(const QByteArray& folder) {
    if (const FileSystem::UnnamedOpen& open = unnamedOpen())
        return open(folder);
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int linkUnnamed(int fd, const QByteArray& to) {
    if (const FileSystem::UnnamedLink& link = unnamedLink())
        return link(fd, to);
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
int fillCopy(int in, const struct stat& before, int out, const FileSystem::Progress& progress) {
    qint64 copied = 0;
    int error = copyData(in, out, before.st_size, progress, &copied);
    if (error == 0) {
        struct stat after {};
        if (::fstat(in, &after) != 0)
            error = errno;
        else if (after.st_size != before.st_size || !sameTimes(after, before) ||
                 copied != before.st_size)
            error = FileSystem::SourceChanged;
    }
    if (error == 0 && ::fchmod(out, before.st_mode & 07777) != 0)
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
// leaves nothing behind.
int copyThroughUnnamed(int in, const struct stat& before, const QByteArray& to,
                       const FileSystem::Progress& progress) {
    const int out = openUnnamed(FileSystem::parentOf(to));
    if (out < 0)
        return unnamedRefused(errno) ? kNoUnnamed : errno;
    int error = fillCopy(in, before, out, progress);
    struct stat made {};
    if (error == 0 && ::fstat(out, &made) != 0)
        error = errno;
    // linkat never replaces a name that is taken.
    if (error == 0 && linkUnnamed(out, to) != 0)
        error = linkRefused(errno) ? kNoUnnamed : errno;
    // Network file systems report some write failures only here: the name
    // just given is taken back, if it still names this copy.
    if (::close(out) != 0 && error == 0) {
        error = errno;
        struct stat named {};
        if (::lstat(to.constData(), &named) == 0 && named.st_dev == made.st_dev &&
            named.st_ino == made.st_ino)
            ::unlink(to.constData());
    }
    return error;
}

// The copy as a hidden temporary file in the target folder, renamed into
// place once whole, where the file system has no unnamed files.
int copyThroughNamed(int in, const struct stat& before, const QByteArray& to,
                     const FileSystem::Progress& progress) {
    QByteArray temp = FileSystem::parentOf(to) + "/.sortivane-XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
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
    return error;
}

// A stray byte b (0x80..0xFF) is carried as U+DC00 + b, so U+DC80..U+DCFF.
constexpr char16_t kStrayBase = 0xDC00;

bool isStrayCode(char16_t c) {
    return c >= kStrayBase + 0x80 && c <= kStrayBase + 0xFF;
}

bool isContinuation(uchar b) {
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts `bytes` and the code
// point it stands for; 0 when it starts none. Overlong forms, encoded
// surrogates, codes above U+10FFFF and cut sequences are not well formed.
int sequenceAt(const uchar* bytes, qsizetype left, char32_t* code) {
    const uchar lead = bytes[0];
    int length = 0;
    char32_t value = 0;
    uchar low = 0x80; // the range allowed for the second byte
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(bytes[i]))
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    *code = value;
    return length;
}

void appendUtf8(QByteArray* out, char32_t code) {
    if (code < 0x80) {
        out->append(char(code));
    } else if (code < 0x800) {
        out->append(char(0xC0 | (code >> 6)));
        out->append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->append(char(0xE0 | (code >> 12)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    } else {
        out->append(char(0xF0 | (code >> 18)));
        out->append(char(0x80 | ((code >> 12) & 0x3F)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    }
}

// The process's current folder, or empty when the system cannot tell it.
QString currentFolder() {
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return FileSystem::decode(QByteArray(buffer.constData()));
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

QByteArray FileSystem::encode(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = path[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && path[i + 1].isLowSurrogate()) {
            appendUtf8(&bytes, QChar::surrogateToUcs4(c, path[i + 1].unicode()));
            ++i;
        } else if (isStrayCode(c)) {
            bytes.append(char(c - kStrayBase));
        } else {
            appendUtf8(&bytes, c);
        }
    }
    return bytes;
}

QString FileSystem::decode(const QByteArray& path) {
    QString text;
    text.reserve(path.size());
    const auto* bytes = reinterpret_cast<const uchar*>(path.constData());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            text.append(QChar(char16_t(bytes[i])));
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = sequenceAt(bytes + i, size - i, &code);
        if (length == 0) {
            text.append(QChar(char16_t(kStrayBase + bytes[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

QString FileSystem::displayName(const QString& path) {
    QString shown = path;
    const qsizetype size = shown.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = shown[i];
        if (c.isHighSurrogate() && i + 1 < size && shown[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString FileSystem::absolutePath(const QString& path) {
    QString full = path;
    if (!path.startsWith(QLatin1Char('/'))) {
        const QString base = currentFolder();
        if (!base.isEmpty())
            full = base + QLatin1Char('/') + path;
    }
    const bool absolute = full.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else if (!absolute)
                kept.append(part);
            continue;
        }
        kept.append(part);
    }
    const QString joined = kept.join(QLatin1Char('/'));
    return absolute ? QLatin1Char('/') + joined : joined;
}

QUrl FileSystem::fileUrl(const QString& path) {
    return QUrl::fromEncoded("file://" + encode(absolutePath(path)).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

QString FileSystem::pathOfFileUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    const QString path =
        decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    // A host names a shared folder, written as such paths are.
    const QString host = url.host();
    if (host.isEmpty())
        return path;
    return QStringLiteral("//") + host +
           (path.isEmpty() || path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           path;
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
    return renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

int FileSystem::renameByLink(const QByteArray& from, const QByteArray& to) {
    return renameByLinkAt(AT_FDCWD, from, AT_FDCWD, to);
}

int FileSystem::renameNoReplaceAt(int fromFolder, const QByteArray& from, int toFolder,
                                  const QByteArray& to) {
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error == EINVAL || error == ENOSYS)
        return renameByLinkAt(fromFolder, from, toFolder, to);
    return error;
}

int FileSystem::renameByLinkAt(int fromFolder, const QByteArray& from, int toFolder,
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
    if (::unlinkat(fromFolder, from.constData(), 0) != 0) {
        const int error = errno;
        ::unlinkat(toFolder, to.constData(), 0);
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

    int error = copyThroughUnnamed(in, before, to, progress);
    if (error == kNoUnnamed)
        error = ::lseek(in, 0, SEEK_SET) == 0 ? copyThroughNamed(in, before, to, progress) : errno;
    ::close(in);
    return error;
}

FileSystem::KernelCopy FileSystem::setKernelCopy(KernelCopy copy) {
    return std::exchange(kernelCopy(), std::move(copy));
}

FileSystem::UnnamedOpen FileSystem::setUnnamedOpen(UnnamedOpen open) {
    return std::exchange(unnamedOpen(), std::move(open));
}

FileSystem::UnnamedLink FileSystem::setUnnamedLink(UnnamedLink link) {
    return std::exchange(unnamedLink(), std::move(link));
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

std::optional<qint64> FileSystem::lastWriteMSecs(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 && ::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

QString FileSystem::reason(int error) {
    if (error == SourceChanged)
        return QStringLiteral("le fichier a changé pendant sa copie");
    return qt_error_string(error);
}

int FileSystem::makePath(const QByteArray& folder) {
    QByteArray path = folder;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : EEXIST;
    if (errno != ENOENT)
        return errno;
    const QByteArray parent = parentOf(path);
    if (parent != path) {
        if (const int error = makePath(parent))
            return error;
    }
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    // Someone else may have made it meanwhile.
    if (error == EEXIST && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return error;
}

bool FileSystem::isRegularFile(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int FileSystem::readLink(const QByteArray& path, QByteArray* target) {
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
    if (n < 0)
        return errno;
    if (n >= buffer.size())
        return ENAMETOOLONG;
    *target = buffer.left(n);
    return 0;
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
