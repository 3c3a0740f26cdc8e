// The flatten of a folder tree into its root.
//
// Files move only by rename within one file system, never over another file:
// a file that cannot be renamed into the root (a name already there, another
// file system, no permission) stays where it is, and so do the files of a
// folder that cannot be opened: the summary lists each with why. Nothing is
// deleted, and the emptied folders stay. Hidden folders and links to folders
// are never entered, nor the working folder's own log folder, whose logs are
// no files of the user's. The walk (FolderWalk) opens each folder from its
// parent and keeps two open, so files lie at any depth.
#include "Unit1.h"

#include "AppControl.h"
#include "DirectorySearch.h"
#include "FlattenRules.h"
#include "FolderHandle.h"
#include "FolderRules.h"
#include "FolderWalk.h"
#include "MessageDialog.h"
#include "PathText.h"
#include "RepaintPacer.h"
#include "tovu_DIR.h"
#include "tovu_Dialogs.h"
#include "tovu_FILE.h"

#include <QAction>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <cerrno>

namespace {

const QString AllNames = QStringLiteral("*.*");

// As often as a screen shows a change.
constexpr qint64 kStatusIntervalMs = 40;

} // namespace

void TForm1::DeSortivaneExecute(QObject*) {
    // The list and the button stay usable during the run's pumps: a second
    // flatten, or one inside a sort, would walk a tree that is being changed.
    if (FlattenRunning || SortRunning)
        return;
    FlattenRunning = true;
    const auto idle = qScopeGuard([this] {
        Gauge1->hide();
        FlattenRunning = false;
    });

    JvStatusBar1->setTag(0);
    Flag_Stop = false;
    // The count and the walk pump the events once a folder: a screen need not
    // draw the window that often.
    const RepaintPacer pacer(this);
    // The root is taken once: moving the page's list during the run must not
    // send the later files elsewhere.
    const QString root = JvDirectoryListBox2->directory();
    // Another pass works in the root, above it or below it: nothing is
    // counted, asked or moved.
    const FolderLock lock = FolderLock::take(root);
    if (lock.busy()) {
        MessageDialog::messageDlg(BusyFolderText(root), mtWarning, mbOK);
        return;
    }
    // Known by what it is rather than by its path: the same folder whatever
    // path the root or the working folder was given by.
    const std::optional<FolderId> logs =
        FolderHandle::idOf(LogFolderOf(JvDirectoryEdit1->directory()));
    int count = 0;
    CountTreeMatches(PathText::withTrailingSlash(root), AllNames, count, logs);
    // The window was closed during the count: the program is ending.
    if (AppControl::terminated())
        return;
    if (!AskOkCancel(FlattenQuestion(count, PathText::lastElement(root)), mtConfirmation))
        return;

    Gauge1->setMaxValue(count);
    Gauge1->setMinValue(0);
    Gauge1->setProgress(0);
    Gauge1->show();
    FlattenLeft left;
    ExtraireArborescence(root, AllNames, logs, left);
    Gauge1->setProgress(Gauge1->maxValue());
    // Closed during the walk: no box and no file manager for a program that
    // is ending.
    if (AppControl::terminated())
        return;
    if (left.count == 0)
        ShowInformation(FlattenSummary(JvStatusBar1->tag(), root), mtInformation);
    else
        ShowTypedMessage(FlattenSummary(JvStatusBar1->tag(), root, left), mtWarning);
    PageControl_Range->setCurrentIndex(0);
    PageControl_Fichiers->setCurrentIndex(0);
    JvFileListBox1->reread();
    mnu_EXPLORE->trigger();
}

bool TForm1::ExtraireArborescence(const QString& Root, const QString& Mask,
                                  const std::optional<FolderId>& PassedOver, FlattenLeft& Left) {
    Flag_Stop = false;
    AppControl::setCursor(crHourGlass);
    const auto cursor = qScopeGuard([] { AppControl::setCursor(crDefault); });
    const FolderHandle root = FolderHandle::open(Root);
    FolderWalk walk(root, PassedOver);
    while (walk.next()) {
        if (!walk.folder().isOpen())
            NoteFlattenLeft(Left, walk.path().isEmpty() ? Root : walk.path(), walk.error());
        if (!ExtraireDossier(walk, root, Mask, Left))
            return false;
    }
    return true;
}

bool TForm1::ExtraireDossier(FolderWalk& Walk, const FolderHandle& Root, const QString& Mask,
                             FlattenLeft& Left) {
    Flag_Stop = false;
    const FolderHandle& Folder = Walk.folder();
    // Only text for the status bar and the summary, however long it grows.
    const QString& folder = Walk.path();
    const QString prefix = folder.isEmpty() ? folder : folder + QLatin1Char('/');
    // The search hands over a finished list, so files can leave the folder
    // while it is gone through.
    // The status and the gauge follow at the pace of the screen: a text built
    // and a gauge redrawn for every file would cost more than its move. The
    // folder's last file is shown before the events are pumped.
    QElapsedTimer sinceShown;
    // A file's text tells the count before its own move.
    const QString* unshown = nullptr;
    int unshownCount = 0;
    int unshownMoved = 0;
    int moved = JvStatusBar1->tag();
    const auto show = [&](const QString& name, int count) {
        JvStatusBar1->setPanelText(0, FlattenStatusText(count, folder, name));
        Gauge1->addProgress(std::exchange(unshownMoved, 0));
        unshown = nullptr;
        sinceShown.start();
    };
    const QList<SearchEntry> entries = Folder.find(Mask, faAnyFile);
    for (const SearchEntry& entry : entries) {
        // Folders, "." and "..", links to folders and dangling links stay.
        // A folder that may be listed but not entered shows its files' names
        // and nothing more: they stay, and are told.
        const int attr = Folder.fileGetAttr(entry.name);
        if (attr == -1 && errno == EACCES && !HasAllFlags(entry.attr, faDirectory))
            NoteFlattenLeft(Left, prefix + entry.name, EACCES);
        if (attr == -1 || HasAllFlags(attr, faDirectory))
            continue;
        if (!sinceShown.isValid() || sinceShown.elapsed() >= kStatusIntervalMs) {
            show(entry.name, moved);
        } else {
            unshown = &entry.name;
            unshownCount = moved;
        }
        int error = 0;
        if (MoveFileTo(Folder, entry.name, Root, &error)) {
            JvStatusBar1->setTag(++moved);
            ++unshownMoved;
        } else if (error != ENOENT) {
            // One gone since the folder was listed has not stayed.
            NoteFlattenLeft(Left, prefix + entry.name, error);
        }
    }
    if (unshown)
        show(*unshown, unshownCount);
    Gauge1->addProgress(std::exchange(unshownMoved, 0));

    AppControl::processMessages();
    const bool carryOn = !Flag_Stop && !AppControl::terminated();
    if (carryOn)
        Walk.enter(SubFoldersToEnter(Folder.find(AllNames, faDirectory)));
    return carryOn;
}
