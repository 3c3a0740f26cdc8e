#pragma once

// A small disk of its own, as a USB stick or a second drive is: an ext4 image
// in the test's folder, mounted through a loop device at `mount`. It has its
// own trash at its top, which the desktop uses for the files on it. Its
// inodes are the small ones of old disks, whose times keep whole seconds
// only. Unmounted and its image removed as the object goes. Mounting needs
// root: where none can be had (not root, no loop device, no mkfs.ext4),
// missing() tells why, and a test that needs one skips.

#include "ChildProgram.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class LoopDisk {
public:
    LoopDisk(const QByteArray& image, const QByteArray& mount) : image_(image), mount_(mount) {
        if (::geteuid() != 0) {
            missing_ = "a loop disk needs root to be mounted";
            return;
        }
        const QByteArray mkfs = program("mkfs.ext4");
        const QByteArray mounter = program("mount");
        if (mkfs.isEmpty() || mounter.isEmpty()) {
            missing_ = "mkfs.ext4 or mount is not installed (packages e2fsprogs, mount)";
            return;
        }
        const int made = run({mkfs, "-q", "-F", "-I", "128", "-E", "root_owner=0:0", image, "8M"});
        if (made != 0) {
            missing_ = "mkfs.ext4 failed (status " + std::to_string(made) + ")";
            return;
        }
        const int mounted = run({mounter, "-t", "ext4", "-o", "loop", image, mount});
        if (mounted != 0) {
            missing_ = "mount -o loop failed (status " + std::to_string(mounted) +
                       "): no loop device free, or none in this container";
            return;
        }
        mounted_ = true;
    }
    ~LoopDisk() {
        if (mounted_)
            ::umount2(mount_.constData(), MNT_DETACH);
        ::unlink(image_.constData());
    }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    // Empty once mounted; otherwise why there is no disk.
    const std::string& missing() const { return missing_; }

private:
    static QByteArray program(const char* name) {
        QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(
                QString::fromLatin1(name), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return found.toLocal8Bit();
    }

    static int run(const std::vector<QByteArray>& arguments) {
        return runChildProgram(arguments, true);
    }

    QByteArray image_;
    QByteArray mount_;
    std::string missing_;
    bool mounted_ = false;
};
