#include "TrashFolder.h"

#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kRecordSuffix[] = ".trashinfo";
constexpr qsizetype kRecordSuffixSize = sizeof kRecordSuffix - 1;

// Whether `fd` is a folder of this process's effective user.
bool isOwnFolder(int fd, struct stat* st) {
    return ::fstat(fd, st) == 0 && S_ISDIR(st->st_mode) && st->st_uid == ::geteuid();
}

// The record's lines: the original path percent-encoded, as URLs escape it,
// and the local time of the deletion.
QByteArray recordText(const QByteArray& original) {
    const time_t now = ::time(nullptr);
    struct tm local {};
    char date[32] = "";
    if (::localtime_r(&now, &local))
        ::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + original.toPercentEncoding("/") + "\nDeletionDate=" + date +
           '\n';
}

// The whole of a small file read from `folder`, up to `limit` bytes; nothing
// past it.
QByteArray readSmall(int folder, const QByteArray& name, qsizetype limit) {
    const int fd =
        ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray text(limit + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    text.truncate(got);
    return text;
}

} // namespace

TrashFolder::~TrashFolder() {
    close();
}

void TrashFolder::close() {
    if (files_ >= 0)
        ::close(files_);
    if (info_ >= 0)
        ::close(info_);
    files_ = info_ = -1;
}

int TrashFolder::openHome(bool make) {
    close();
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return ENOENT;
        data = home + "/.local/share";
    }
    path_ = data + "/Trash";
    top_.clear();
    home_ = true;
    if (make) {
        FileSystem::makePath(data);
        ::mkdir(path_.constData(), 0700);
    }
    // The home trash may be a link to a folder elsewhere: it is that folder.
    const int trash = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (trash < 0)
        return errno;
    if (::fstat(trash, &status_) != 0) {
        const int error = errno;
        ::close(trash);
        return error;
    }
    return openFolders(trash, make);
}

int TrashFolder::openOnDisk(const QByteArray& top, bool make) {
    close();
    top_ = top;
    home_ = false;
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(::geteuid());
    const int topFolder = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (topFolder < 0)
        return errno;
    // The shared trash serves only as a real folder with the sticky bit, and
    // only through a folder of this user's own.
    struct stat shared {};
    if (::fstatat(topFolder, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const int sharedFolder =
            ::openat(topFolder, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sharedFolder >= 0) {
            if (make)
                ::mkdirat(sharedFolder, uid.constData(), 0700);
            const int trash = ::openat(sharedFolder, uid.constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(sharedFolder);
            if (trash >= 0 && isOwnFolder(trash, &status_)) {
                path_ = base + "/.Trash/" + uid;
                if (openFolders(trash, make) == 0) {
                    ::close(topFolder);
                    return 0;
                }
            } else if (trash >= 0) {
                ::close(trash);
            }
        }
    }
    const QByteArray own = ".Trash-" + uid;
    path_ = base + '/' + own;
    if (make)
        ::mkdirat(topFolder, own.constData(), 0700);
    const int trash =
        ::openat(topFolder, own.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(topFolder);
    if (trash < 0)
        return error;
    if (!isOwnFolder(trash, &status_)) {
        ::close(trash);
        return EACCES;
    }
    return openFolders(trash, make);
}

int TrashFolder::openFolders(int trash, bool make) {
    if (make) {
        ::mkdirat(trash, "files", 0700);
        ::mkdirat(trash, "info", 0700);
    }
    files_ = ::openat(trash, "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = files_ < 0 ? errno : 0;
    if (error == 0) {
        info_ = ::openat(trash, "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        error = info_ < 0 ? errno : 0;
    }
    ::close(trash);
    if (error != 0)
        close();
    return error;
}

int TrashFolder::record(const QByteArray& original, const QByteArray& name, int* number,
                        QByteArray* trashName) {
    const QByteArray text = recordText(original);
    // The desktop's own way: the name, then the name and a number. A record
    // a trash cut short left for this very path, with no item, is taken over.
    bool takenOver = false;
    for (int i = std::max(*number, 1); i < 100000; ++i) {
        const QByteArray candidate = i == 1 ? name : name + '.' + QByteArray::number(i);
        const QByteArray recordName = candidate + kRecordSuffix;
        const int fd = ::openat(info_, recordName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            if (error != EEXIST)
                return error;
            if (!takenOver && isLeftFor(recordName, text)) {
                takenOver = true;
                if (::unlinkat(info_, recordName.constData(), 0) == 0)
                    --i;
            }
            continue;
        }
        int error = FileSystem::writeAll(fd, text.constData(), text.size());
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            ::unlinkat(info_, recordName.constData(), 0);
            return error;
        }
        *trashName = candidate;
        *number = i;
        return 0;
    }
    return EEXIST;
}

bool TrashFolder::isLeftFor(const QByteArray& recordName, const QByteArray& recorded) const {
    // Most names are taken by an item: the record is read only without one.
    struct stat st {};
    const QByteArray item = recordName.chopped(kRecordSuffixSize);
    if (::fstatat(files_, item.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return false;
    // Only the path is compared: the date is the one of the trash cut short.
    const qsizetype pathEnd = recorded.indexOf("\nDeletionDate=");
    const QByteArray text = readSmall(info_, recordName, recorded.size() + 64);
    return text.startsWith(recorded.left(pathEnd + 1));
}

int TrashFolder::moveIn(int folder, const QByteArray& name, const QByteArray& trashName) {
    if (::renameat2(folder, name.constData(), files_, trashName.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // The record reserves the name: nothing but another trash that ignores
    // records puts an item there, and the item's own name is left to it.
    struct stat st {};
    if (::fstatat(files_, trashName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(folder, name.constData(), files_, trashName.constData()) == 0 ? 0 : errno;
}

int TrashFolder::moveOut(const QByteArray& trashName, int folder, const QByteArray& name) {
    if (::renameat2(files_, trashName.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A link replaces nothing; the name that goes then is the trash's own,
    // which the record reserves.
    if (::linkat(files_, trashName.constData(), folder, name.constData(), 0) != 0)
        return errno;
    struct stat item {};
    struct stat back {};
    if (::fstatat(files_, trashName.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstatat(folder, name.constData(), &back, AT_SYMLINK_NOFOLLOW) == 0 &&
        item.st_dev == back.st_dev && item.st_ino == back.st_ino)
        ::unlinkat(files_, trashName.constData(), 0);
    return 0;
}

int TrashFolder::statItem(const QByteArray& trashName, struct stat* st) const {
    return ::fstatat(files_, trashName.constData(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

void TrashFolder::forget(const QByteArray& trashName) {
    ::unlinkat(info_, (trashName + kRecordSuffix).constData(), 0);
}

bool TrashFolder::filesWritable() const {
    return files_ >= 0 && info_ >= 0 && ::faccessat(files_, ".", W_OK | X_OK, AT_EACCESS) == 0 &&
           ::faccessat(info_, ".", W_OK | X_OK, AT_EACCESS) == 0;
}
