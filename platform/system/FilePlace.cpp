/*
 * Opens the folder that holds a path's file, along the route the LinkRule chooses, and keeps the
 * file's last name. The destructor closes the folder descriptor if one was opened.
 */
#include "FilePlace.h"

#include "FileSystem.h"
#include "SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FilePlace::~FilePlace() {
    if (folder_ >= 0)
        ::close(folder_);
}

int FilePlace::open(const QString& path, LinkRule links) {
    const QByteArray target = FileSystem::encode(
        links == LinkRule::Follow ? SafeFile::resolveLinks(path) : FileSystem::absolutePath(path));
    const QByteArray folder = FileSystem::parentOf(target);
    name_ = FileSystem::nameOf(target);
    // Under Follow the path is already resolved. Under the other rules except NotAtFileNorFolder,
    // links inside the folder path are followed.
    if (links != LinkRule::NotAtFileNorFolder) {
        folder_ = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return folder_ < 0 ? errno : 0;
    }
    const QByteArray folderName = FileSystem::nameOf(folder);
    const int above =
        ::open(FileSystem::parentOf(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (above < 0)
        return errno;
    // O_NOFOLLOW applies only to the folder's own name, which is opened from its parent. A link
    // there fails, while links higher up were followed when above was opened.
    folder_ =
        ::openat(above, folderName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int code = folder_ < 0 ? errno : 0;
    // Opened that way, a link fails as a file does, with ENOTDIR.
    struct stat st {};
    if (code == ENOTDIR &&
        ::fstatat(above, folderName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
        code = ELOOP;
    ::close(above);
    return code;
}
