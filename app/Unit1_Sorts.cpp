// The sort action, the stop request and the file sort.
#include "Unit1.h"

#include "AppControl.h"
#include "CopiedFiles.h"
#include "FileSystem.h"
#include "FileTransfer.h"
#include "FolderRules.h"
#include "MessageDialog.h"
#include "PassPace.h"
#include "PathText.h"
#include "RecycleBin.h"
#include "RepaintPacer.h"
#include "ShellOpen.h"
#include "SourceHold.h"
#include "TargetFolders.h"
#include "tovu_DIR.h"
#include "tovu_Dialogs.h"
#include "tovu_FILE.h"
#include "tovu_ini.h"

#include <QAction>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>

void TForm1::FormKeyPress(QObject*, QChar&) {
    Flag_Stop = true;
}

void TForm1::Button3Click(QObject*) {
    Flag_Stop = true;
}

void TForm1::SortivaneExecute(QObject*) {
    // A flatten pumps its events too: a sort started inside it would walk a
    // folder whose files are still arriving. Nothing is done, the automatic
    // mode's timer included.
    if (FlattenRunning)
        return;
    Timer1->stop();
    // A press while a pass runs asks it to stop; it never starts a second one.
    if (SortRunning) {
        Flag_Stop = true;
        Button1->setText(IdleCaption);
        return;
    }

    const AutoModeWatch watch = watchAutoMode();
    SortPassOutcome outcome;
    const auto resume = qScopeGuard([&] { resumeAutoMode(watch, outcome); });

    const QString words = CriteriaWords(Criteria());
    const QString note = chk_AutoClose->isChecked() ? AutoCloseNote : QString();
    QString kind;
    int count = 0;
    switch (PageControl_Fichiers->currentIndex()) {
    case 0:
        kind = QStringLiteral("Fichiers");
        count = JvFileListBox1->count();
        break;
    case 1:
        kind = QStringLiteral("Dossiers");
        // The folder sort follows the working folder: a click may have moved
        // the list to a parent, whose rows hold the working folder itself, and
        // folders may have come or gone since the list was read.
        JvDirectoryListBox1->setDirectory(JvDirectoryEdit1->directory());
        JvDirectoryListBox1->reread();
        count = JvDirectoryListBox1->count() - JvDirectoryListBox1->itemIndex() - 1;
        break;
    default:
        break;
    }
    if (words.isEmpty()) {
        MessageDialog::showMessage(NoCriteriaText);
        return;
    }
    // Another pass works in the folder: nothing to ask, nothing to do.
    bool locked = false;
    if (!holdSortLock(JvDirectoryEdit1->directory(), locked)) {
        MessageDialog::messageDlg(BusyFolderText(JvDirectoryEdit1->directory()), mtWarning, mbOK);
        return;
    }
    const auto unlock = qScopeGuard([&] { dropSortLock(locked); });
    if (!chk_AUTO->isChecked() && chk_Dialogs->isChecked() &&
        !AskOkCancel(SortQuestion(words, kind, count, JvDirectoryEdit1->directory(), note),
                     mtConfirmation))
        return;

    switch (PageControl_Fichiers->currentIndex()) {
    case 0:
        outcome = RangerFichiers();
        break;
    case 1:
        outcome = RangerDossiers();
        break;
    default:
        break;
    }

    if (chk_AutoClose->isChecked()) {
        INI_Save->trigger();
        AppControl::terminate();
    }
}

void TForm1::beginSortPass() {
    SortRunning = true;
    Button1->setText(RunningCaption);
    Flag_Stop = false;
}

void TForm1::endSortPass() {
    Gauge1->hide();
    Button1->setText(IdleCaption);
    SortRunning = false;
}

bool TForm1::holdSortLock(const QString& Folder, bool& Taken) {
    Taken = false;
    if (sortLock_.holds(Folder))
        return true;
    // The pass goes to another folder: the window's hold on the one it leaves
    // would find the new one busy were one of them below the other.
    sortLock_ = FolderLock();
    FolderLock lock = FolderLock::take(Folder);
    if (lock.busy())
        return false;
    Taken = lock.held();
    if (Taken)
        sortLock_ = std::move(lock);
    return true;
}

void TForm1::dropSortLock(bool Taken) {
    if (Taken)
        sortLock_ = FolderLock();
}

SortPassOutcome TForm1::RangerFichiers() {
    SortPassOutcome outcome;
    beginSortPass();
    const auto cleanUp = qScopeGuard([this] { endSortPass(); });

    JvStatusBar1->setPanelText(0, WaitText);
    AppControl::processMessages();
    // The names and their folder come from one place, the working folder as
    // the field holds it now; the walk keeps both: a refresh or another
    // working folder chosen between two files is for the next run.
    const QString folder = JvDirectoryEdit1->directory();
    // Held since the question unless the folder changed during the pump.
    bool locked = false;
    if (!holdSortLock(folder, locked)) {
        MessageDialog::messageDlg(BusyFolderText(folder), mtWarning, mbOK);
        return outcome;
    }
    const auto unlock = qScopeGuard([&] { dropSortLock(locked); });
    JvFileListBox1->setDirectory(folder);
    // The window shows every file's texts, but a screen need not draw them
    // faster than it refreshes.
    const RepaintPacer pacer(this);

    const QString prefix = PathText::withTrailingSlash(folder);
    const int rowCount = JvFileListBox1->count();
    // A copy that shares the list's names, and keeps them should the list be
    // read again.
    const QStringList names = JvFileListBox1->fileNames();

    Gauge1->setMinValue(0);
    Gauge1->setMaxValue(rowCount);
    Gauge1->raise();
    Gauge1->show();

    const QString programName = GetUpperExeName();
    CopiedFiles copied(folder);
    // The counts tell what was done: a file is sorted once its copy stands and
    // its original is in the trash; every other row handled is passed over.
    // Files still waiting for the trash are in neither count yet.
    int passedOver = 0;
    bool counting = false;
    QString shownTarget;
    int row = rowCount - 1;
    // The row, the gauge and the texts follow the walk at the pace of the
    // screen: moving the list's row and pumping the events for every file
    // would cost more than the file itself. Whatever stops the walk shows
    // them first, for the row it reached.
    const auto show = [&] {
        if (rowCount == 0)
            return;
        const int reached = std::max(row, 0);
        if (reached < JvFileListBox1->count())
            JvFileListBox1->setCurrentRow(reached);
        Gauge1->setProgress(rowCount - reached);
        if (!counting)
            return;
        JvStatusBar1->setPanelText(0,
                                   RunningCountText(copied.sorted(), passedOver + copied.left()));
        JvStatusBar1->setPanelText(1, TargetPanelText(shownTarget));
    };
    // Whatever way the pass ends, the files copied so far are finished first.
    const auto finish = [&] {
        copied.write();
        outcome.moved = copied.sorted();
        outcome.inUse = copied.inUse();
        show();
    };
    PassPace pace;
    const auto shown = [&] {
        show();
        pace.looked();
    };
    // One removed since fails its next copy, which makes it again.
    TargetFolders targets;
    bool trashChecked = false;
    // Target folders whose leftovers this pass has cleared.
    QSet<QString> cleaned;
    for (; row >= 0; --row) {
        if (pace.due())
            shown();

        const QString& name = names[row];
        const QString fullPath = prefix + name;
        if (IsProgramFile(fullPath, programName)) {
            ++passedOver;
            continue;
        }
        // In the automatic mode a file changed within the last tick is still
        // being written: one opened, appended to and closed again and again
        // would otherwise be copied at every tick, and each copy thrown away.
        const int quietMs = chk_AUTO->isChecked() ? Timer1->interval() : 0;
        // Dated by the bytes its copy reads; a file that could not be held, by
        // its path, as its copy will tell why. A file passed over is let go at
        // once, and before a box ends the pass: a writer waits while it is held.
        CopiedFiles::Held source = copied.hold(fullPath, quietMs);
        // In use: a later sort takes it, and nothing is made for it meanwhile.
        if (copied.passOver(source)) {
            ++passedOver;
            continue;
        }
        const std::optional<QDate> heldDay = CopiedFiles::lastWriteDay(source);
        const QDate date = heldDay ? *heldDay : GetFileDate(fullPath);
        const SortTarget target = TargetOf(Criteria(), name, date);
        if (target.kind == SortTarget::Undated) {
            ++passedOver;
            continue;
        }
        if (target.kind == SortTarget::NoTarget) {
            source = {};
            finish();
            ShowTypedMessage(NoTargetWarning, mtWarning);
            return outcome;
        }
        // A source goes to the trash once copied: nothing is copied from a
        // folder whose files no trash takes.
        if (!std::exchange(trashChecked, true) && !RecycleBin::canTrash(fullPath)) {
            source = {};
            show();
            MessageDialog::messageDlg(NoTrashText(folder), mtError, mbOK);
            return outcome;
        }

        const QString targetFolder = TargetFolderOf(folder, target.subPath);
        // A box about a target folder waits for its answer: the file and the
        // files waiting for the trash are let go meanwhile (a writer would wait
        // on them), and the file is taken again, as it was, to go on.
        const auto beforeBox = [&] {
            if (source.hold)
                source.hold->release();
            copied.write();
        };
        const bool made = targets.make(targetFolder, beforeBox);
        // What copies of a pass cut short left half made there goes before
        // this pass writes there.
        if (!cleaned.contains(targetFolder)) {
            cleaned.insert(targetFolder);
            FileTransfer::removeLeftovers(FileSystem::encode(targetFolder));
        }
        const auto copy = [&] {
            // One changed while it was let go is in use.
            if (source.hold)
                source.hold->takeAgain(FileSystem::encode(fullPath));
            return copied.copy(source, name, targetFolder, chk_MOUCHARD->isChecked(), pace.today());
        };
        CopiedFiles::Copy result = copy();
        if (result == CopiedFiles::Copy::Failed && made && !IsFolder(targetFolder) &&
            targets.makeAgain(targetFolder, beforeBox))
            result = copy();
        // Held on by the files waiting for the trash, once copied.
        source = {};
        switch (result) {
        case CopiedFiles::Copy::Copied:
            break;
        case CopiedFiles::Copy::Changed:
            // Still being written: a later sort takes it, as it takes a file
            // that vanished since the list was read.
            ++passedOver;
            continue;
        case CopiedFiles::Copy::Failed:
            ++passedOver;
            finish();
            MessageDialog::showMessage(CopyFailedText(name, targetFolder));
            continue;
        }
        counting = true;
        shownTarget = target.subPath;
        // A stop asked for while a batch was written is seen before the next
        // batch is copied.
        if (copied.writeWhenDue() || pace.due()) {
            shown();
            AppControl::processMessages();
        }
        outcome.moved = copied.sorted();
        if (Flag_Stop) {
            finish();
            MessageDialog::messageDlg(StopText, mtInformation, mbOK);
            JvStatusBar1->setPanelText(0, RemainingText(row));
            return outcome;
        }
    }
    outcome.reachedEnd = true;

    finish();
    if (!chk_AUTO->isChecked() && chk_Dialogs->isChecked())
        MessageDialog::messageDlg(SummaryText(outcome.moved, rowCount - outcome.moved),
                                  mtInformation, mbOK);
    JvFileListBox1->reread();
    if (!chk_AUTO->isChecked())
        ShellOpen::openFolder(folder, this);
    return outcome;
}
