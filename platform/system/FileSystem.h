#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// File-system calls that never replace an existing entry, and the one mapping
// between a name's bytes on disk and the text the program carries.
//
// A name on disk is a string of bytes, often but not always UTF-8: archives
// from other systems bring names in old code pages ("caf\x82.txt"). decode()
// keeps every such name apart from every other, and encode() gives back its
// exact bytes, so that a routine acts on the very entry it was handed and
// never on another whose name merely looks the same:
// - well-formed UTF-8 becomes the characters it stands for;
// - each byte that is not part of well-formed UTF-8 (always 0x80 to 0xFF)
//   becomes the lone surrogate U+DC80 + (byte - 0x80), which no well-formed
//   UTF-8 decodes to; encode() turns it back into that byte;
// - encode() writes every other character as UTF-8; a surrogate that is
//   neither half of a pair nor one of those codes, which no decoded name
//   holds (a name cut in the middle of a pair gives one), is written in the
//   three-byte form of its code (ED A0 80 to ED BF BF), never as a valid name.
// encode(decode(bytes)) == bytes for every byte string. displayName() is the
// text to show a person, with U+FFFD in place of each such code.
//
// The operations take the encoded bytes. Each returns 0 on success or an errno
// value (or SourceChanged), which reason() turns into text.
class FileSystem {
public:
    // The source's size or last-write time changed while it was copied.
    static constexpr int SourceChanged = -1;

    static QByteArray encode(const QString& path);
    static QString decode(const QByteArray& path);

    // The text shown for a path or name: every lone surrogate, a stray byte's
    // code among them, as U+FFFD. Only for people: never encoded again.
    static QString displayName(const QString& path);

    // `path` made absolute (from the process's current folder) and clean by
    // its text alone: no ".", no "..", no doubled or final "/" ("/" stays).
    // Nothing is looked up on disk: links stay as they are written.
    static QString absolutePath(const QString& path);

    // The file URL of `path` (made absolute), whose percent-encoded path holds
    // the path's exact bytes; and the path that a local file URL names, taken
    // from the bytes of its encoded path (empty for a URL that is not local).
    static QUrl fileUrl(const QString& path);
    static QString pathOfFileUrl(const QUrl& url);

    // The folder part of `path` ("." for a bare name, "/" for a root entry).
    static QByteArray parentOf(const QByteArray& path);
    static QByteArray nameOf(const QByteArray& path);

    // Renames `from` to `to` only when nothing stands at `to`; EEXIST otherwise.
    // Where the file system refuses the no-replace flag, renameByLink is used.
    static int renameNoReplace(const QByteArray& from, const QByteArray& to);

    // The same without the no-replace flag: a file is linked under its new
    // name and then unlinked; a folder replaces an empty folder made for it.
    static int renameByLink(const QByteArray& from, const QByteArray& to);

    // The same two, with `from` taken in the open folder `fromFolder` and `to`
    // in the open folder `toFolder` (descriptors; AT_FDCWD: the names are paths).
    static int renameNoReplaceAt(int fromFolder, const QByteArray& from, int toFolder,
                                 const QByteArray& to);
    static int renameByLinkAt(int fromFolder, const QByteArray& from, int toFolder,
                              const QByteArray& to);

    // Called while a copy runs with the bytes copied so far; false cancels
    // the copy (ECANCELED).
    using Progress = std::function<bool(qint64 bytesCopied)>;

    // Copies the regular file `from` to `to`, which must not exist, keeping the
    // source's permissions and last-write time. The copy is written as a file
    // without a name in the target folder and is given its name only once it
    // is whole, by a link that never replaces: a copy cut short, even by the
    // end of the process, leaves nothing behind. Where the file system has no
    // unnamed files, the copy goes to a hidden temporary name in the target
    // folder (".sortivane-" and six characters) and is put in place with a
    // no-replace link or rename; only there can a process killed during the
    // copy leave that temporary file. Where an unnamed copy cannot be given its
    // name (no hard links, no /proc), the copy is made again that way, its
    // progress starting over. The kernel copies the data where it can, and a
    // buffer where it cannot; `progress` is called after each chunk of at most
    // a few megabytes. A source that changes during the copy gives
    // SourceChanged; on any failure nothing is left behind.
    static int copyFileNoReplace(const QByteArray& from, const QByteArray& to,
                                 const Progress& progress = {});

    // Copies up to `length` bytes from the file position of `in` to that of
    // `out` and moves both positions on, as copy_file_range does: the bytes
    // copied, 0 at the end of `in`, or -1 with errno set.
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

    // True when `a` and `b` name the same entry of the same folder (not merely
    // two hard links to one file).
    static bool sameEntry(const QByteArray& a, const QByteArray& b);

    // The last-write time of what `path` names, links followed (a dangling link
    // is dated by the link itself), in milliseconds since 1970 UTC; nothing
    // when there is no such entry.
    static std::optional<qint64> lastWriteMSecs(const QByteArray& path);

    // Makes the folder `folder` together with every missing folder above it; 0
    // when it stands as a folder on return, else the errno value (EEXIST when
    // something other than a folder holds one of the names).
    static int makePath(const QByteArray& folder);

    // True when `path`, links followed, is a regular file.
    static bool isRegularFile(const QByteArray& path);

    // The target that the symbolic link `path` holds, as written in the link.
    static int readLink(const QByteArray& path, QByteArray* target);

    // Writes all of `size` bytes, resuming after interruptions and short
    // writes; 0 or the errno value.
    static int writeAll(int fd, const char* data, qsizetype size);

    static QString reason(int error);
};
