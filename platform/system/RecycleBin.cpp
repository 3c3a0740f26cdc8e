#include "RecycleBin.h"

#include "FileSystem.h"
#include "FileTransfer.h"
#include "MessageDialog.h"

#include <gio/gio.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

// Whether the item's own folder lets it be taken away: a folder this process
// may change, and, when it is sticky, the item or the folder its own.
bool folderLetsGo(const QByteArray& path) {
    const QByteArray parent = FileSystem::parentOf(path);
    struct stat folder {};
    struct stat item {};
    if (::faccessat(AT_FDCWD, parent.constData(), W_OK | X_OK, AT_EACCESS) != 0 ||
        ::stat(parent.constData(), &folder) != 0 || ::lstat(path.constData(), &item) != 0)
        return false;
    const uid_t self = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || self == 0 || self == item.st_uid || self == folder.st_uid;
}

bool isWritableFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// For an item on the file system of the home trash, which takes it: whether
// this process may write both of that trash's folders. Nothing for an item
// elsewhere, whose trash is its file system's own.
std::optional<bool> homeTrashTakes(const QByteArray& path) {
    const QByteArray trash = QByteArray(g_get_user_data_dir()) + "/Trash";
    struct stat item {};
    struct stat home {};
    if (::lstat(path.constData(), &item) != 0 || ::stat(trash.constData(), &home) != 0 ||
        item.st_dev != home.st_dev)
        return std::nullopt;
    return isWritableFolder(trash + "/files") && isWritableFolder(trash + "/info");
}

RecycleBin::Refusal refusalOf(const GError* error, const QByteArray& path) {
    if (!error || error->domain != G_IO_ERROR)
        return RecycleBin::Refusal::Item;
    switch (error->code) {
    case G_IO_ERROR_NO_SPACE:
    case G_IO_ERROR_READ_ONLY:
    case G_IO_ERROR_NOT_SUPPORTED:
    case G_IO_ERROR_NOT_DIRECTORY:
        return RecycleBin::Refusal::Trash;
    case G_IO_ERROR_PERMISSION_DENIED:
        // Either the trash's folders take nothing, or the item's folder (or
        // the item itself, made immutable) keeps it.
        if (const std::optional<bool> takes = homeTrashTakes(path))
            return *takes ? RecycleBin::Refusal::Item : RecycleBin::Refusal::Trash;
        return folderLetsGo(path) ? RecycleBin::Refusal::Trash : RecycleBin::Refusal::Item;
    default:
        return RecycleBin::Refusal::Item;
    }
}

bool isDigits(const QByteArray& text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// The trash folder (holding "files" and "info") whose "files" folder holds
// `trashed`.
QByteArray trashOf(const QByteArray& trashed) {
    return FileSystem::parentOf(FileSystem::parentOf(trashed));
}

// The original path a trash record names, percent-encoded in its "Path=" line:
// absolute in the home trash, relative to the disk's top in a disk's own.
std::optional<QByteArray> recordedPath(const QByteArray& record) {
    const int fd = ::open(record.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray text(8192, Qt::Uninitialized);
    const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    text.truncate(n);
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("Path="))
            return QByteArray::fromPercentEncoding(line.mid(5).trimmed());
    }
    return std::nullopt;
}

// The newest record in `trash` naming `original` (absolute, or `relative` to
// the trash's disk top), no older than `since`: the item's path and the
// record's time.
void newestIn(const QByteArray& trash, const QByteArray& original, const QByteArray& relative,
              const struct timespec& since, QByteArray* found, struct timespec* when) {
    const QByteArray info = trash + "/info";
    DIR* dir = ::opendir(info.constData());
    if (!dir)
        return;
    static const QByteArray suffix = QByteArrayLiteral(".trashinfo");
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(suffix))
            continue;
        const QByteArray record = info + '/' + name;
        struct stat st {};
        if (::lstat(record.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const auto older = [](const struct timespec& a, const struct timespec& b) {
            return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
        };
        if (older(st.st_mtim, since) || (!found->isEmpty() && !older(*when, st.st_mtim)))
            continue;
        const std::optional<QByteArray> path = recordedPath(record);
        if (!path || (*path != original && (relative.isEmpty() || *path != relative)))
            continue;
        const QByteArray item = trash + "/files/" + name.chopped(suffix.size());
        struct stat itemState {};
        if (::lstat(item.constData(), &itemState) != 0)
            continue;
        *found = item;
        *when = st.st_mtim;
    }
    ::closedir(dir);
}

} // namespace

bool RecycleBin::isTrashedPath(const QByteArray& path) {
    const QByteArray files = FileSystem::parentOf(path);
    if (files == path || FileSystem::nameOf(files) != "files")
        return false;
    const QByteArray trash = FileSystem::parentOf(files);
    const QByteArray name = FileSystem::nameOf(trash);
    if (name == "Trash")
        return true;
    if (name.startsWith(".Trash-") && isDigits(name.mid(7)))
        return true;
    return isDigits(name) && FileSystem::nameOf(FileSystem::parentOf(trash)) == ".Trash";
}

std::optional<QByteArray> RecycleBin::lastTrashedFrom(const QByteArray& original,
                                                      const struct timespec& since) {
    QByteArray found;
    struct timespec when {};
    newestIn(QByteArray(g_get_user_data_dir()) + "/Trash", original, {}, since, &found, &when);
    // A disk's own trash stands at its top, which may be any folder above the
    // item on the same disk (a bind mount's top shares its disk with the
    // folders above it).
    const QByteArray uid = QByteArray::number(::geteuid());
    struct stat item {};
    const QByteArray folder = FileSystem::parentOf(original);
    if (::stat(folder.constData(), &item) == 0) {
        for (QByteArray top = folder;;) {
            struct stat st {};
            if (::stat(top.constData(), &st) != 0 || st.st_dev != item.st_dev)
                break;
            const QByteArray base = top == "/" ? QByteArray() : top;
            const QByteArray relative = original.mid(base.size() + 1);
            newestIn(base + "/.Trash-" + uid, original, relative, since, &found, &when);
            newestIn(base + "/.Trash/" + uid, original, relative, since, &found, &when);
            const QByteArray parent = FileSystem::parentOf(top);
            if (parent == top)
                break;
            top = parent;
        }
    }
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

int RecycleBin::putBack(const QByteArray& trashed, const QByteArray& original) {
    if (const int error = FileTransfer::renameNoReplace(trashed, original))
        return error;
    const QByteArray record =
        trashOf(trashed) + "/info/" + FileSystem::nameOf(trashed) + ".trashinfo";
    ::unlink(record.constData());
    return 0;
}

bool RecycleBin::trash(const QString& path, QString* error, Refusal* refusal) {
    if (refusal)
        *refusal = Refusal::Item;
    if (path.isEmpty()) {
        if (error)
            *error = FileSystem::reason(ENOENT);
        return false;
    }
    const QByteArray bytes = FileSystem::encode(path);
    GFile* file = g_file_new_for_path(bytes.constData());
    GError* gerror = nullptr;
    const bool ok = g_file_trash(file, nullptr, &gerror);
    if (!ok && error)
        *error = gerror ? QString::fromUtf8(gerror->message) : QString();
    if (!ok && refusal)
        *refusal = refusalOf(gerror, bytes);
    if (gerror)
        g_error_free(gerror);
    g_object_unref(file);
    return ok;
}

bool RecycleBin::canTrash(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray bytes = FileSystem::encode(path);
    // The item leaves its folder: the folder must let this process, by its
    // effective identity, remove entries (GIO asks by the real one).
    if (::faccessat(AT_FDCWD, FileSystem::parentOf(bytes).constData(), W_OK | X_OK, AT_EACCESS) !=
        0)
        return false;
    GFile* file = g_file_new_for_path(bytes.constData());
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    const bool can =
        info && g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
    if (info)
        g_object_unref(info);
    g_object_unref(file);
    return can;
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
