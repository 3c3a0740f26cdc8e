#pragma once

#include "IniDurability.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// What tells one state of a file on disk from another: which file it is, its
// size and its modification time to the nanosecond.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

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
// never touched. Symbolic links are followed: the file they lead to is the one
// written, and the link stays a link.
class SafeFile {
public:
    enum class Presence { Present, Missing, Unreadable };

    // The stamp of the file at `path` (links followed). Missing when there is
    // no such file or folder; Unreadable for any other failure.
    static Presence stampOf(const QString& path, FileStamp* stamp, QString* error = nullptr);

    // The whole content of the file and the stamp of exactly that content.
    static Presence readAll(const QString& path, QByteArray* bytes, FileStamp* stamp,
                            QString* error);

    // Writes `bytes` as the file's whole new content; a file the user may not
    // write is refused as it would be by a write in place. A file that exists keeps
    // its permissions (and its owner when the system allows it); a new one gets
    // the usual permissions of a new file. The folder is never created.
    // `written` receives the new file's stamp.
    static bool replace(const QString& path, const QByteArray& bytes, QString* error,
                        FileStamp* written = nullptr,
                        IniDurability durability = IniDurability::Flushed);

    enum class AppendResult { Done, Changed, Failed };

    // Adds `bytes` at the end of the file, but only while the file on disk is
    // still the one `expected` describes (Changed otherwise, nothing written).
    // A failed write is cut back to the former length.
    static AppendResult append(const QString& path, const QByteArray& bytes,
                               const FileStamp& expected, QString* error,
                               FileStamp* written = nullptr);

    // The file a path finally names once every symbolic link is followed, as
    // an absolute path; the path made absolute when it is no link.
    static QString resolveLinks(const QString& path);
};
