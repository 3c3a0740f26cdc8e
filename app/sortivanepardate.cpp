/*
 * Creates the application, records its arguments, sets desktop defaults, the message and progress
 * windows and a style, then shows the main window until the event loop ends.
 */
#include "CommandLine.h"
#include "DesktopDefaults.h"
#include "MessageBoxWindow.h"
#include "ProgressWindow.h"
#include "StyleManager.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    CommandLine::setSystemArguments(argc, argv);
    DesktopDefaults::apply();
    MessageBoxWindow::install();
    ProgressWindow::install();
    StyleManager::trySetStyle(QStringLiteral("Metropolis UI Blue"), true);
    TForm1 form;
    form.show();
    return app.exec();
}
