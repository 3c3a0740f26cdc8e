#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <optional>

// The desktop's trash (the freedesktop Trash, as file managers show it).
class RecycleBin {
public:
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
    // trash serves its file system (a system's internal mount such as tmpfs),
    // where its folder may not be changed, or where `path` is missing. A true
    // answer promises nothing for one file: a trash can still refuse a name.
    static bool canTrash(const QString& path);

    // Whether `path` (as the system names a file, links resolved) stands in a
    // trash's "files" folder: the home trash's, or a disk's ".Trash-UID" or
    // ".Trash/UID". Read from the path alone.
    static bool isTrashedPath(const QByteArray& path);

    // Where the trash put the item it took last from `original` (encoded), no
    // earlier than `since` (the system's coarse clock): the newest record of
    // the trashes that serve `original`'s disk, the home trash included, that
    // names `original`. Nothing when no such item stands in them.
    static std::optional<QByteArray> lastTrashedFrom(const QByteArray& original,
                                                     const struct timespec& since);

    // Puts the item `trashed` (in a trash's "files" folder) back at
    // `original`, never over anything that stands there now, and removes its
    // record from the trash. 0, or the errno value that kept it in the trash.
    static int putBack(const QByteArray& trashed, const QByteArray& original);
};
