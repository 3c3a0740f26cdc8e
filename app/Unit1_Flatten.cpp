// The flatten of a folder tree into its root.
//
// Files move only by rename within one file system, never over another file:
// a file that cannot be renamed into the root (a name already there, another
// file system, no permission) stays where it is. Nothing is deleted, and the
// emptied folders stay. Hidden folders and links to folders are never entered,
// nor the working folder's own log folder, whose logs are no files of the
// user's. Each folder is opened from its parent, so files lie at any depth.
#include "Unit1.h"

#include "AppControl.h"
#include "DirectorySearch.h"
#include "FlattenRules.h"
#include "FolderHandle.h"
#include "FolderRules.h"
#include "MessageDialog.h"
#include "PathText.h"
#include "RepaintPacer.h"
#include "tovu_DIR.h"
#include "tovu_Dialogs.h"
#include "tovu_FILE.h"

#include <QAction>
#include <QElapsedTimer>
#include <QScopeGuard>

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
    ExtraireArborescence(root, AllNames, logs);
    Gauge1->setProgress(Gauge1->maxValue());
    // Closed during the walk: no box and no file manager for a program that
    // is ending.
    if (AppControl::terminated())
        return;
    ShowInformation(FlattenSummary(JvStatusBar1->tag(), root), mtInformation);
    PageControl_Range->setCurrentIndex(0);
    PageControl_Fichiers->setCurrentIndex(0);
    JvFileListBox1->reread();
    mnu_EXPLORE->trigger();
}

bool TForm1::ExtraireArborescence(const QString& Root, const QString& Mask,
                                  const std::optional<FolderId>& PassedOver) {
    Flag_Stop = false;
    AppControl::setCursor(crHourGlass);
    const auto cursor = qScopeGuard([] { AppControl::setCursor(crDefault); });
    const FolderHandle root = FolderHandle::open(Root);
    const FlattenWalk walk{root, PathText::withTrailingSlash(Root), Mask, PassedOver};
    QString path = walk.rootPath;
    return ExtraireDossier(path, root, walk);
}

bool TForm1::ExtraireDossier(QString& Path, const FolderHandle& Folder, const FlattenWalk& Walk) {
    const qsizetype length = Path.size();
    Flag_Stop = false;

    const QString folder = PathText::withoutTrailingSlash(Path.mid(Walk.rootPath.size()));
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
    const QList<SearchEntry> entries = Folder.find(Walk.mask, faAnyFile);
    for (const SearchEntry& entry : entries) {
        // Folders, "." and "..", links to folders and dangling links stay.
        if (!IsFile(Folder, entry.name))
            continue;
        if (!sinceShown.isValid() || sinceShown.elapsed() >= kStatusIntervalMs) {
            show(entry.name, moved);
        } else {
            unshown = &entry.name;
            unshownCount = moved;
        }
        if (MoveFileTo(Folder, entry.name, Walk.root)) {
            JvStatusBar1->setTag(++moved);
            ++unshownMoved;
        }
    }
    if (unshown)
        show(*unshown, unshownCount);
    Gauge1->addProgress(std::exchange(unshownMoved, 0));

    AppControl::processMessages();
    bool carryOn = !Flag_Stop && !AppControl::terminated();

    for (const SearchEntry& entry : Folder.find(AllNames, faDirectory)) {
        if (!carryOn)
            break;
        const std::optional<FolderHandle> sub = OpenSubFolder(Folder, entry, Walk.passedOver);
        if (!sub)
            continue;
        Path += entry.name + QLatin1Char('/');
        carryOn = ExtraireDossier(Path, *sub, Walk);
        Path.truncate(length);
    }
    return carryOn;
}
