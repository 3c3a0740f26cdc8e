// The flatten of a folder tree into its root.
//
// Files move only by rename within one file system, never over another file:
// a file that cannot be renamed into the root (a name already there, another
// file system, no permission) stays where it is. Nothing is deleted, and the
// emptied folders stay. Hidden folders and links to folders are never entered.
#include "Unit1.h"

#include "AppControl.h"
#include "DirectorySearch.h"
#include "FlattenRules.h"
#include "PathText.h"
#include "tovu_DIR.h"
#include "tovu_Dialogs.h"
#include "tovu_FILE.h"

#include <QAction>
#include <QScopeGuard>

namespace {

const QString AllNames = QStringLiteral("*.*");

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
    // The root is taken once: moving the page's list during the run must not
    // send the later files elsewhere.
    const QString root = JvDirectoryListBox2->directory();
    int count = 0;
    CountTreeMatches(PathText::withTrailingSlash(root), AllNames, count);
    // The window was closed during the count: the program is ending.
    if (AppControl::terminated())
        return;
    if (!AskOkCancel(FlattenQuestion(count, PathText::lastElement(root)), mtConfirmation))
        return;

    Gauge1->setMaxValue(count);
    Gauge1->setMinValue(0);
    Gauge1->setProgress(0);
    Gauge1->show();
    ExtraireArborescence(root, AllNames);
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

bool TForm1::ExtraireArborescence(const QString& Root, const QString& Mask) {
    Flag_Stop = false;
    AppControl::setCursor(crHourGlass);
    const auto cursor = qScopeGuard([] { AppControl::setCursor(crDefault); });
    const QString root = PathText::withTrailingSlash(Root);
    QString path = root;
    return ExtraireDossier(path, root, Mask);
}

bool TForm1::ExtraireDossier(QString& Path, const QString& Root, const QString& Mask) {
    const qsizetype length = Path.size();
    Flag_Stop = false;

    const QString folder = PathText::withoutTrailingSlash(Path.mid(Root.size()));
    // The search hands over a finished list, so files can leave the folder
    // while it is gone through.
    for (const SearchEntry& entry : DirectorySearch::find(Path, Mask, faAnyFile)) {
        const QString source = Path + entry.name;
        // Folders, "." and "..", links to folders and dangling links stay.
        if (!IsFile(source))
            continue;
        JvStatusBar1->setPanelText(0, FlattenStatusText(JvStatusBar1->tag(), folder, entry.name));
        if (MoveFileTo(source, Root + entry.name)) {
            JvStatusBar1->setTag(JvStatusBar1->tag() + 1);
            Gauge1->addProgress(1);
        }
    }

    AppControl::processMessages();
    bool carryOn = !Flag_Stop && !AppControl::terminated();

    for (const SearchEntry& entry : DirectorySearch::find(Path, AllNames, faDirectory)) {
        if (!carryOn)
            break;
        // A link may lead back up the tree or out of it: it is never entered.
        if (!HasAllFlags(entry.attr, faDirectory) || entry.link ||
            entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
            continue;
        Path += entry.name + QLatin1Char('/');
        carryOn = ExtraireDossier(Path, Root, Mask);
        Path.truncate(length);
    }
    return carryOn;
}
