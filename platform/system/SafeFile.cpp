#include "SafeFile.h"

#include "FilePlace.h"
#include "FileSystem.h"
#include "PathText.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

FileStamp stampFrom(const struct stat& st) {
    return FileStamp::of(st);
}

void setError(QString* error, int code) {
    if (error)
        *error = qt_error_string(code);
}

bool isMissing(int code) {
    return code == ENOENT || code == ENOTDIR;
}

// Why what `st` describes is not taken as a settings file or a log; empty when
// it is one. A named pipe or a device would make a read wait or never end.
QString refusalOf(const struct stat& st) {
    if (S_ISREG(st.st_mode)) {
        if (std::int64_t(st.st_size) <= SafeFile::kMaxSize)
            return {};
        return QStringLiteral("le fichier dépasse %1 Mo").arg(SafeFile::kMaxSize >> 20);
    }
    QString kind = QStringLiteral("un objet spécial");
    if (S_ISFIFO(st.st_mode))
        kind = QStringLiteral("un tube nommé");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        kind = QStringLiteral("un périphérique");
    else if (S_ISDIR(st.st_mode))
        kind = QStringLiteral("un dossier");
    else if (S_ISSOCK(st.st_mode))
        kind = QStringLiteral("une socket");
    return QStringLiteral("ce n'est pas un fichier ordinaire mais %1").arg(kind);
}

SafeFile::Presence refuse(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return SafeFile::Presence::Refused;
}

// How a folder that could not be opened leaves the file: a folder that is not
// there, or is a link the rule does not follow, holds no file.
SafeFile::Presence presenceWithoutFolder(int code) {
    return isMissing(code) || code == ELOOP ? SafeFile::Presence::Missing
                                            : SafeFile::Presence::Unreadable;
}

void syncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileStamp FileStamp::of(const struct stat& st) {
    FileStamp stamp;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.size = std::int64_t(st.st_size);
    stamp.modifiedSeconds = std::int64_t(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = std::int64_t(st.st_mtim.tv_nsec);
    return stamp;
}

SafeFile::Presence SafeFile::stampOf(const QString& path, FileStamp* stamp, QString* error,
                                     LinkRule links) {
    struct stat st {};
    if (links == LinkRule::Follow) {
        if (::stat(FileSystem::encode(path).constData(), &st) != 0) {
            const int code = errno;
            setError(error, code);
            return isMissing(code) ? Presence::Missing : Presence::Unreadable;
        }
    } else {
        FilePlace place;
        if (const int code = place.open(path, links)) {
            setError(error, code);
            return presenceWithoutFolder(code);
        }
        if (::fstatat(place.folder(), place.name().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            setError(error, code);
            return isMissing(code) ? Presence::Missing : Presence::Unreadable;
        }
        if (S_ISLNK(st.st_mode)) {
            setError(error, ELOOP);
            return Presence::Linked;
        }
    }
    if (const QString refusal = refusalOf(st); !refusal.isEmpty())
        return refuse(error, refusal);
    if (stamp)
        *stamp = stampFrom(st);
    return Presence::Present;
}

SafeFile::Presence SafeFile::readAll(const QString& path, QByteArray* bytes, FileStamp* stamp,
                                     QString* error, LinkRule links) {
    // Opened without waiting: a named pipe with no writer would hold the open
    // forever. Nothing is read before the file shows itself a regular file.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    int fd = -1;
    if (links == LinkRule::Follow) {
        fd = ::open(FileSystem::encode(path).constData(), kFlags);
    } else {
        FilePlace place;
        if (const int code = place.open(path, links)) {
            setError(error, code);
            return presenceWithoutFolder(code);
        }
        fd = ::openat(place.folder(), place.name().constData(), kFlags | O_NOFOLLOW);
        if (fd < 0 && errno == ELOOP) {
            setError(error, ELOOP);
            return Presence::Linked;
        }
    }
    if (fd < 0) {
        const int code = errno;
        setError(error, code);
        return isMissing(code) ? Presence::Missing : Presence::Unreadable;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int code = errno;
        ::close(fd);
        setError(error, code);
        return Presence::Unreadable;
    }
    if (const QString refusal = refusalOf(opened); !refusal.isEmpty()) {
        ::close(fd);
        return refuse(error, refusal);
    }
    QByteArray content;
    content.reserve(qsizetype(opened.st_size));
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
        // A file that grows while it is read is held to the same bound.
        if (content.size() > kMaxSize) {
            ::close(fd);
            opened.st_size = content.size();
            return refuse(error, refusalOf(opened));
        }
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
                       FileStamp* written, IniDurability durability, LinkRule links) {
    return replaceIf(path, bytes, Expect::Anything, nullptr, error, written, durability, links) ==
           WriteResult::Done;
}

SafeFile::WriteResult SafeFile::replaceIfUnchanged(const QString& path, const QByteArray& bytes,
                                                   const FileStamp* expected, QString* error,
                                                   FileStamp* written, IniDurability durability,
                                                   LinkRule links) {
    return replaceIf(path, bytes, expected ? Expect::Stamp : Expect::NoFile, expected, error,
                     written, durability, links);
}

SafeFile::WriteResult SafeFile::replaceIf(const QString& path, const QByteArray& bytes,
                                          Expect expect, const FileStamp* expected, QString* error,
                                          FileStamp* written, IniDurability durability,
                                          LinkRule links) {
    const bool flush = durability == IniDurability::Flushed;
    FilePlace place;
    if (const int code = place.open(path, links)) {
        setError(error, code);
        return WriteResult::Failed;
    }
    const int folder = place.folder();
    const QByteArray& name = place.name();

    struct stat old {};
    const bool existed = ::fstatat(folder, name.constData(), &old,
                                   links == LinkRule::Follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    // The rename would take the link's place, yet the file meant is elsewhere:
    // neither it nor the link changes.
    if (existed && S_ISLNK(old.st_mode)) {
        setError(error, ELOOP);
        return WriteResult::Failed;
    }
    // The rename would go through a file made read-only; it must stay as it is.
    if (existed && ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0) {
        setError(error, errno);
        return WriteResult::Failed;
    }

    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix =
            QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 16);
        tempName = '.' + name.left(60) + '.' + suffix + '~';
        fd = ::openat(folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setError(error, errno);
        return WriteResult::Failed;
    }
    const auto fail = [&](int code) {
        ::close(fd);
        ::unlinkat(folder, tempName.constData(), 0);
        setError(error, code);
        return WriteResult::Failed;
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
        ::unlinkat(folder, tempName.constData(), 0);
        setError(error, code);
        return WriteResult::Failed;
    }
    // The last look before the rename, as close to it as it can be: where a
    // writer's lock does not reach (a FUSE view, a far side), a change made
    // since the caller read the file shows here, and nothing is replaced.
    if (expect != Expect::Anything) {
        FileStamp current;
        const int code = freshStampAt(folder, name, links, &current);
        const bool same =
            expect == Expect::Stamp ? code == 0 && current == *expected : code == ENOENT;
        if (!same) {
            ::unlinkat(folder, tempName.constData(), 0);
            return WriteResult::Changed;
        }
    }
    // A new file replaces nothing: of two programs making it at once, the
    // second finds the first one's file and reads it again.
    int renamed = -1;
    if (expect == Expect::NoFile) {
        renamed =
            ::renameat2(folder, tempName.constData(), folder, name.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EEXIST) {
            ::unlinkat(folder, tempName.constData(), 0);
            return WriteResult::Changed;
        }
        if (renamed != 0 && errno != EINVAL && errno != ENOSYS) {
            const int code = errno;
            ::unlinkat(folder, tempName.constData(), 0);
            setError(error, code);
            return WriteResult::Failed;
        }
    }
    if (renamed != 0 && ::renameat(folder, tempName.constData(), folder, name.constData()) != 0) {
        const int code = errno;
        ::unlinkat(folder, tempName.constData(), 0);
        setError(error, code);
        return WriteResult::Failed;
    }
    if (flush)
        syncFolder(folder);
    if (written)
        *written = stampFrom(now);
    return WriteResult::Done;
}

SafeFile::AppendResult SafeFile::append(const QString& path, const QByteArray& bytes,
                                        const FileStamp& expected, QString* error,
                                        FileStamp* written, LinkRule links) {
    // Without waiting: a named pipe put at the name since the file was read
    // would hold the open until someone reads it. Its stamp then differs.
    int fd = -1;
    if (links == LinkRule::Follow) {
        fd = ::open(FileSystem::encode(path).constData(),
                    O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    } else {
        FilePlace place;
        if (const int code = place.open(path, links)) {
            setError(error, code);
            return isMissing(code) ? AppendResult::Changed : AppendResult::Failed;
        }
        fd = ::openat(place.folder(), place.name().constData(),
                      O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd < 0) {
        const int code = errno;
        setError(error, code);
        return isMissing(code) ? AppendResult::Changed : AppendResult::Failed;
    }
    const AppendResult result = appendTo(fd, bytes, expected, error, written);
    if (::close(fd) != 0 && result == AppendResult::Done) {
        setError(error, errno);
        return AppendResult::Failed;
    }
    return result;
}

SafeFile::AppendResult SafeFile::appendTo(int fd, const QByteArray& bytes,
                                          const FileStamp& expected, QString* error,
                                          FileStamp* written) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        setError(error, errno);
        return AppendResult::Failed;
    }
    if (stampFrom(before) != expected)
        return AppendResult::Changed;
    if (FileSystem::writeAll(fd, bytes.constData(), bytes.size()) != 0) {
        const int code = errno;
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
        setError(error, code);
        return AppendResult::Failed;
    }
    if (written) {
        struct stat after {};
        *written = ::fstat(fd, &after) == 0 ? stampFrom(after) : FileStamp{};
        // Someone else wrote at the same moment: the next check must re-read.
        if (written->size != std::int64_t(before.st_size) + bytes.size())
            *written = FileStamp{};
    }
    return AppendResult::Done;
}

int SafeFile::freshStampAt(int folder, const QByteArray& name, LinkRule links, FileStamp* stamp,
                           bool* isLink) {
    struct statx st {};
    const int flags = AT_STATX_FORCE_SYNC | (links == LinkRule::Follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(folder, name.constData(), flags, STATX_BASIC_STATS, &st) != 0)
        return errno;
    stamp->device = std::uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor));
    stamp->inode = std::uint64_t(st.stx_ino);
    stamp->size = std::int64_t(st.stx_size);
    stamp->modifiedSeconds = std::int64_t(st.stx_mtime.tv_sec);
    stamp->modifiedNanoseconds = std::int64_t(st.stx_mtime.tv_nsec);
    if (isLink)
        *isLink = S_ISLNK(st.stx_mode);
    return 0;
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
