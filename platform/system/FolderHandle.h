#pragma once

#include "DirectorySearch.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <optional>

// A folder on disk as itself, whatever path leads to it.
struct FolderId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderId&) const = default;
};

// What an entry is and when it was last written, from one look at its path.
struct EntryLook {
    std::optional<FolderId> folder;               // a folder, links followed
    std::optional<std::int64_t> lastWriteSeconds; // since 1970, whole seconds down
};

// An open folder, through which the folders below it are reached at any
// depth: each is opened from its parent, so no path beyond the system's limit
// (PATH_MAX) is ever handed to the system. Each handle holds one descriptor
// for as long as it lives; a walk that must reach any depth goes by FolderWalk,
// which keeps two open.
//
// Entries are listed, and their attributes told, by DirectorySearch's rules.
// A child is opened only when it is a folder itself, never through a link,
// so that a link put in a folder's place meanwhile is not followed. A handle
// that could not be opened (missing, no access) lists nothing, opens nothing
// and renames nothing.
class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder `path`, links followed.
    static FolderHandle open(const QString& path);

    // The folder `name` of this folder, when it is a folder and not a link.
    FolderHandle openChild(const QString& name) const;

    // The folder above this one, as its ".." leads to it (from the top of a
    // mount, the folder that holds the mount point).
    FolderHandle openParent() const;

    bool isOpen() const { return fd_ >= 0; }
    // Why the folder could not be opened, as an errno value; 0 when open.
    int error() const { return error_; }

    // What this folder is, or nothing when it is not open.
    std::optional<FolderId> id() const;

    // What the folder `path` is, links followed; nothing when it is no folder.
    static std::optional<FolderId> idOf(const QString& path);

    // idOf(path), and the last-write time as FileSystem::lastWriteMSecs reads
    // it (links followed; a link whose target is missing, its own), from one
    // stat where the entry is there.
    static EntryLook lookAt(const QString& path);

    // This folder's entries, as DirectorySearch::find gives a folder's.
    QList<SearchEntry> find(const QString& mask, int attr) const;

    // The attribute word of the entry `name` (following links), or -1, as
    // DirectorySearch::fileGetAttr gives a path's.
    int fileGetAttr(const QString& name) const;

    // Renames the entry `name` to `newName` in the open folder `to`, never
    // replacing what stands there, as FileTransfer::renameNoReplace does: 0 or
    // an errno value (EXDEV for another file system).
    int renameNoReplace(const QString& name, const FolderHandle& to, const QString& newName) const;

private:
    // Takes the result of an open: a descriptor, or -1 with errno set.
    static FolderHandle opened(int fd);

    int fd_ = -1;
    int error_ = EBADF;
};
