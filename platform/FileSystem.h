#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// File-system calls that never replace an existing entry.
//
// Paths are the system's own bytes (see encode), so a name that is not valid
// UTF-8 is handled as it stands on disk. Each operation returns 0 on success or
// an errno value (or SourceChanged), which reason() turns into text.
class FileSystem {
public:
    // The source's size or last-write time changed while it was copied.
    static constexpr int SourceChanged = -1;

    static QByteArray encode(const QString& path);
    static QString decode(const QByteArray& path);

    // The folder part of `path` ("." for a bare name, "/" for a root entry).
    static QByteArray parentOf(const QByteArray& path);
    static QByteArray nameOf(const QByteArray& path);

    // Renames `from` to `to` only when nothing stands at `to`; EEXIST otherwise.
    // Where the file system refuses the no-replace flag, renameByLink is used.
    static int renameNoReplace(const QByteArray& from, const QByteArray& to);

    // The same without the no-replace flag: a file is linked under its new
    // name and then unlinked; a folder replaces an empty folder made for it.
    static int renameByLink(const QByteArray& from, const QByteArray& to);

    // Called while a copy runs with the bytes copied so far; false cancels
    // the copy (ECANCELED).
    using Progress = std::function<bool(qint64 bytesCopied)>;

    // Copies the regular file `from` to `to`, which must not exist. The data goes
    // to a temporary name in the target folder and is put in place with a
    // no-replace link or rename, keeping the source's permissions and last-write
    // time. The kernel copies the data where it can, and a buffer where it
    // cannot; `progress` is called after each chunk of at most a few megabytes. A
    // source that changes during the copy gives SourceChanged; on any failure
    // nothing is left behind.
    static int copyFileNoReplace(const QByteArray& from, const QByteArray& to,
                                 const Progress& progress = {});

    // Copies up to `length` bytes from the file position of `in` to that of
    // `out` and moves both positions on, as copy_file_range does: the bytes
    // copied, 0 at the end of `in`, or -1 with errno set.
    using KernelCopy = std::function<qint64(int in, int out, qint64 length)>;

    // Tests stand in for the kernel's copy with `copy`; an empty one restores
    // the kernel's. Returns the previous one.
    static KernelCopy setKernelCopy(KernelCopy copy);

    // True when `a` and `b` name the same entry of the same folder (not merely
    // two hard links to one file).
    static bool sameEntry(const QByteArray& a, const QByteArray& b);

    // Writes all of `size` bytes, resuming after interruptions and short
    // writes; 0 or the errno value.
    static int writeAll(int fd, const char* data, qsizetype size);

    static QString reason(int error);
};
