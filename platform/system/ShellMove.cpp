#include "ShellMove.h"

#include "FileCheck.h"
#include "FileSystem.h"
#include "FileTransfer.h"
#include "MessageDialog.h"
#include "ProgressReport.h"
#include "SeamGuard.h"
#include "SetAside.h"
#include "SourceHold.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int progressDelayMs = 1000;

// A box lists this many items at most.
constexpr int kListed = 20;

QString shown(const QByteArray& path) {
    return FileSystem::displayName(FileSystem::decode(path));
}

QString quoted(const QByteArray& path) {
    return QLatin1Char('"') + shown(path) + QLatin1Char('"');
}

QByteArray child(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray withoutTrailingSlash(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool isBelow(const QByteArray& path, const QByteArray& folder) {
    return path.startsWith(folder + '/');
}

// The names in `folder` without "." and ".."; 0 or an errno value.
int listFolder(const QByteArray& folder, QList<QByteArray>* names) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    ::closedir(dir);
    return error;
}

// Nothing stands under `path` any more.
bool isGone(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The path a failed rename is to be blamed on: the target's folder when it is
// missing or refuses entries, else the item itself.
QByteArray culprit(const QByteArray& from, const QByteArray& to, int error) {
    const QByteArray folder = FileSystem::parentOf(to);
    struct stat st {};
    if (error == ENOENT && ::lstat(from.constData(), &st) == 0)
        return folder;
    if ((error == EACCES || error == EPERM || error == EROFS) &&
        ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return folder;
    return from;
}

// The reason given for a file that another program wrote during the move.
QString changedText() {
    return QStringLiteral("un autre programme a modifié ce fichier, ou l'a ouvert pour "
                          "l'écrire, pendant le déplacement ; il reste en place");
}

SeamSlot<ShellMove::RemovalWatch>& removalWatch() {
    static SeamSlot<ShellMove::RemovalWatch> slot;
    return slot;
}

SeamSlot<ShellMove::RemovalWatch>& asideWatch() {
    static SeamSlot<ShellMove::RemovalWatch> slot;
    return slot;
}

void watch(SeamSlot<ShellMove::RemovalWatch>& slot, const QByteArray& path) {
    if (const auto watch = slot.get())
        (*watch)(path);
}

// The name of the item `path` in its folder.
QByteArray leafOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// True when a file that a move cut short set aside at `aside` has a whole
// copy at `copy`: the same bytes, size and last-write time.
bool wholeCopyAt(const QByteArray& aside, const QByteArray& copy) {
    SourceHold hold = SourceHold::take(aside);
    return hold.taken() == SourceHold::Taken::Held &&
           FileCheck::copyOf(FileSystem::decode(copy), hold.descriptor(), hold.state());
}

QString listed(const QStringList& lines) {
    QStringList out = lines.mid(0, kListed);
    if (lines.size() > kListed)
        out << QStringLiteral("... et %1 autres").arg(lines.size() - kListed);
    return out.join(QStringLiteral("\r\n"));
}

} // namespace

ShellMove::RemovalWatch ShellMove::setRemovalWatch(RemovalWatch watch) {
    return removalWatch().set(std::move(watch));
}

ShellMove::RemovalWatch ShellMove::setAsideWatch(RemovalWatch watch) {
    return asideWatch().set(std::move(watch));
}

void ShellMove::setProgressDelay(int ms) {
    progressDelayMs = ms;
}

int ShellMove::progressDelay() {
    return progressDelayMs;
}

bool ShellMove::move(const QString& source, const QString& target,
                     const std::function<bool()>& makeTargetFolder) {
    ShellMove move(source, target);
    if (move.renamedWhole(makeTargetFolder))
        return move.tick(move.source_) || move.fail(move.source_, ECANCELED);
    return move.run();
}

ShellMove::ShellMove(const QString& source, const QString& target)
    : source_(withoutTrailingSlash(FileSystem::encode(source))),
      target_(withoutTrailingSlash(FileSystem::encode(target))),
      sourceText_(FileSystem::displayName(source)), targetText_(FileSystem::displayName(target)) {
    clock_.start();
}

ShellMove::~ShellMove() {
    dropDate();
}

QString ShellMove::headline() const {
    return QStringLiteral("Impossible de déplacer \"%1\" vers \"%2\".")
        .arg(sourceText_, targetText_);
}

bool ShellMove::renamedWhole(const std::function<bool()>& makeTargetFolder) {
    // The system's rename without a stand-in refuses all that the looks of
    // run() would: a missing source, a taken name (EEXIST, a link whose target
    // is missing included), a folder into itself (EINVAL), another file
    // system (EXDEV). Whatever it refuses, run() looks and tells as before.
    int error = FileTransfer::renameNoReplaceOnly(source_, target_);
    if ((error == ENOENT || error == ENOTDIR) && makeTargetFolder) {
        struct stat st {};
        if (::lstat(source_.constData(), &st) == 0 && makeTargetFolder())
            error = FileTransfer::renameNoReplaceOnly(source_, target_);
    }
    if (error != 0)
        return false;
    steps_.append({Step::Renamed, target_, source_});
    return true;
}

bool ShellMove::run() {
    struct stat source {};
    if (::lstat(source_.constData(), &source) != 0)
        return fail(source_, errno);
    if (FileSystem::sameEntry(source_, target_))
        return failWith(QStringLiteral("La source et la destination sont le même élément."));
    if (S_ISDIR(source.st_mode)) {
        char* real = ::realpath(source_.constData(), nullptr);
        char* parent = ::realpath(FileSystem::parentOf(target_).constData(), nullptr);
        const bool inside =
            real && parent && (QByteArray(parent) == real || isBelow(QByteArray(parent), real));
        std::free(real);
        std::free(parent);
        if (inside)
            return failWith(QStringLiteral("La destination se trouve dans le dossier à déplacer."));
    }

    struct stat target {};
    if (::lstat(target_.constData(), &target) == 0)
        return clash(S_ISDIR(source.st_mode), S_ISDIR(target.st_mode));
    if (errno != ENOENT)
        return fail(target_, errno);

    if (!transfer(source_, target_))
        return false;
    if (kept_.contains(source_)) {
        // Something took the name between the look and the move.
        kept_.clear();
        if (::lstat(target_.constData(), &target) != 0)
            return fail(target_, errno);
        return clash(S_ISDIR(source.st_mode), S_ISDIR(target.st_mode));
    }
    return finish();
}

bool ShellMove::clash(bool sourceIsFolder, bool targetIsFolder) {
    if (!sourceIsFolder || !targetIsFolder)
        return failWith(
            QStringLiteral("\"%1\" existe déjà et ne sera pas remplacé.").arg(targetText_));
    const QString question =
        QStringLiteral("Le dossier \"%1\" existe déjà.\r\n\r\n"
                       "Voulez-vous y ajouter le contenu de \"%2\" ?\r\n\r\n"
                       "Aucun fichier déjà présent n'est remplacé : un fichier dont le nom "
                       "est déjà pris reste dans \"%2\".")
            .arg(targetText_, sourceText_);
    if (MessageDialog::messageDlg(question, mtConfirmation, mbYes | mbNo, mbYes) != mrYes)
        return false;
    clock_.restart();
    if (!merge(source_, target_))
        return false;
    return finish();
}

bool ShellMove::merge(const QByteArray& sourceFolder, const QByteArray& targetFolder) {
    // An undone merge gives both folders their times back as well.
    for (const QByteArray& folder : {sourceFolder, targetFolder}) {
        struct stat st {};
        if (::stat(folder.constData(), &st) == 0)
            steps_.append({Step::Touched, folder, {}, {st.st_atim, st.st_mtim}});
    }
    // Copies that a move cut short left half made in a folder it wrote to.
    FileTransfer::removeLeftovers(targetFolder);
    QList<QByteArray> names;
    if (const int error = listSource(sourceFolder, targetFolder, &names))
        return fail(sourceFolder, error);
    for (const QByteArray& name : names) {
        const QByteArray from = child(sourceFolder, name);
        const QByteArray to = child(targetFolder, name);
        struct stat source {};
        struct stat target {};
        if (::lstat(from.constData(), &source) != 0) {
            if (errno == ENOENT)
                continue;
            return fail(from, errno);
        }
        if (::lstat(to.constData(), &target) == 0) {
            if (S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode)) {
                if (!merge(from, to))
                    return false;
            } else if (!adopt(from, source, to)) {
                kept_.append(from);
            }
            continue;
        }
        if (errno != ENOENT)
            return fail(to, errno);
        if (!transfer(from, to))
            return false;
    }
    mergedFolders_.append(sourceFolder);
    return true;
}

bool ShellMove::adopt(const QByteArray& from, const struct stat& source, const QByteArray& to) {
    if (!S_ISREG(source.st_mode))
        return false;
    // The source is held and compared through its descriptor: it must still
    // be the file first looked at, and the copy's bytes are those of that
    // very file. One in use is no copy's.
    SourceHold hold = SourceHold::take(from);
    if (hold.taken() != SourceHold::Taken::Held || hold.state() != FileCheck::stateOf(source) ||
        !FileCheck::copyOf(FileSystem::decode(to), hold.descriptor(), hold.state()))
        return false;
    copied_.append({from, Copied::File, hold.state()});
    return true;
}

bool ShellMove::transfer(const QByteArray& from, const QByteArray& to) {
    const int error = FileTransfer::renameNoReplace(from, to);
    if (error == 0) {
        steps_.append({Step::Renamed, to, from});
        return tick(from) || fail(from, ECANCELED);
    }
    if (error == EEXIST) {
        kept_.append(from);
        return true;
    }
    if (error != EXDEV)
        return fail(culprit(from, to, error), error);
    qint64 bytes = 0;
    if (!checkRemovable(from, &bytes))
        return false;
    bytesTotal_ += bytes;
    return copyTree(from, to);
}

bool ShellMove::checkRemovable(const QByteArray& from, qint64* bytes) {
    // The source is removed once it has been copied: find out now whether
    // that is allowed, before anything is copied.
    const QByteArray parent = FileSystem::parentOf(from);
    if (::faccessat(AT_FDCWD, parent.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail(parent, errno);
    QList<QByteArray> pending{from};
    while (!pending.isEmpty()) {
        const QByteArray path = pending.takeLast();
        if (!tick(from))
            return fail(from, ECANCELED);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return fail(path, errno);
        if (S_ISREG(st.st_mode))
            *bytes += st.st_size;
        if (!S_ISDIR(st.st_mode))
            continue;
        if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
            return fail(path, errno);
        QList<QByteArray> names;
        if (const int error = listFolder(path, &names))
            return fail(path, error);
        for (const QByteArray& name : names)
            pending.append(child(path, name));
    }
    return true;
}

bool ShellMove::copyTree(const QByteArray& from, const QByteArray& to) {
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return fail(from, errno);
    if (!tick(from))
        return fail(from, ECANCELED);

    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0)
            return fail(to, errno);
        steps_.append({Step::MadeFolder, to});
        QList<QByteArray> names;
        if (const int error = listSource(from, to, &names))
            return fail(from, error);
        for (const QByteArray& name : names) {
            if (!copyTree(child(from, name), child(to, name)))
                return false;
        }
        // Permissions and times last: a read-only folder must first take its
        // contents, and each entry made inside changes the folder's time.
        struct stat made {};
        if (::lstat(to.constData(), &made) != 0)
            return fail(to, errno);
        if (::chmod(to.constData(), FileTransfer::copyMode(st, made)) != 0)
            return fail(to, errno);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, to.constData(), times, 0) != 0)
            return fail(to, errno);
    } else if (S_ISREG(st.st_mode)) {
        // Held from before its bytes are read until the copy stands: a file
        // that another program is writing is not copied, and one that a writer
        // asks for meanwhile gives way. It is let go before any box: a writer
        // would wait on it while the box waits for its answer.
        const qint64 base = bytesDone_;
        int error = 0;
        FileCheck::State held;
        FileCheck::State made;
        {
            SourceHold hold = SourceHold::take(from);
            error =
                hold.taken() == SourceHold::Taken::InUse ? FileSystem::SourceInUse : hold.error();
            if (hold.taken() == SourceHold::Taken::Held) {
                error = FileTransfer::copyFileNoReplace(
                    hold, to,
                    [this, base, &from](qint64 n) {
                        bytesDone_ = base + n;
                        return tick(from);
                    },
                    &made);
            }
            held = hold.state();
        }
        if (error == ECANCELED && cancelled_)
            return fail(from, error);
        if (error != 0)
            return failWith(QStringLiteral("Copie de %1 vers %2 : %3")
                                .arg(quoted(from), quoted(to), FileSystem::reason(error)));
        steps_.append({Step::MadeEntry, to, from, {}, made});
        bytesDone_ = base + st.st_size;
        copied_.append({from, Copied::File, held});
        return true;
    } else {
        if (S_ISLNK(st.st_mode)) {
            QByteArray link;
            if (const int error = FileSystem::readLink(from, &link))
                return fail(from, error);
            if (::symlink(link.constData(), to.constData()) != 0)
                return fail(to, errno);
        } else {
            // Named pipes, sockets and device nodes are made anew.
            if (::mknod(to.constData(), st.st_mode & (S_IFMT | 07777), st.st_rdev) != 0)
                return fail(to, errno);
        }
        struct stat made {};
        if (::lstat(to.constData(), &made) != 0)
            return fail(to, errno);
        steps_.append({Step::MadeEntry, to, from, {}, FileCheck::stateOf(made)});
        if (!S_ISLNK(st.st_mode) && ::chmod(to.constData(), FileTransfer::copyMode(st, made)) != 0)
            return fail(to, errno);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(to, errno);
    }
    copied_.append(
        {from, S_ISDIR(st.st_mode) ? Copied::Folder : Copied::Other, FileCheck::stateOf(st)});
    return true;
}

bool ShellMove::finish() {
    if (!copied_.isEmpty()) {
        // Everything copied must be on disk before the source goes.
        const QByteArray folder = FileSystem::parentOf(target_);
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return fail(folder, errno);
        const int synced = ::syncfs(fd);
        const int error = errno;
        ::close(fd);
        if (synced != 0)
            return fail(target_, error);
    }
    removeCopiedSources();
    for (const QByteArray& folder : std::as_const(mergedFolders_)) {
        if (::rmdir(folder.constData()) == 0 || errno == ENOENT)
            continue;
        const int error = errno;
        if (!holdsListedItem(folder))
            leftOver(folder, FileSystem::reason(error));
    }
    progress_.reset();

    if (!kept_.isEmpty()) {
        QStringList names;
        for (const QByteArray& path : std::as_const(kept_))
            names << shown(path);
        MessageDialog::messageDlg(
            QStringLiteral("Le contenu de \"%1\" a été ajouté à \"%2\", sauf ces éléments, dont "
                           "le nom y est déjà pris : ils n'ont pas été remplacés et restent dans "
                           "\"%1\" :\r\n\r\n%3")
                .arg(sourceText_, targetText_, listed(names)),
            mtWarning, mbOK);
    }
    if (!leftOver_.isEmpty()) {
        MessageDialog::messageDlg(
            QStringLiteral("\"%1\" a été copié dans \"%2\", mais ces éléments n'ont pas pu être "
                           "retirés de la source :\r\n\r\n%3")
                .arg(sourceText_, targetText_, listed(leftOver_)),
            mtError, mbOK);
    }
    struct stat st {};
    const bool sourceGone = ::lstat(source_.constData(), &st) != 0 && errno == ENOENT;
    return kept_.isEmpty() && leftOver_.isEmpty() && sourceGone;
}

void ShellMove::removeCopiedSources() {
    // Folders come after their contents in this list. An item is removed only
    // when it is still the one that was copied; a folder only when empty.
    for (const Copied& item : std::as_const(copied_)) {
        if (item.kind != Copied::Folder) {
            removeCopiedSource(item);
            continue;
        }
        dropAsideHolder();
        struct stat st {};
        if (::lstat(item.path.constData(), &st) != 0) {
            if (errno != ENOENT)
                leftOver(item.path, FileSystem::reason(errno));
            continue;
        }
        holdDate(FileSystem::parentOf(item.path));
        const int error = ::rmdir(item.path.constData()) == 0 ? 0 : errno;
        restoreDate();
        if (error != 0 && !holdsListedItem(item.path))
            leftOver(item.path, FileSystem::reason(error));
    }
    dropAsideHolder();
    dropDate();
}

void ShellMove::removeCopiedSource(const Copied& item) {
    FileCheck::Look look = FileCheck::entryLook(item.path, item.state);
    // A file is held again until it is removed: one that a writer has opened
    // since its copy is in use.
    SourceHold hold;
    if (look == FileCheck::Look::Same && item.kind == Copied::File) {
        hold = SourceHold::take(item.path);
        switch (hold.taken()) {
        case SourceHold::Taken::Held:
            look = hold.look(item.path, item.state);
            break;
        case SourceHold::Taken::InUse:
            leftOver(item.path, FileSystem::reason(FileSystem::SourceInUse));
            return;
        case SourceHold::Taken::Gone:
            look = FileCheck::Look::Gone;
            break;
        case SourceHold::Taken::Failed:
            leftOver(item.path, FileSystem::reason(hold.error()));
            return;
        }
    }
    switch (look) {
    case FileCheck::Look::Gone:
        // Its copy stays: it may be the only one left.
        break;
    case FileCheck::Look::Changed:
        leftOver(item.path, changedText());
        break;
    case FileCheck::Look::Same:
        removeAside(item, item.kind == Copied::File ? &hold : nullptr);
        break;
    }
}

void ShellMove::removeAside(const Copied& item, SourceHold* hold) {
    // An unlinked file keeps its bytes only while it is open: a writer that
    // came after the look, and waits on the lease, would write into a file
    // that no longer has a name once let go; and a name removed after a look
    // removes whatever another program saved under it since. So the item is
    // first set aside where no other program can reach it, looked at there,
    // and only then removed; one that is not the item copied, or a file that
    // a writer waits for, goes back under its name before the writer is let
    // go. One that cannot be set aside stays, beside its copy.
    watch(removalWatch(), item.path);
    const QByteArray folder = FileSystem::parentOf(item.path);
    if (folder != asideFolder_)
        dropAsideHolder();
    holdDate(folder);
    SetAside aside;
    int error = aside.take(AT_FDCWD, item.path, asideHolder_);
    if (error != 0 && !asideHolder_.isEmpty()) {
        asideHolder_.clear();
        error = aside.take(AT_FDCWD, item.path);
    }
    restoreDate();
    if (error == 0) {
        // The next files of this folder go into the same hidden folder.
        asideFolder_ = folder;
        asideHolder_ = aside.holder();
    }
    if (error != 0) {
        // Gone meanwhile, its copy stays: it may be the only one left.
        if (error != ENOENT)
            leftOver(item.path, FileSystem::reason(error));
        return;
    }
    watch(asideWatch(), aside.path());
    struct stat st {};
    const bool theCopiedItem = aside.look(&st) == 0 && quint64(st.st_dev) == item.state.device &&
                               quint64(st.st_ino) == item.state.inode;
    const bool unchanged =
        theCopiedItem && (!hold || ((hold->leaseSeesEveryWriter() || hold->bytesAsHeld()) &&
                                    !hold->writerWaiting()));
    int removed = 0;
    if (unchanged) {
        removed = aside.remove();
        restoreDate();
        if (removed == 0)
            return;
    }
    const QString reason = unchanged ? FileSystem::reason(removed) : changedText();
    const bool back = aside.putBack() == 0;
    aside.dropFolder();
    restoreDate();
    // Its hidden folder went with it, or holds it still.
    asideHolder_.clear();
    // Where another file took its name meanwhile, it stays under the name it
    // was set aside with, which the box gives.
    leftOver(back ? item.path : aside.path(), reason);
}

int ShellMove::listSource(const QByteArray& sourceFolder, const QByteArray& targetFolder,
                          QList<QByteArray>* names) {
    if (const int error = listFolder(sourceFolder, names))
        return error;
    if (std::none_of(names->cbegin(), names->cend(), SetAside::isFolderName))
        return 0;
    // Files that a move cut short left set aside: one whose whole copy stands
    // at the target was that move's to remove; any other goes back under its
    // name, and moves as the others do.
    holdDate(sourceFolder);
    for (SetAside& aside : SetAside::foundIn(sourceFolder)) {
        if (wholeCopyAt(aside.path(), child(targetFolder, leafOf(aside.original()))) &&
            aside.remove() == 0) {
            aside.dropFolder();
            continue;
        }
        if (const int error = aside.putBack())
            leftOver(aside.path(), FileSystem::reason(error));
    }
    restoreDate();
    names->clear();
    if (const int error = listFolder(sourceFolder, names))
        return error;
    // A file that could not go back stays where it was set aside, and is listed.
    names->removeIf([](const QByteArray& name) { return SetAside::isFolderName(name); });
    return 0;
}

void ShellMove::dropAsideHolder() {
    if (asideHolder_.isEmpty())
        return;
    // Once every file of the folder has gone from it, or gone back: a file
    // removed while held on a FUSE file system leaves it only when let go.
    holdDate(asideFolder_);
    ::rmdir(asideHolder_.constData());
    restoreDate();
    asideHolder_.clear();
    asideFolder_.clear();
}

void ShellMove::holdDate(const QByteArray& folder) {
    if (datedFolder_ >= 0 && folder == datedPath_)
        return;
    dropDate();
    // Only the folders of the move: a folder it leaves in place keeps its
    // date, so that a folder sort that runs again sends it where it went.
    if (folder != source_ && !isBelow(folder, source_))
        return;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0)
        return;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    datedFolder_ = fd;
    datedPath_ = folder;
    datedTime_ = st.st_mtim;
}

void ShellMove::restoreDate() {
    if (datedFolder_ < 0)
        return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, datedTime_};
    ::futimens(datedFolder_, times);
}

void ShellMove::dropDate() {
    if (datedFolder_ >= 0)
        ::close(datedFolder_);
    datedFolder_ = -1;
    datedPath_.clear();
}

void ShellMove::leftOver(const QByteArray& path, const QString& reason) {
    leftOver_ << QStringLiteral("%1 : %2").arg(quoted(path), reason);
    leftOverPaths_ << path;
}

bool ShellMove::holdsListedItem(const QByteArray& folder) const {
    const auto below = [&folder](const QByteArray& path) {
        return isBelow(path, folder);
    };
    return std::any_of(kept_.cbegin(), kept_.cend(), below) ||
           std::any_of(leftOverPaths_.cbegin(), leftOverPaths_.cend(), below);
}

bool ShellMove::rollBack() {
    bool complete = true;
    for (const Step& step : std::as_const(steps_)) {
        if (step.kind == Step::MadeFolder)
            ::chmod(step.path.constData(), 0700);
    }
    for (auto it = steps_.crbegin(); it != steps_.crend(); ++it) {
        switch (it->kind) {
        case Step::Renamed:
            complete = FileTransfer::renameNoReplace(it->path, it->from) == 0 && complete;
            break;
        case Step::MadeFolder:
            complete = ::rmdir(it->path.constData()) == 0 && complete;
            break;
        case Step::MadeEntry:
            // A copy whose source has gone since may be the only one left.
            // The name goes only while it stands for the entry made.
            if (!it->from.isEmpty() && isGone(it->from))
                complete = false;
            else
                complete =
                    SetAside::removeIfSame(AT_FDCWD, it->path, it->made.device, it->made.inode) &&
                    complete;
            break;
        case Step::Touched:
            ::utimensat(AT_FDCWD, it->path.constData(), it->times, 0);
            break;
        }
    }
    steps_.clear();
    copied_.clear();
    mergedFolders_.clear();
    kept_.clear();
    return complete;
}

bool ShellMove::fail(const QByteArray& path, int error) {
    if (error == ECANCELED && cancelled_) {
        rollBack();
        progress_.reset();
        return false;
    }
    return failWith(QStringLiteral("%1 : %2").arg(quoted(path), FileSystem::reason(error)));
}

bool ShellMove::failWith(const QString& detail) {
    const bool undone = rollBack();
    progress_.reset();
    const QString outcome =
        undone ? QStringLiteral("Rien n'a été déplacé.")
               : QStringLiteral("Le déplacement n'a pas pu être entièrement défait : "
                                "vérifiez \"%1\" et \"%2\".")
                     .arg(sourceText_, targetText_);
    MessageDialog::messageDlg(headline() + QStringLiteral("\r\n\r\n") + detail +
                                  QStringLiteral("\r\n\r\n") + outcome,
                              mtError, mbOK);
    return false;
}

bool ShellMove::tick(const QByteArray& current) {
    if (!progress_) {
        if (clock_.elapsed() < progressDelayMs)
            return true;
        progress_ = ProgressReport::open(QStringLiteral("Déplacement"), QStringLiteral("Annuler"));
    }
    progress_->show(QStringLiteral("Déplacement de \"%1\"\nvers \"%2\"\n\n%3")
                        .arg(sourceText_, targetText_, shown(current)),
                    bytesTotal_ > 0 ? int(bytesDone_ * 1000 / bytesTotal_) : 0);
    QCoreApplication::processEvents();
    if (progress_->cancelled()) {
        cancelled_ = true;
        return false;
    }
    return true;
}
