#pragma once

#include "FileCheck.h"

#include <QByteArray>

#include <functional>

#include <sys/types.h>

class SourceHold;
struct stat;

// File-system calls that never replace an existing entry: renames, and the
// copy that a sort or a move across file systems makes of a file.
//
// They take paths as encoded bytes (FileSystem::encode) and return 0 on
// success or an errno value (or FileSystem::SourceChanged), which
// FileSystem::reason() turns into text. The stand-ins that tests put in place
// of the kernel's copy and of unnamed files are process-wide; a test holds
// each through a SeamGuard, which puts the previous one back.
class FileTransfer {
public:
    // Renames `from` to `to` only when nothing stands at `to`; EEXIST otherwise.
    // Where the file system refuses the no-replace flag, renameByLink is used.
    static int renameNoReplace(const QByteArray& from, const QByteArray& to);

    // The system's own no-replace rename and nothing in its stead: EINVAL
    // where the file system refuses the flag, as for a folder into itself.
    static int renameNoReplaceOnly(const QByteArray& from, const QByteArray& to);

    // The same without the no-replace flag: a file is linked under its new
    // name, and its old name goes only once set aside and found to name that
    // very file (see SetAside); a file that another program saved under the
    // old name meanwhile stays there. A folder replaces an empty folder made
    // for it.
    static int renameByLink(const QByteArray& from, const QByteArray& to);

    // The same two, with `from` taken in the open folder `fromFolder` and `to`
    // in the open folder `toFolder` (descriptors; AT_FDCWD: the names are paths).
    static int renameNoReplaceAt(int fromFolder, const QByteArray& from, int toFolder,
                                 const QByteArray& to);
    static int renameByLinkAt(int fromFolder, const QByteArray& from, int toFolder,
                              const QByteArray& to);

    // Called while a copy runs with how far through the file it has come
    // (holes passed over count as copied); false cancels the copy (ECANCELED).
    using Progress = std::function<bool(qint64 bytesCopied)>;

    // Copies the regular file `from` to `to`, which must not exist, keeping the
    // source's permissions (see copyMode), last-write time and holes. The copy is written as a file
    // without a name in the target folder and is given its name only once it
    // is whole, by a link that never replaces: a copy cut short, even by the
    // end of the process, leaves nothing behind. Where the file system has no
    // unnamed files, the copy goes to a new hidden temporary name in the
    // target folder (see isLeftoverName) and is put in place with a
    // no-replace link or rename; only there can a process killed during the
    // copy leave that temporary file. Where an unnamed copy cannot be given its
    // name (no hard links, no /proc), the copy is made again that way, its
    // progress starting over. The kernel copies the data where it can, and a
    // buffer where it cannot; `progress` is called after each chunk of at most
    // a few megabytes. A source that changes during the copy gives
    // SourceChanged; on any failure nothing is left behind.
    static int copyFileNoReplace(const QByteArray& from, const QByteArray& to,
                                 const Progress& progress = {});

    // The same from the file `from` holds, read through its descriptor from
    // its start (its file position neither used nor moved), the file as the
    // hold showed it: the size the hold read, and a file changed meanwhile
    // gives SourceChanged. Between chunks the copy asks whether a writer has
    // broken the hold's lease; if so it gives way at once (SourceChanged), so
    // that the writer waits one chunk at most. Once the whole size is copied
    // it no longer asks: the hold's look before the source leaves does. A name
    // already taken (EEXIST) may be found only once the copy is made, by the
    // link that would name it. On success *copyState, when given, is the state
    // of the copy under its name.
    static int copyFileNoReplace(SourceHold& from, const QByteArray& to,
                                 const Progress& progress = {},
                                 FileCheck::State* copyState = nullptr);

    // The permissions a copy `copy` of `source` is given: the source's, but
    // the set-user-ID and set-group-ID bits only when the copy has the
    // source's owner and group, so that no copy runs with rights its
    // source's owner never gave.
    static mode_t copyMode(const struct stat& source, const struct stat& copy);

    // True for a name of the hidden temporary file of a copy: ".sortivane-",
    // sixteen random lowercase letters or digits, "-" and the first eight hex
    // digits of the SHA-256 of all before it. A user's file never has such a
    // name by chance; a name of the shape of earlier versions (".sortivane-"
    // and six letters or digits) cannot be told from a user's and is false.
    static bool isLeftoverName(const QByteArray& name);

    // Removes from `folder` the hidden temporary files that copies cut short
    // left there: regular files with such a name, never a link or a folder,
    // and nothing else. No copy may be running in that folder. 0, or the
    // first errno value met.
    static int removeLeftovers(const QByteArray& folder);

    // Copies up to `length` bytes from the file position of `in` to that of
    // `out` and moves both positions on, as copy_file_range does: the bytes
    // copied, 0 at the end of `in`, or -1 with errno set. The file position of
    // `in` is put where the copy stands before each call.
    using KernelCopy = std::function<qint64(int in, int out, qint64 length)>;

    // Tests stand in for the kernel's copy with `copy`; an empty one restores
    // the kernel's. Returns the previous one.
    static KernelCopy setKernelCopy(KernelCopy copy);

    // Opens a file without a name in `folder` for writing, as
    // open(folder, O_TMPFILE | O_WRONLY) does: the descriptor, or -1 with errno
    // set. Gives the open file `fd` without a name the name `to`, never
    // replacing, as linkat does: 0, or -1 with errno set.
    using UnnamedOpen = std::function<int(const QByteArray& folder)>;
    using UnnamedLink = std::function<int(int fd, const QByteArray& to)>;

    // Tests stand in for the system's unnamed files with `open` and `link`;
    // an empty one restores the system's. Each returns the previous one.
    static UnnamedOpen setUnnamedOpen(UnnamedOpen open);
    static UnnamedLink setUnnamedLink(UnnamedLink link);
};
