#pragma once

#include <QList>
#include <QString>

// Attribute bits of a directory entry, as the rest of the program tests them.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faAnyFile = 0x1FF;

struct SearchEntry {
    QString name;      // the entry's name, without its folder
    int attr = 0;      // faDirectory and faHidden bits
    bool link = false; // the entry itself is a symbolic link (attr describes its target)
};

// Folder enumeration with the rules the sorts and counts were written for.
//
// - A name beginning with "." is hidden; there are no system entries.
// - Attributes follow a symbolic link: a link to a folder is a folder, a link
//   to a file is a file, a dangling link is a file entry.
// - A mask matches names without regard to letter case, "*" any run and "?"
//   any one character; a mask ending in ".*" also matches the name without a
//   dot, so "*.*" matches every name.
class DirectorySearch {
public:
    // The entries of `folder` whose names match `mask`, in the file system's
    // order, each with its kind as the listing found it; the read-only bit is
    // left to fileGetAttr. An entry that is hidden, system or a folder is left out unless
    // `attr` asks for that attribute; faAnyFile yields every entry, "." and
    // ".." included. A missing or unreadable folder yields nothing.
    static QList<SearchEntry> find(const QString& folder, const QString& mask, int attr);

    // The same for the open folder `folder` (a descriptor, which stays open).
    static QList<SearchEntry> findAt(int folder, const QString& mask, int attr);

    // The attribute word of `path` (following links), or -1 when it has none.
    static int fileGetAttr(const QString& path);

    // The same for the entry `name` of the open folder `folder` (AT_FDCWD:
    // `name` is a path).
    static int fileGetAttrAt(int folder, const QByteArray& name);

    // The attribute word of the entry `name` of the open folder `folder`,
    // as a search yields it: a dangling link is a file. `isLink` tells whether
    // the entry itself is a symbolic link. -1 when there is no such entry.
    static int attributesAt(int folder, const QByteArray& name, bool* isLink = nullptr);

    static bool maskMatches(const QString& name, const QString& mask);
};
