#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

struct stat;

// A file set aside in its own folder before the program removes it or lets a
// name of it go: moved, under its own name, into a new hidden folder made
// beside it, whose name no other program can know. Nothing another program
// does under the file's name reaches it there, so the file can be looked at
// and then removed, or put back, knowing which file it is; no name of a
// user's is ever removed on the strength of an earlier look.
//
// Where the file system refuses a rename that never replaces (a FUSE view,
// some network file systems), the file goes into its new folder by a plain
// rename: that folder was made a moment before, empty, under a random name,
// so there is nothing there to replace. A process killed meanwhile leaves the
// file whole in its hidden folder (".sortivane-aside-", twelve random letters
// or digits, "-" and a check, see isFolderName), which foundIn() finds again.
//
// The paths are encoded bytes (FileSystem::encode); each call returns 0 or an
// errno value, or FileSystem::NoRandomName where no random name could be
// drawn.
class SetAside {
public:
    SetAside() = default;

    // Sets the file `name` of the open folder `folder` (AT_FDCWD: `name` is a
    // path) aside: into a new hidden folder, or into `holder`, the hidden
    // folder of an earlier file of the same folder, which one folder's files
    // may share (their names differ). Nothing is changed on failure.
    int take(int folder, const QByteArray& name, const QByteArray& holder = {});

    // The files that processes cut short left set aside in `folder`, each to
    // be removed or put back. Hidden folders of this program's found empty
    // go at once (a rmdir, which removes nothing else).
    static QList<SetAside> foundIn(const QByteArray& folder);

    bool isTaken() const { return !path_.isEmpty(); }
    // Where the file stands now, and the name it had, both as `take` was
    // given them.
    const QByteArray& path() const { return path_; }
    const QByteArray& original() const { return original_; }

    // What stands where the file was set aside (the entry itself, a link not
    // followed).
    int look(struct stat* st) const;

    // Removes the file set aside; its hidden folder stays for dropFolder(),
    // which removes it once empty (a FUSE file system keeps a file removed
    // while open there until it is closed).
    int remove();
    void dropFolder();
    const QByteArray& holder() const { return holder_; }

    // Puts the file back under its name, never replacing what stands there
    // now, and removes its hidden folder. Where that cannot be done, the file
    // stays where path() says.
    int putBack();

    // Removes the entry `name` of the open folder `folder` (AT_FDCWD: a path)
    // only when, set aside, it is found to be the file of `device` and
    // `inode`; anything else stands back under the name. True when removed.
    static bool removeIfSame(int folder, const QByteArray& name, quint64 device, quint64 inode);

    // True for the name of a hidden folder of a file set aside: the shape
    // with a check that matches, which a user's file never has by chance.
    static bool isFolderName(const QByteArray& name);

    // Called where the file system refuses the no-replace flag, with the name
    // a file is taken from, between the steps of setting it aside, for tests
    // that break in there. Returns the previous watch; an empty one watches
    // nothing.
    using StepWatch = std::function<void(const QByteArray& from)>;
    static StepWatch setStepWatch(StepWatch watch);

private:
    void clear();

    int folder_ = -1;
    QByteArray original_; // the name the file had
    QByteArray holder_;   // its hidden folder
    QByteArray path_;     // where it stands: in its hidden folder, under its own name
};
