/*
 * Maps the program's cursor, event pumping and stop flag onto Qt. The hourglass is Qt's override
 * cursor, and terminate raises a file-wide flag that terminated() reports until resetTerminated
 * clears it.
 */
#include "AppControl.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

bool terminateRequested = false;

} // namespace

void AppControl::setCursor(TCursor cursor) {
    if (cursor == crHourGlass) {
        // Replacing an override that is already set keeps repeated hourglass calls from stacking
        // entries.
        if (!QGuiApplication::overrideCursor())
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    // Any other cursor pops every override on Qt's stack.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

TCursor AppControl::cursor() {
    const QCursor* current = QGuiApplication::overrideCursor();
    return current && current->shape() == Qt::WaitCursor ? crHourGlass : crDefault;
}

void AppControl::processMessages() {
    QCoreApplication::processEvents();
}

void AppControl::terminate() {
    terminateRequested = true;
    QCoreApplication::quit();
}

bool AppControl::terminated() {
    return terminateRequested;
}

void AppControl::resetTerminated() {
    terminateRequested = false;
}
