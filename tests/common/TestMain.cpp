// Entry of the test programs that use the window layer: the real message box
// and progress window are installed, so that a test that sets the recorder
// aside meets them; the folder dialog is guarded like the boxes. Qt's texts
// are French and the icon theme falls back as in the program.
#include "DesktopDefaults.h"
#include "DirectoryEdit.h"
#include "MessageBoxWindow.h"
#include "ProgressWindow.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testenv::usePrivateHome(home.path());
    QApplication app(argc, argv);
    DesktopDefaults::apply();
    MessageBoxWindow::install();
    ProgressWindow::install();
    testenv::guardTheDesktop(home.path());
    DirectoryEdit::setDialogResponder([](const QString& title, const QString&) {
        ADD_FAILURE() << "unexpected folder dialog: " << title.toStdString();
        return std::optional<QString>();
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
