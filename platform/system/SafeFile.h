#pragma once

#include "IniDurability.h"
#include "LinkRule.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

struct stat;

// What tells one state of a file on disk from another: which file it is, its
// size and its modification time to the nanosecond.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    static FileStamp of(const struct stat& st);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// File reads and writes that never leave a file half written.
//
// A replacement is written to a temporary file in the target's own folder,
// flushed to disk and then renamed over the target, so a crash or a full disk
// leaves either the old file or the new one. A replacement that need only be
// Written skips the two flushes (the file's and its folder's): a crash of the
// program still leaves one file or the other, a power cut may not. An append writes its bytes after
// the existing content and cuts a failed append back, so earlier content is
// never touched.
//
// Each call goes through the symbolic links its LinkRule allows. Under Follow
// the file a link leads to is the one read or written, and the link stays a
// link. Under the other rules the file is reached from its folder's open
// descriptor and never through a link at its own name (nor, under
// NotAtFileNorFolder, at its folder's): a link there is neither read nor
// written through, and a write fails with ELOOP, its target untouched. A link
// put at the file's name between that look and a replacement is replaced
// itself by the rename, never written through; an append opens no link.
class SafeFile {
public:
    // Linked: a symbolic link stands at the file's name and the rule does not
    // follow it. A link at the folder's name that the rule does not follow
    // leaves no folder to hold the file: Missing. Refused: what stands there
    // is no regular file (a named pipe, a device, a folder), or is larger
    // than kMaxSize; its reason, in French, tells which.
    enum class Presence { Present, Missing, Unreadable, Linked, Refused };

    // No settings file or log comes near this size: anything larger is not
    // one, and reading it whole would only exhaust the memory.
    static constexpr std::int64_t kMaxSize = std::int64_t(512) << 20;

    // The stamp of the file at `path`. Missing when there is no such file or
    // folder; Unreadable for any other failure.
    static Presence stampOf(const QString& path, FileStamp* stamp, QString* error = nullptr,
                            LinkRule links = LinkRule::Follow);

    // The whole content of the file and the stamp of exactly that content.
    // The file is opened without waiting on anyone (a named pipe with no
    // writer, a device) and taken only once it shows itself a regular file.
    static Presence readAll(const QString& path, QByteArray* bytes, FileStamp* stamp,
                            QString* error, LinkRule links = LinkRule::Follow);

    // Writes `bytes` as the file's whole new content; a file the user may not
    // write is refused as it would be by a write in place. A file that exists keeps
    // its permissions (and its owner when the system allows it); a new one gets
    // the usual permissions of a new file. The folder is never created.
    // `written` receives the new file's stamp.
    static bool replace(const QString& path, const QByteArray& bytes, QString* error,
                        FileStamp* written = nullptr,
                        IniDurability durability = IniDurability::Flushed,
                        LinkRule links = LinkRule::Follow);

    // Changed: the file on disk is no longer the one the caller expected;
    // nothing was written.
    enum class WriteResult { Done, Changed, Failed };
    using AppendResult = WriteResult;

    // As replace, but only while the file at the path is still the one
    // `expected` describes, or, with no `expected`, while there is none: the
    // last look is taken right before the rename, so that a change made since
    // the caller's read is neither lost nor overwritten. A lock on the file
    // (see LockedFile) keeps out the writers that take it; this look is what
    // stands where a writer cannot see that lock.
    static WriteResult replaceIfUnchanged(const QString& path, const QByteArray& bytes,
                                          const FileStamp* expected, QString* error,
                                          FileStamp* written = nullptr,
                                          IniDurability durability = IniDurability::Flushed,
                                          LinkRule links = LinkRule::Follow);

    // Adds `bytes` at the end of the file, but only while the file on disk is
    // still the one `expected` describes (Changed otherwise, nothing written).
    // A failed write is cut back to the former length.
    static AppendResult append(const QString& path, const QByteArray& bytes,
                               const FileStamp& expected, QString* error,
                               FileStamp* written = nullptr, LinkRule links = LinkRule::Follow);
    // The same through `fd`, the file already open for appending, which stays
    // open.
    static AppendResult appendTo(int fd, const QByteArray& bytes, const FileStamp& expected,
                                 QString* error, FileStamp* written = nullptr);

    // The stamp of the entry `name` of the open folder `folder` (not followed
    // when it is a link, but under Follow), asked of the file system itself
    // rather than of what the kernel remembers of it: a FUSE view or a network
    // file system would otherwise answer from a cache that a change made on
    // its far side has not reached yet. 0, or the errno value.
    static int freshStampAt(int folder, const QByteArray& name, LinkRule links, FileStamp* stamp,
                            bool* isLink = nullptr);

    // The file a path finally names once every symbolic link is followed, as
    // an absolute path; the path made absolute when it is no link.
    static QString resolveLinks(const QString& path);

private:
    enum class Expect { Anything, Stamp, NoFile };
    static WriteResult replaceIf(const QString& path, const QByteArray& bytes, Expect expect,
                                 const FileStamp* expected, QString* error, FileStamp* written,
                                 IniDurability durability, LinkRule links);
};
