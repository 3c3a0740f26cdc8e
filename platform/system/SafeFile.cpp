#include "SafeFile.h"

#include "FileSystem.h"
#include "PathText.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stampFrom(const struct stat& st) {
    FileStamp stamp;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.size = std::int64_t(st.st_size);
    stamp.modifiedSeconds = std::int64_t(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = std::int64_t(st.st_mtim.tv_nsec);
    return stamp;
}

void setError(QString* error, int code) {
    if (error)
        *error = qt_error_string(code);
}

bool isMissing(int code) {
    return code == ENOENT || code == ENOTDIR;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

SafeFile::Presence SafeFile::stampOf(const QString& path, FileStamp* stamp, QString* error) {
    struct stat st {};
    if (::stat(FileSystem::encode(path).constData(), &st) != 0) {
        const int code = errno;
        setError(error, code);
        return isMissing(code) ? Presence::Missing : Presence::Unreadable;
    }
    if (stamp)
        *stamp = stampFrom(st);
    return Presence::Present;
}

SafeFile::Presence SafeFile::readAll(const QString& path, QByteArray* bytes, FileStamp* stamp,
                                     QString* error) {
    const int fd = ::open(FileSystem::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        setError(error, code);
        return isMissing(code) ? Presence::Missing : Presence::Unreadable;
    }
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            setError(error, code);
            return Presence::Unreadable;
        }
        if (got == 0)
            break;
        content.append(buffer, qsizetype(got));
    }
    struct stat st {};
    const bool stamped = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (stamp) {
        // A stamp that does not describe the bytes read makes the next check
        // see a difference and read the file again.
        *stamp = stamped ? stampFrom(st) : FileStamp{};
        if (stamp->size != content.size())
            *stamp = FileStamp{};
    }
    *bytes = std::move(content);
    return Presence::Present;
}

bool SafeFile::replace(const QString& path, const QByteArray& bytes, QString* error,
                       FileStamp* written, IniDurability durability) {
    const bool flush = durability == IniDurability::Flushed;
    const QByteArray targetName = FileSystem::encode(resolveLinks(path));
    const QByteArray folder = FileSystem::parentOf(targetName);
    const QByteArray name = FileSystem::nameOf(targetName);

    struct stat old {};
    const bool existed = ::stat(targetName.constData(), &old) == 0;
    // The rename would go through a file made read-only; it must stay as it is.
    if (existed && ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0) {
        setError(error, errno);
        return false;
    }

    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix =
            QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 16);
        tempName = folder + "/." + name.left(60) + '.' + suffix + '~';
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setError(error, errno);
        return false;
    }
    const auto fail = [&](int code) {
        ::close(fd);
        ::unlink(tempName.constData());
        setError(error, code);
        return false;
    };
    if (existed) {
        // The owner can only be handed over by a privileged user; a file that
        // then changes owner is still the user's own data, so go on.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(errno);
    }
    if (const int code = FileSystem::writeAll(fd, bytes.constData(), bytes.size()))
        return fail(code);
    if (flush && ::fsync(fd) != 0)
        return fail(errno);
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        setError(error, code);
        return false;
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        setError(error, code);
        return false;
    }
    if (flush)
        syncFolder(folder);
    if (written)
        *written = stampFrom(now);
    return true;
}

SafeFile::AppendResult SafeFile::append(const QString& path, const QByteArray& bytes,
                                        const FileStamp& expected, QString* error,
                                        FileStamp* written) {
    const int fd = ::open(FileSystem::encode(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        setError(error, code);
        return isMissing(code) ? AppendResult::Changed : AppendResult::Failed;
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const int code = errno;
        ::close(fd);
        setError(error, code);
        return AppendResult::Failed;
    }
    if (stampFrom(before) != expected) {
        ::close(fd);
        return AppendResult::Changed;
    }
    if (FileSystem::writeAll(fd, bytes.constData(), bytes.size()) != 0) {
        const int code = errno;
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
        ::close(fd);
        setError(error, code);
        return AppendResult::Failed;
    }
    struct stat after {};
    const bool stamped = ::fstat(fd, &after) == 0;
    if (::close(fd) != 0) {
        setError(error, errno);
        return AppendResult::Failed;
    }
    if (written) {
        *written = stamped ? stampFrom(after) : FileStamp{};
        // Someone else wrote at the same moment: the next check must re-read.
        if (written->size != std::int64_t(before.st_size) + bytes.size())
            *written = FileStamp{};
    }
    return AppendResult::Done;
}

QString SafeFile::resolveLinks(const QString& path) {
    QString current = FileSystem::absolutePath(path);
    // Bounded like the kernel's own limit, so a loop of links ends.
    for (int hop = 0; hop < 40; ++hop) {
        QByteArray target;
        if (FileSystem::readLink(FileSystem::encode(current), &target) != 0)
            break;
        const QString text = FileSystem::decode(target);
        current = FileSystem::absolutePath(
            text.startsWith(QLatin1Char('/')) ? text : PathText::folderPart(current) + text);
    }
    return current;
}
