#include "RecycleBin.h"

#include "FileSystem.h"
#include "MessageDialog.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <unistd.h>

bool RecycleBin::trash(const QString& path, QString* error) {
    if (path.isEmpty()) {
        if (error)
            *error = FileSystem::reason(ENOENT);
        return false;
    }
    GFile* file = g_file_new_for_path(FileSystem::encode(path).constData());
    GError* gerror = nullptr;
    const bool ok = g_file_trash(file, nullptr, &gerror);
    if (!ok && error)
        *error = gerror ? QString::fromUtf8(gerror->message) : QString();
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
    MessageDialog::messageDlg(
        QStringLiteral("Impossible de mettre \"%1\" à la corbeille.\r\n\r\n%2")
            .arg(FileSystem::displayName(path), error),
        mtError, mbOK);
    return false;
}
