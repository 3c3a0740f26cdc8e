#include "RecycleBin.h"

#include "FileSystem.h"
#include "MessageDialog.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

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
