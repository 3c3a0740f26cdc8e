#include "SetAside.h"

#include "FileSystem.h"
#include "SeamGuard.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// The prefix, a random run, a separator and the start of a hash of what
// comes before it: the next pass takes a folder of that name for one of its
// own, so the check must tell it from a user's ".sortivane-aside-notes".
constexpr QByteArrayView kPrefix = ".sortivane-aside-";
constexpr qsizetype kRun = 12;
// The probe of links in a hidden folder: a checked name, so that one a kill
// left there is never taken for a file set aside.
constexpr QByteArrayView kProbePrefix = ".sortivane-probe-";

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The refusals of a rename's no-replace flag (by the file system or the kernel).
bool flagRefused(int error) {
    return error == EINVAL || error == ENOSYS;
}

// Whether two names of one file can be made in the hidden folder `holder`:
// where the rename flag is refused, a file set aside comes back only by a
// second name, so without one it is not set aside at all.
bool linksWork(int folder, const QByteArray& holder) {
    QByteArray name;
    QByteArray secondName;
    if (FileSystem::checkedName(kProbePrefix, kRun, &name) != 0 ||
        FileSystem::checkedName(kProbePrefix, kRun, &secondName) != 0)
        return false;
    const QByteArray probe = holder + '/' + name;
    const QByteArray second = holder + '/' + secondName;
    const int fd =
        ::openat(folder, probe.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    const bool linked = ::linkat(folder, probe.constData(), folder, second.constData(), 0) == 0;
    if (linked)
        ::unlinkat(folder, second.constData(), 0);
    ::unlinkat(folder, probe.constData(), 0);
    return linked;
}

SeamSlot<SetAside::StepWatch>& stepWatch() {
    static SeamSlot<SetAside::StepWatch> slot;
    return slot;
}

// Makes a new hidden folder in `lead` (the leading folders of a name, or
// none) of the open folder `folder`: 0 and its path in *holder, an errno value
// or FileSystem::NoRandomName.
int makeHolder(int folder, const QByteArray& lead, QByteArray* holder) {
    // A name already taken is drawn again; with this many random letters,
    // taken names in a row tell of a file system that refuses every new name.
    constexpr int kAttempts = 16;
    int error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        QByteArray name;
        if (FileSystem::checkedName(kPrefix, kRun, &name) != 0)
            return FileSystem::NoRandomName;
        *holder = lead + name;
        error = ::mkdirat(folder, holder->constData(), 0700) == 0 ? 0 : errno;
    }
    return error;
}

} // namespace

int SetAside::take(int folder, const QByteArray& name, const QByteArray& holder) {
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray leaf = name.mid(slash + 1);
    const bool made = holder.isEmpty();
    QByteArray into = holder;
    if (made) {
        if (const int error = makeHolder(folder, name.left(slash + 1), &into))
            return error;
    }
    const QByteArray path = into + '/' + leaf;
    int error = 0;
    if (::renameat2(folder, name.constData(), folder, path.constData(), RENAME_NOREPLACE) != 0) {
        error = errno;
        if (flagRefused(error)) {
            // The hidden folder is known to this process alone, and the name
            // is found free there just before.
            struct stat st {};
            error = ::fstatat(folder, path.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : 0;
            if (error == 0 && !linksWork(folder, into))
                error = EOPNOTSUPP;
            if (const auto watch = stepWatch().get(); watch && error == 0)
                (*watch)(name);
            if (error == 0 && ::renameat(folder, name.constData(), folder, path.constData()) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        if (made)
            ::unlinkat(folder, into.constData(), AT_REMOVEDIR);
        return error;
    }
    folder_ = folder;
    original_ = name;
    holder_ = into;
    path_ = path;
    return 0;
}

QList<SetAside> SetAside::foundIn(const QByteArray& folder) {
    QList<SetAside> found;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    QList<QByteArray> holders;
    while (const dirent* entry = ::readdir(dir)) {
        if (isFolderName(entry->d_name))
            holders << folder + '/' + entry->d_name;
    }
    ::closedir(dir);
    for (const QByteArray& holder : std::as_const(holders)) {
        struct stat st {};
        if (::lstat(holder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        DIR* inside = ::opendir(holder.constData());
        if (!inside)
            continue;
        while (const dirent* entry = ::readdir(inside)) {
            const QByteArray leaf(entry->d_name);
            if (leaf == "." || leaf == "..")
                continue;
            if (FileSystem::isCheckedName(leaf, kProbePrefix, kRun)) {
                ::unlink((holder + '/' + leaf).constData());
                continue;
            }
            SetAside aside;
            aside.folder_ = AT_FDCWD;
            aside.original_ = folder + '/' + leaf;
            aside.holder_ = holder;
            aside.path_ = holder + '/' + leaf;
            found << aside;
        }
        ::closedir(inside);
        // One the process left empty, before or after its file's move.
        ::rmdir(holder.constData());
    }
    return found;
}

int SetAside::look(struct stat* st) const {
    if (!isTaken())
        return ENOENT;
    return ::fstatat(folder_, path_.constData(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int SetAside::remove() {
    if (!isTaken())
        return ENOENT;
    if (::unlinkat(folder_, path_.constData(), 0) != 0)
        return errno;
    path_.clear();
    return 0;
}

void SetAside::dropFolder() {
    if (path_.isEmpty() && !holder_.isEmpty() &&
        ::unlinkat(folder_, holder_.constData(), AT_REMOVEDIR) == 0)
        clear();
}

int SetAside::putBack() {
    if (!isTaken())
        return ENOENT;
    int error = 0;
    if (::renameat2(folder_, path_.constData(), folder_, original_.constData(), RENAME_NOREPLACE) !=
        0) {
        error = errno;
        if (!flagRefused(error))
            return error;
        // A second name, which never replaces; then the hidden one goes, once
        // both are found to name this file.
        if (::linkat(folder_, path_.constData(), folder_, original_.constData(), 0) != 0)
            return errno;
        struct stat aside {};
        struct stat back {};
        if (::fstatat(folder_, path_.constData(), &aside, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstatat(folder_, original_.constData(), &back, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(aside, back))
            return EEXIST;
        if (::unlinkat(folder_, path_.constData(), 0) != 0)
            return errno;
    }
    ::unlinkat(folder_, holder_.constData(), AT_REMOVEDIR);
    clear();
    return 0;
}

bool SetAside::removeIfSame(int folder, const QByteArray& name, quint64 device, quint64 inode) {
    SetAside aside;
    if (aside.take(folder, name) != 0)
        return false;
    struct stat st {};
    if (aside.look(&st) == 0 && quint64(st.st_dev) == device && quint64(st.st_ino) == inode &&
        aside.remove() == 0) {
        aside.dropFolder();
        return true;
    }
    aside.putBack();
    return false;
}

bool SetAside::isFolderName(const QByteArray& name) {
    return FileSystem::isCheckedName(name, kPrefix, kRun);
}

SetAside::StepWatch SetAside::setStepWatch(StepWatch watch) {
    return stepWatch().set(std::move(watch));
}

void SetAside::clear() {
    folder_ = -1;
    original_.clear();
    holder_.clear();
    path_.clear();
}
