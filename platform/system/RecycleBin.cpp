#include "RecycleBin.h"

#include "FileSystem.h"
#include "MessageDialog.h"
#include "TrashFolder.h"

#include <gio/gunixmounts.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The items' folders an object keeps open: a batch's files come from one
// folder, or a few.
constexpr std::size_t kFoldersKept = 4;

// A folder's file system and mount: two folders of one file system seen
// through two mounts (a bind mount) cannot rename into each other.
struct Mount {
    dev_t device = 0;
    std::uint64_t id = 0;
    bool idKnown = false;

    bool operator==(const Mount& other) const {
        return device == other.device && (!idKnown || !other.idKnown || id == other.id);
    }
};

bool mountOf(int folder, const char* path, Mount* mount) {
    struct statx sx {};
    if (::statx(folder, path, path[0] ? 0 : AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &sx) !=
        0)
        return false;
    mount->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    mount->idKnown = sx.stx_mask & STATX_MNT_ID;
    mount->id = sx.stx_mnt_id;
    return true;
}

// The top of the mount that holds `real` (a folder, links resolved): its
// highest folder on that same mount.
QByteArray topOf(const QByteArray& real, const Mount& mount) {
    QByteArray top = real;
    while (top != "/") {
        const QByteArray parent = FileSystem::parentOf(top);
        Mount above;
        if (!mountOf(AT_FDCWD, parent.constData(), &above) || !(above == mount))
            break;
        top = parent;
    }
    return top;
}

// Whether the desktop keeps a trash on the mount whose top is `top`: not on
// the system's internal mounts, nor on one marked x-gvfs-notrash.
bool desktopTrashes(const QByteArray& top) {
    GUnixMountEntry* mount = g_unix_mount_for(top.constData(), nullptr);
    if (!mount)
        return false;
    bool trashes = !g_unix_mount_is_system_internal(mount);
    const char* options = g_unix_mount_get_options(mount);
    if (trashes && options && std::strstr(options, "x-gvfs-notrash"))
        trashes = false;
    g_unix_mount_free(mount);
    return trashes;
}

QString trashReason(const QByteArray& trash, int error) {
    return FileSystem::displayName(FileSystem::decode(trash)) + QStringLiteral(" : ") +
           FileSystem::reason(error);
}

// Who refused an entry its rename into the trash.
RecycleBin::Refusal moveRefusal(int error, const TrashFolder& trash) {
    switch (error) {
    case EACCES:
    case EPERM:
        // The trash's folder, or the entry's own (or the entry, immutable).
        return trash.filesWritable() ? RecycleBin::Refusal::Item : RecycleBin::Refusal::Trash;
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EXDEV:
    case ENOTDIR:
        return RecycleBin::Refusal::Trash;
    default:
        return RecycleBin::Refusal::Item;
    }
}

} // namespace

struct RecycleBin::Folder {
    QByteArray path;
    int fd = -1;
    QByteArray real; // links resolved
    std::shared_ptr<TrashFolder> trash;
    int error = 0;
    QString reason;
    Refusal refusal = Refusal::Item;

    ~Folder() {
        if (fd >= 0)
            ::close(fd);
    }
};

RecycleBin::RecycleBin() = default;
RecycleBin::~RecycleBin() = default;

RecycleBin::Folder* RecycleBin::folderOf(const QByteArray& path, QString* reason, Refusal* refusal,
                                         int* error) {
    auto found = std::find_if(folders_.rbegin(), folders_.rend(),
                              [&](const std::unique_ptr<Folder>& f) { return f->path == path; });
    Folder* folder = nullptr;
    if (found != folders_.rend()) {
        folder = found->get();
    } else {
        // A placed item's folder is needed only until its item is decided.
        if (folders_.size() >= kFoldersKept)
            folders_.erase(folders_.begin());
        folders_.push_back(std::make_unique<Folder>());
        folder = folders_.back().get();
        folder->path = path;
        folder->fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        char real[PATH_MAX];
        if (folder->fd < 0 || !::realpath(path.constData(), real)) {
            folder->error = errno;
            folder->reason = FileSystem::reason(folder->error);
        } else {
            folder->real = real;
            folder->trash = trashFor(folder->real, folder->fd, &folder->reason, &folder->error);
            if (!folder->trash)
                folder->refusal = Refusal::Trash;
        }
    }
    if (folder->error == 0)
        return folder;
    *error = folder->error;
    *reason = folder->reason;
    *refusal = folder->refusal;
    return nullptr;
}

std::shared_ptr<TrashFolder> RecycleBin::trashFor(const QByteArray& real, int folder,
                                                  QString* reason, int* error) {
    Mount mount;
    if (!mountOf(folder, "", &mount)) {
        *error = errno;
        *reason = FileSystem::reason(*error);
        return nullptr;
    }
    if (homeError_ < 0) {
        home_ = std::make_shared<TrashFolder>();
        homeError_ = home_->openHome(true);
    }
    Mount home;
    if (homeError_ == 0 && mountOf(AT_FDCWD, home_->path().constData(), &home) && home == mount)
        return home_;
    if (homeError_ != 0) {
        // The home trash serves its own file system, whose folders it cannot
        // take now.
        struct stat data {};
        const QByteArray dataHome = FileSystem::parentOf(home_->path());
        if (::stat(dataHome.constData(), &data) != 0 || data.st_dev == mount.device) {
            *error = homeError_;
            *reason = trashReason(home_->path(), homeError_);
            return nullptr;
        }
    }
    const QByteArray top = topOf(real, mount);
    for (const std::shared_ptr<TrashFolder>& trash : trashes_) {
        if (trash->top() == top)
            return trash;
    }
    if (!desktopTrashes(top)) {
        *error = ENOTSUP;
        *reason = QStringLiteral("aucune corbeille ne sert le système de fichiers de ") +
                  FileSystem::displayName(FileSystem::decode(top));
        return nullptr;
    }
    auto trash = std::make_shared<TrashFolder>();
    if (const int opened = trash->openOnDisk(top, true)) {
        *error = opened;
        *reason = trashReason(trash->path(), opened);
        return nullptr;
    }
    trashes_.push_back(trash);
    return trash;
}

int RecycleBin::put(const QByteArray& path, Placed* placed, QString* reason, Refusal* refusal) {
    *refusal = Refusal::Item;
    const QByteArray name = FileSystem::nameOf(path);
    if (!path.startsWith('/') || name.isEmpty() || name == "/" || name == "." || name == "..") {
        *reason = FileSystem::reason(ENOENT);
        return ENOENT;
    }
    int error = 0;
    Folder* folder = folderOf(FileSystem::parentOf(path), reason, refusal, &error);
    if (!folder)
        return error;
    TrashFolder& trash = *folder->trash;
    const QByteArray original = (folder->real == "/" ? QByteArray() : folder->real) + '/' + name;
    const QByteArray recorded =
        trash.isHome() ? original : original.mid(trash.top() == "/" ? 1 : trash.top().size() + 1);
    int number = 1;
    for (int tries = 0; tries < 100; ++tries, ++number) {
        QByteArray trashName;
        error = trash.record(recorded, name, &number, &trashName);
        if (error != 0) {
            *refusal = error == ENAMETOOLONG ? Refusal::Item : Refusal::Trash;
            *reason = *refusal == Refusal::Item ? FileSystem::reason(error)
                                                : trashReason(trash.path(), error);
            return error;
        }
        error = trash.moveIn(folder->fd, name, trashName);
        if (error == 0) {
            *placed = {folder->trash, trashName, folder->fd};
            return 0;
        }
        trash.forget(trashName);
        // An item with no record of its own stands under that name.
        if (error != EEXIST)
            break;
    }
    *refusal = moveRefusal(error, trash);
    *reason =
        *refusal == Refusal::Item ? FileSystem::reason(error) : trashReason(trash.path(), error);
    return error;
}

int RecycleBin::statOf(const Placed& placed, struct stat* st) {
    return placed.trash->statItem(placed.name, st);
}

int RecycleBin::takeOut(const Placed& placed, const QByteArray& path) {
    const int error = placed.trash->moveOut(placed.name, placed.folder, FileSystem::nameOf(path));
    if (error == 0)
        placed.trash->forget(placed.name);
    return error;
}

bool RecycleBin::trash(const QString& path, QString* error, Refusal* refusal) {
    RecycleBin bin;
    Placed placed;
    QString reason;
    Refusal refused = Refusal::Item;
    const int failed = bin.put(FileSystem::encode(path), &placed, &reason, &refused);
    if (failed != 0 && error)
        *error = reason;
    if (refusal)
        *refusal = refused;
    return failed == 0;
}

bool RecycleBin::canTrash(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray bytes = FileSystem::encode(path);
    const QByteArray parent = FileSystem::parentOf(bytes);
    // The item leaves its folder: the folder must let this process, by its
    // effective identity, remove entries.
    struct stat item {};
    if (::faccessat(AT_FDCWD, parent.constData(), W_OK | X_OK, AT_EACCESS) != 0 ||
        ::lstat(bytes.constData(), &item) != 0)
        return false;
    // A trash that serves the file system but refuses now says why when the
    // sort offers it the first file.
    RecycleBin bin;
    QString reason;
    Refusal refusal = Refusal::Item;
    int error = 0;
    return bin.folderOf(parent, &reason, &refusal, &error) ||
           (refusal == Refusal::Trash && error != ENOTSUP);
}

bool RecycleBin::sendToTrash(const QString& path) {
    QString error;
    if (trash(path, &error))
        return true;
    MessageDialog::messageDlg(refusalText(path, error), mtError, mbOK);
    return false;
}

QString RecycleBin::refusalText(const QString& path, const QString& reason) {
    return QStringLiteral("Impossible de mettre \"%1\" à la corbeille.\r\n\r\n%2")
        .arg(FileSystem::displayName(path), reason);
}
