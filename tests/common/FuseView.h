#pragma once

// A FUSE view of a folder, as a server's share, a phone or a sync client's
// store is shown: bindfs shows the folder `backing` at `mount`. A process
// that writes a file in `backing` writes it on the far side of the view,
// where the kernel's leases on the view's files do not see it. The view is
// unmounted as the object goes. Where none can be had (no bindfs, no
// /dev/fuse, a mount refused to this user), missing() tells why, and a test
// that needs one skips.

#include "ChildProgram.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

#include <cstdint>
#include <string>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class FuseView {
public:
    static constexpr std::uint32_t kFuseType = 0x65735546; // statfs's f_type of fuse and fuseblk

    FuseView(const QByteArray& backing, const QByteArray& mount) : mount_(mount) {
        const QByteArray bindfs = program("bindfs");
        if (bindfs.isEmpty()) {
            missing_ = "bindfs is not installed (package bindfs)";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            missing_ = "/dev/fuse is absent or closed to this user";
            return;
        }
        // bindfs returns once the view stands, and serves it from a daemon.
        const int status = run({bindfs, backing, mount});
        struct statfs fs {};
        if (status != 0 || ::statfs(mount.constData(), &fs) != 0 ||
            std::uint32_t(fs.f_type) != kFuseType) {
            missing_ = "bindfs could not mount " + backing.toStdString() + " at " +
                       mount.toStdString() + " (status " + std::to_string(status) +
                       "): FUSE mounts may be refused to this user or in this container";
            return;
        }
        mounted_ = true;
    }
    ~FuseView() { unmount(); }
    FuseView(const FuseView&) = delete;
    FuseView& operator=(const FuseView&) = delete;

    // Empty once mounted; otherwise why there is no view.
    const std::string& missing() const { return missing_; }

    // A view still in use (a file open in it) is detached all the same, and
    // goes once let go.
    void unmount() {
        if (!mounted_)
            return;
        mounted_ = false;
        QByteArray fusermount = program("fusermount3");
        if (fusermount.isEmpty())
            fusermount = program("fusermount");
        if (run({fusermount, "-u", mount_}) != 0)
            run({fusermount, "-u", "-z", mount_});
    }

private:
    static QByteArray program(const char* name) {
        return QStandardPaths::findExecutable(QString::fromLatin1(name)).toLocal8Bit();
    }

    // Runs `arguments` (the program's path first) with no descriptor of this
    // process but the standard ones, and answers its exit status.
    static int run(const std::vector<QByteArray>& arguments) {
        return runChildProgram(arguments, false);
    }

    QByteArray mount_;
    std::string missing_;
    bool mounted_ = false;
};
