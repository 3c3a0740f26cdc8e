// The automatic mode: the menu item, the LED and the timer, switched together.
//
// After an execution of the sort action that began in the mode, the timer runs
// on only when the pass reached its end, moved something or passed over a file
// that another program was still writing, and showed no box: the mode then
// goes on sorting new files as they arrive, and a file in use once its writer
// has closed it and left it alone for a tick (see RangerFichiers). It ends by
// itself after a run that found nothing to move (the files left in place
// would bring it back every six seconds) or that had something to tell.
#include "Unit1.h"

#include "MessageDialog.h"
#include "tovu_FILE.h"

#include <QAction>
#include <QScopeGuard>
#include <QTimer>

void TForm1::chk_AUTOClick(QObject*) {
    ++autoSwitches_;
    setAutoMode(chk_AUTO->isChecked());
}

void TForm1::JvLED1Click(QObject*) {
    ++autoSwitches_;
    setAutoMode(!JvLED1->active());
}

void TForm1::Timer1Timer(QObject*) {
    // A flatten owns the tree it walks; the next tick looks again. During a
    // sort the tick acts as the sort button does: a stop request.
    if (FlattenRunning)
        return;
    const QString folder = JvDirectoryEdit1->directory();
    if (CountFilesInFolder(folder, QStringLiteral("*.*")) <= 4)
        return;
    if (SortRunning) {
        Sortivane->trigger();
        return;
    }
    // Another pass works in the folder: the timer runs on and the next tick
    // looks again, without a box. The lock is taken here so that the sort
    // it starts cannot find the folder busy and say so.
    bool locked = false;
    if (!holdSortLock(folder, locked))
        return;
    const auto unlock = qScopeGuard([&] { dropSortLock(locked); });
    Sortivane->trigger();
}

void TForm1::setAutoMode(bool On) {
    // A timer already running keeps its interval: no tick is put off.
    if (!On)
        Timer1->stop();
    else if (!Timer1->isActive())
        Timer1->start();
    if (JvLED1->active() != On)
        JvLED1->setActive(On);
    chk_AUTO->setChecked(On);
}

TForm1::AutoModeWatch TForm1::watchAutoMode() const {
    return {chk_AUTO->isChecked(), autoSwitches_, MessageDialog::shownCount()};
}

void TForm1::resumeAutoMode(const AutoModeWatch& Watch, const SortPassOutcome& Outcome) {
    // A switch made during the run is the user's last word.
    if (autoSwitches_ != Watch.switches) {
        setAutoMode(chk_AUTO->isChecked());
        return;
    }
    if (!Watch.on)
        return;
    const bool silent = MessageDialog::shownCount() == Watch.boxes;
    setAutoMode(Outcome.reachedEnd && (Outcome.moved > 0 || Outcome.inUse > 0) && silent);
}
