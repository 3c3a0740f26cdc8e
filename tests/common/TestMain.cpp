// Shared entry of every test program: a headless application, a private home
// and data folder (so nothing touches the real home or trash), and a guard
// that fails any test which lets a message box or a folder dialog reach the
// screen, or asks the real file manager to open a folder.
#include "CommandLine.h"
#include "DirectoryEdit.h"
#include "MessageDialog.h"
#include "ProgramPath.h"
#include "ShellOpen.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // The window reads the command line and keeps its settings beside the
    // program: give it neither the test's arguments nor the build folder.
    CommandLine::setArguments({QCoreApplication::applicationFilePath()});
    QDir().mkpath(home.path() + QStringLiteral("/bin"));
    ProgramPath::setForTesting(home.path() + QStringLiteral("/bin/sortivanepardate"));
    MessageDialog::setResponder([](const DialogRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.caption.toStdString() << ": "
                      << request.text.toStdString();
        return int(mrCancel);
    });
    ShellOpen::setOpener([](const QString& folder, QWidget*) {
        ADD_FAILURE() << "unexpected request to open " << folder.toStdString();
    });
    DirectoryEdit::setDialogResponder([](const QString& title, const QString&) {
        ADD_FAILURE() << "unexpected folder dialog: " << title.toStdString();
        return std::optional<QString>();
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
