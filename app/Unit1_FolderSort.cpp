// The folder sort: each sub-folder of the working folder moved whole into its
// letter or date folder.
//
// A sub-folder is moved with the program's own windows (ShellMove): within one
// file system by a rename; across file systems it is copied whole and written
// out before its source is removed. A clash the user declines and a failed
// move leave it where it was. A link to a folder is moved as the link itself.
#include "Unit1.h"

#include "AppControl.h"
#include "Exception.h"
#include "FolderHandle.h"
#include "FolderLogBatch.h"
#include "FolderRules.h"
#include "MessageDialog.h"
#include "PassPace.h"
#include "PathText.h"
#include "RepaintPacer.h"
#include "ShellOpen.h"
#include "SortLogs.h"
#include "TargetFolders.h"
#include "tovu_DIR.h"
#include "tovu_Dialogs.h"
#include "tovu_FILE.h"

#include <QAction>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace {

// A summary that cannot be made or shown is told, and the run goes on.
void summaryStep(const QString& FailedText, const std::function<void()>& Step) {
    try {
        Step();
    } catch (const Exception& e) {
        MessageDialog::showMessage(FailedText + e.message());
    }
}

} // namespace

SortPassOutcome TForm1::RangerDossiers() {
    QStringList List_Ignore;
    QStringList List_Range;
    int ignored = 0;
    SortPassOutcome outcome;

    beginSortPass();
    const auto cleanUp = qScopeGuard([this] { endSortPass(); });

    JvStatusBar1->setPanelText(0, WaitText);
    AppControl::processMessages();

    // The walk follows the working folder as it is now, and keeps its rows
    // and root: a folder chosen or a list rebuilt during a pump is for the
    // next run, and no sub-folder goes into another folder's date folders.
    const QString root = JvDirectoryEdit1->directory();
    // Held since the question unless the folder changed during the pump.
    bool locked = false;
    if (!holdSortLock(root, locked)) {
        MessageDialog::messageDlg(BusyFolderText(root), mtWarning, mbOK);
        return outcome;
    }
    const auto unlock = qScopeGuard([&] { dropSortLock(locked); });
    JvDirectoryListBox1->setDirectory(root);
    JvDirectoryListBox1->reread();
    const QStringList rows = JvDirectoryListBox1->items().mid(JvDirectoryListBox1->itemIndex() + 1);
    const int rowCount = int(rows.size());
    // Known by what it is, as the flatten knows it.
    const std::optional<FolderId> logs = FolderHandle::idOf(LogFolderOf(root));

    Gauge1->setMinValue(0);
    Gauge1->setMaxValue(rowCount);
    Gauge1->raise();
    Gauge1->show();

    // A screen need not draw the window faster than it refreshes.
    const RepaintPacer pacer(this);
    FolderLogBatch logged(root);
    int row = rowCount - 1;
    bool counting = false;
    // The gauge and the counts follow the walk at the pace of the screen, and
    // the events are pumped at that pace; whatever stops the walk shows them
    // first, for the row it reached, with the log entries of the moves made.
    const auto show = [&] {
        if (rowCount == 0)
            return;
        Gauge1->setProgress(rowCount - std::max(row, 0));
        if (counting)
            JvStatusBar1->setPanelText(0, FolderRunningCountText(outcome.moved, ignored));
    };
    const auto finish = [&] {
        logged.write();
        show();
    };
    PassPace pace;
    const auto shown = [&] {
        show();
        pace.looked();
    };
    // One removed since is made again by the move that finds it missing.
    TargetFolders targets;
    for (; row >= 0; --row) {
        if (pace.due())
            shown();

        const QString& path = rows[row];
        const QString name = PathText::lastElement(path);
        // The program's own log folder is passed over as its own files are by
        // the file sort: its later entries must land beside the earlier ones.
        if (IsIgnoredFolderName(name)) {
            List_Ignore.append(name);
            ++ignored;
            continue;
        }
        // What it is and its date, from one look.
        const EntryLook look = FolderHandle::lookAt(path);
        if (logs && look.folder == logs) {
            List_Ignore.append(name);
            ++ignored;
            continue;
        }
        const QDate date = FileDateOf(look.lastWriteSeconds);
        const SortTarget target = TargetOf(Criteria(), name, date);
        if (target.kind == SortTarget::Undated)
            continue;
        if (target.kind == SortTarget::NoTarget) {
            finish();
            ShowTypedMessage(NoTargetWarning, mtWarning);
            return outcome;
        }

        const QString targetFolder = TargetFolderOf(root, target.subPath);
        const bool made = targets.make(targetFolder);
        const auto makeAgain = [&] {
            return targets.makeAgain(targetFolder);
        };
        const bool moved = MoveFileViaShell(path, targetFolder + QLatin1Char('/') + name,
                                            made ? std::function<bool()>(makeAgain) : nullptr);
        if (moved) {
            ++outcome.moved;
            List_Range.append(name);
        }
        if (chk_MOUCHARD->isChecked())
            logged.add(name, targetFolder, pace.today());

        counting = true;
        // A stop asked for while a batch was written is seen before the next
        // folder moves.
        if (logged.writeWhenDue() || pace.due()) {
            shown();
            AppControl::processMessages();
        }
        if (Flag_Stop) {
            finish();
            MessageDialog::messageDlg(StopText, mtInformation, mbOK);
            JvStatusBar1->setPanelText(0, RemainingText(row));
            return outcome;
        }
    }
    outcome.reachedEnd = true;
    finish();

    if (!chk_AUTO->isChecked() && chk_Dialogs->isChecked()) {
        summaryStep(MovedNamesFailedText, [&] { List_Range = SummaryNames(List_Range); });
        summaryStep(IgnoredNamesFailedText, [&] {
            List_Ignore = SummaryNames(List_Ignore);
            MessageDialog::messageDlg(
                FolderSummaryText(outcome.moved, List_Range, ignored, List_Ignore), mtInformation,
                mbOK);
        });
    }
    JvDirectoryListBox1->reread();
    if (!chk_AUTO->isChecked())
        ShellOpen::openFolder(root, this);
    return outcome;
}
