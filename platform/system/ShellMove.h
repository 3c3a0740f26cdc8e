#pragma once

#include "FileCheck.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <sys/types.h>

class ProgressReport;
class SourceHold;

// Moves a file or folder the way a file manager does, with its own windows: a
// question when a folder of that name already stands at the target, an error
// box for what goes wrong, and a progress window when the move takes a while.
//
// Nothing that stood at the target before is replaced. Within one file system
// the move is a rename. Across file systems the tree is copied first (contents,
// folders, permissions, last-write times) and the source is removed only once
// every item has been copied and written out; a failure or a cancel removes
// what the move had made and leaves the source whole. A file that another
// program is writing is not moved (see SourceHold): found in use before its
// copy, the move fails; found in use or changed when its turn to be removed
// comes, it stays in the source. A copy whose source has gone meanwhile is
// never removed: it may be the only one left. An item is removed only once set
// aside in a hidden folder that the move makes in the item's folder (see
// SetAside; a folder's items share one) and found there as it was copied, with
// no writer waiting on it: a writer let go after an unlink would write into a
// file without a name, and a name removed after a look would take a file saved
// under it since. Otherwise it goes back under its name, and stays; one that
// cannot be set aside stays too, beside its copy. The folders that items leave
// keep their last-write time. A process killed in that instant leaves the file
// whole in its hidden folder, beside its copy: the next move of that folder
// finds it, removes it when its whole copy stands at the target, and otherwise
// puts it back under its name.
class ShellMove {
public:
    // Moves `source` so that it stands at `target` (the full path of the item
    // after the move). True when the whole source now stands at `target`.
    // `makeTargetFolder`, when given, is asked once to make the target's folder
    // again when the move finds it missing; true when it stands again.
    static bool move(const QString& source, const QString& target,
                     const std::function<bool()>& makeTargetFolder = {});

    // Called with each copied source file once it is found as it was copied,
    // just before it is removed, for tests that break in at that moment. Returns the previous
    // watch; an empty one watches nothing.
    using RemovalWatch = std::function<void(const QByteArray& path)>;
    static RemovalWatch setRemovalWatch(RemovalWatch watch);

    // Called with where a copied source file stands once it is set aside,
    // before it is looked at there, for tests that break in at that moment.
    // Returns the previous watch; an empty one watches nothing.
    static RemovalWatch setAsideWatch(RemovalWatch watch);

    // How long a move runs before its progress window shows, in milliseconds.
    static void setProgressDelay(int ms);
    static int progressDelay();

    ~ShellMove();
    ShellMove(const ShellMove&) = delete;
    ShellMove& operator=(const ShellMove&) = delete;

private:
    // What the move has done, in order, so that a failure can undo it.
    struct Step {
        enum Kind { Renamed, MadeFolder, MadeEntry, Touched } kind;
        QByteArray path;      // what was made, where a renamed item now stands, or a folder
                              // that existed and is about to change
        QByteArray from = {}; // where a renamed item stood, or what was copied
        struct timespec times[2] = {}; // a touched folder's times before the change
        FileCheck::State made = {};    // what a made entry is, as made
    };
    // A source item that has been copied and is removed at the end, provided
    // it is still the item that was copied.
    struct Copied {
        QByteArray path;
        enum Kind { Folder, File, Other } kind = Other;
        FileCheck::State state; // as copied: a file's as it was held
    };

    ShellMove(const QString& source, const QString& target);

    // The move when the target's name is free on the same file system: one
    // rename. False when it was not made; nothing is told then.
    bool renamedWhole(const std::function<bool()>& makeTargetFolder);
    bool run();
    bool clash(bool sourceIsFolder, bool targetIsFolder);
    bool merge(const QByteArray& sourceFolder, const QByteArray& targetFolder);
    // A file of a merge whose name is taken by a whole copy of it, which a
    // move cut short made: the move takes that copy for its own work, and the
    // source goes at the end like any copied item.
    bool adopt(const QByteArray& from, const struct stat& source, const QByteArray& to);
    bool transfer(const QByteArray& from, const QByteArray& to);
    bool checkRemovable(const QByteArray& from, qint64* bytes);
    bool copyTree(const QByteArray& from, const QByteArray& to);
    bool finish();
    void removeCopiedSources();
    void removeCopiedSource(const Copied& item);
    // Removes a copied item once set aside and found there as it was copied;
    // `hold` holds it when it is a file.
    void removeAside(const Copied& item, SourceHold* hold);
    // The names in a source folder, once the files that a move cut short set
    // aside there are dealt with (see SetAside): 0 or an errno value.
    int listSource(const QByteArray& sourceFolder, const QByteArray& targetFolder,
                   QList<QByteArray>* names);
    // The folder of the move that items leave is held open with its
    // last-write time as it was, which is set back after each change: a move
    // cut short does not change the date that a folder sort goes by.
    // Removes the hidden folder that the files of one folder were set aside
    // in, once they have all gone.
    void dropAsideHolder();
    void holdDate(const QByteArray& folder);
    void restoreDate();
    void dropDate();
    void leftOver(const QByteArray& path, const QString& reason);
    // A folder that keeps a listed item needs no line of its own.
    bool holdsListedItem(const QByteArray& folder) const;
    bool rollBack();

    bool fail(const QByteArray& path, int error);
    bool failWith(const QString& detail);
    bool tick(const QByteArray& current);
    QString headline() const;

    QByteArray source_;
    QByteArray target_;
    QString sourceText_;
    QString targetText_;

    QList<Step> steps_;
    QList<Copied> copied_;
    QList<QByteArray> mergedFolders_;
    QList<QByteArray> kept_; // items of a merge left in the source: their name was taken
    QStringList leftOver_;   // copied items that could not be removed, with the reason
    QList<QByteArray> leftOverPaths_;
    bool cancelled_ = false;

    QElapsedTimer clock_;
    std::unique_ptr<ProgressReport> progress_;
    qint64 bytesTotal_ = 0;
    qint64 bytesDone_ = 0;

    QByteArray asideFolder_; // the folder whose files go through asideHolder_
    QByteArray asideHolder_;
    int datedFolder_ = -1;
    QByteArray datedPath_;
    struct timespec datedTime_ = {};
};
