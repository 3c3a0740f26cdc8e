/*
 * Maps the program's cursor, event pumping and stop flag onto Qt, and turns exceptions thrown by
 * handlers into error boxes. terminate raises the file-wide flag that terminated() reports until
 * resetTerminated clears it.
 */
#include "AppControl.h"

#include "Exception.h"
#include "MessageDialog.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

bool terminateRequested = false;

} // namespace

void AppControl::setCursor(TCursor cursor) {
    if (cursor == crHourGlass) {
        if (!QGuiApplication::overrideCursor())
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    // Any cursor other than the hourglass pops every override on Qt's stack.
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
    // Not quit(): that closes the windows first, and closing the main window
    // saves the settings, which the callers have done already.
    QCoreApplication::exit(0);
}

bool AppControl::terminated() {
    return terminateRequested;
}

// Runs handler and shows any exception it throws in an error box. The message comes from
// Exception's own text, else the standard what() text, else a fixed phrase. If showing the box
// throws too, the message goes to the warning log, so nothing escapes the call.
void AppControl::handled(const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const Exception& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Erreur inattendue");
    }
    try {
        MessageDialog::messageDlg(message, mtError, mbOK);
    } catch (...) {
        qWarning("%s", qUtf8Printable(message));
    }
}

void AppControl::resetTerminated() {
    terminateRequested = false;
}
