#pragma once

#include <QByteArray>

#include <sys/stat.h>

// One trash of the freedesktop layout, as the desktop's file managers and
// trash-cli read it: a folder holding "files", the items, and "info", one
// record "NAME.trashinfo" for each item "NAME" telling where it came from and
// when. Its two folders stay open for the object's life, so that every item
// of a batch goes to the very folders chosen for the first.
//
// - The home trash ($XDG_DATA_HOME/Trash, which may be a link to a folder
//   elsewhere) takes the items of its own file system; its records name the
//   item's absolute path.
// - Any other file system has a trash at its top: "$top/.Trash/$uid" where
//   "$top/.Trash" is a real folder (no link) with the sticky bit, otherwise
//   "$top/.Trash-$uid". Its records name the item's path from the top.
// - An item goes in in two steps: its record first, created exclusively under
//   a free name, which reserves that name in "files"; then the item, by a
//   rename that replaces nothing. A process ended between the two leaves a
//   record with no item, which the next trash of that same path into this
//   trash removes.
class TrashFolder {
public:
    TrashFolder() = default;
    ~TrashFolder();
    TrashFolder(const TrashFolder&) = delete;
    TrashFolder& operator=(const TrashFolder&) = delete;

    // Opens the home trash, made first when `make` (as the desktop makes it).
    // 0, or the errno value that keeps it closed.
    int openHome(bool make);

    // Opens the trash at the top `top` of another file system (a path, links
    // resolved), made first when `make`. 0, or the errno value that keeps it
    // closed.
    int openOnDisk(const QByteArray& top, bool make);

    // The trash's own folder, as a path, for messages.
    const QByteArray& path() const { return path_; }
    // The open trash's file system and mount, for the choice of the trash.
    const struct stat& status() const { return status_; }
    bool isHome() const { return home_; }
    const QByteArray& top() const { return top_; }

    // Writes the record of the item whose path is `original` (as the record
    // names it) under a free name made from `name` and a number from
    // `*number` on (1: the name alone), which it returns in `*trashName` and
    // `*number`. 0, or the errno value (ENAMETOOLONG: a name too long for a
    // record).
    int record(const QByteArray& original, const QByteArray& name, int* number,
               QByteArray* trashName);

    // Moves the entry `name` of the open folder `folder` to the item
    // `trashName`, whose record is written. Replaces nothing; where the file
    // system refuses the no-replace flag, a plain rename to the name the
    // record reserves, found free just before. 0, or the errno value.
    int moveIn(int folder, const QByteArray& name, const QByteArray& trashName);

    // Moves the item `trashName` back to the entry `name` of the open folder
    // `folder`, never over anything that stands there. 0, or the errno value.
    int moveOut(const QByteArray& trashName, int folder, const QByteArray& name);

    // What stands at the item `trashName` now (links not followed). 0, or the
    // errno value.
    int statItem(const QByteArray& trashName, struct stat* st) const;

    // Removes the record of `trashName`.
    void forget(const QByteArray& trashName);

    // Whether the folder "files" may be written by this process's effective
    // identity.
    bool filesWritable() const;

private:
    int openFolders(int trash, bool make);
    // Whether the record `recordName` is one that a trash cut short left
    // for `original`: no item stands under its name.
    bool isLeftFor(const QByteArray& recordName, const QByteArray& recorded) const;
    void close();

    QByteArray path_;
    QByteArray top_;
    struct stat status_ {};
    bool home_ = false;
    int files_ = -1;
    int info_ = -1;
};
