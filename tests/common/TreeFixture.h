#pragma once

// Helpers for tests on real folders: build entries with given contents,
// permissions and times, and take a snapshot of a whole tree to compare it
// before and after an operation. Paths are bytes, as the file system has them.

#include "QtPrinters.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}

namespace tree {

inline void setTime(const QByteArray& path, time_t seconds, long nanoseconds = 0) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString() << ": " << errno;
}

inline void writeFile(const QByteArray& path, const QByteArray& content, mode_t mode = 0644,
                      time_t seconds = 0) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.toStdString() << ": " << errno;
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::fchmod(fd, mode);
    ::close(fd);
    if (seconds != 0)
        setTime(path, seconds);
}

inline void makeDir(const QByteArray& path, mode_t mode = 0755) {
    ASSERT_EQ(::mkdir(path.constData(), 0700), 0) << path.toStdString() << ": " << errno;
    ::chmod(path.constData(), mode);
}

inline bool exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

inline QByteArray readAll(const QByteArray& path) {
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    ::close(fd);
    return data;
}


// The names in the open folder `folder`, "." and ".." left out.
inline QList<QByteArray> namesAt(int folder) {
    QList<QByteArray> out;
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return out;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return out;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            out << name;
    }
    ::closedir(dir);
    return out;
}

// The names in `folder`, "." and ".." left out.
inline QList<QByteArray> names(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QList<QByteArray> out = namesAt(fd);
    ::close(fd);
    return out;
}

inline dev_t deviceOf(const QByteArray& path) {
    struct stat st {};
    ::stat(path.constData(), &st);
    return st.st_dev;
}

struct Entry {
    char type = '?'; // 'f' file, 'd' folder, 'l' link, 'p' pipe
    QByteArray data; // a file's content or a link's target
    unsigned mode = 0;
    long long mtimeNs = 0; // folders included
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.type << " mode " << std::oct << e.mode << std::dec << " mtime " << e.mtimeNs
        << " data " << e.data.size() << " bytes";
}

using Snapshot = std::map<QByteArray, Entry>;

// Every entry under `root` (not following links), keyed by its path below root.
inline void snapshotInto(const QByteArray& root, const QByteArray& relative, Snapshot* out) {
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    for (const QByteArray& name : names(folder)) {
        const QByteArray key = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray path = root + '/' + key;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        Entry e;
        e.mode = st.st_mode & 07777;
        e.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
            snapshotInto(root, key, out);
        } else if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            char target[4096];
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            e.data = QByteArray(target, n > 0 ? n : 0);
            e.mode = 0;
            e.mtimeNs = 0;
        } else if (S_ISFIFO(st.st_mode)) {
            e.type = 'p';
        } else {
            e.type = 'f';
            e.data = readAll(path);
        }
        (*out)[key] = e;
    }
}

inline Snapshot snapshot(const QByteArray& root) {
    Snapshot out;
    snapshotInto(root, {}, &out);
    return out;
}

// Gives write permission back to every folder under `root`, so that a test
// that made some read-only can clean up after itself.
inline void makeWritable(const QByteArray& root) {
    struct stat st {};
    if (::lstat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    ::chmod(root.constData(), 0700);
    for (const QByteArray& name : names(root))
        makeWritable(root + '/' + name);
}

// Removes the entry `name` of the open folder `folder` (AT_FDCWD: a path) and
// everything under it, each folder opened from its parent, so that trees
// deeper than a path can name go too.
inline void removeAt(int folder, const QByteArray& name) {
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(folder, name.constData(), 0);
        return;
    }
    ::fchmodat(folder, name.constData(), 0700, 0);
    const int fd =
        ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        for (const QByteArray& entry : namesAt(fd))
            removeAt(fd, entry);
        ::close(fd);
    }
    ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
}

// Removes `path` and everything under it, whatever the names' encoding and
// the tree's depth.
inline void removeAll(const QByteArray& path) {
    removeAt(AT_FDCWD, path);
}

// A temporary folder that goes with everything under it by its bytes, names
// that are not UTF-8 included, which QTemporaryDir would leave behind.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(false); }
    ~TempDir() {
        if (dir_.isValid())
            removeAll(dir_.path().toUtf8());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

} // namespace tree
