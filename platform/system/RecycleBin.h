#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include <sys/stat.h>

class TrashFolder;

// The desktop's trash (the freedesktop Trash, as file managers and trash-cli
// show it), into which this program moves items by its own hand (see
// TrashFolder), so that it knows what it moved and where it stands.
//
// An object keeps the trashes and the items' folders it opened until it goes,
// so that a batch of items from one folder opens them once.
class RecycleBin {
public:
    RecycleBin();
    ~RecycleBin();
    RecycleBin(const RecycleBin&) = delete;
    RecycleBin& operator=(const RecycleBin&) = delete;

    // Moves the file or folder `path` to the trash, from which the user can
    // restore it. Asks nothing; a failure is told in an error box naming the
    // item and the reason, and leaves the item where it was. Never deletes.
    static bool sendToTrash(const QString& path);

    // Who refused an item. The item's own reasons touch that item only: a
    // name too long for the trash, an item gone or made immutable, a folder
    // that keeps it. The trash's own reasons refuse every item that comes
    // after: its folders cannot be written or are no folders, its disk is
    // full or read-only, no trash serves the item's file system.
    enum class Refusal { Item, Trash };

    // The same without the box: the reason of a failure goes to `error`, and
    // who refused it to `refusal`.
    static bool trash(const QString& path, QString* error, Refusal* refusal = nullptr);

    // The text of the error box for `path` refused with `reason`.
    static QString refusalText(const QString& path, const QString& reason);

    // Whether the system would take `path` into a trash at all: false where no
    // trash serves its file system (where the desktop keeps none: a system's
    // internal mount such as tmpfs, or a mount marked x-gvfs-notrash), where
    // its folder may not be changed, or where `path` is missing. A true answer
    // promises nothing for one file: a trash can still refuse a name.
    static bool canTrash(const QString& path);

    // An item this object moved to a trash.
    struct Placed {
        std::shared_ptr<TrashFolder> trash;
        QByteArray name; // in the trash's "files"
        // The open folder it came from, which this object keeps until it has
        // put items of a few other folders.
        int folder = -1;
    };

    // Moves the entry `path` (encoded) to the trash that serves its file
    // system: its record written first, then the entry renamed into the
    // trash, replacing nothing. 0, or the errno value: ENOENT when the entry
    // has gone; `reason` then tells it, and `refusal` who refused.
    int put(const QByteArray& path, Placed* placed, QString* reason, Refusal* refusal);

    // What stands now where the item was placed (links not followed). 0, or
    // the errno value (ENOENT: the trash was emptied of it).
    static int statOf(const Placed& placed, struct stat* st);

    // Moves what stands where the item was placed straight back to `path`,
    // never over anything that stands there, and removes its record. 0, or
    // the errno value that kept it in the trash.
    static int takeOut(const Placed& placed, const QByteArray& path);

private:
    struct Folder;
    // The open folder of `path`'s entry, and the trash that serves it; an
    // errno value when either cannot be had, the trash's own refusal told.
    Folder* folderOf(const QByteArray& folder, QString* reason, Refusal* refusal, int* error);
    std::shared_ptr<TrashFolder> trashFor(const QByteArray& realFolder, int folder, QString* reason,
                                          int* error);

    std::vector<std::unique_ptr<Folder>> folders_;
    std::vector<std::shared_ptr<TrashFolder>> trashes_;
    std::shared_ptr<TrashFolder> home_;
    int homeError_ = -1; // not opened yet
};
