#pragma once

#include "CommandLine.h"
#include "MessageDialog.h"
#include "ProgramPath.h"
#include "ShellOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

// The private world every test program runs in.
namespace testenv {

// Before the application object exists: a private home and data folder, so
// that nothing touches the real home or trash, and no screen.
inline void usePrivateHome(const QString& home) {
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Once the application exists: no command line and the program in the private
// home, so nothing is kept beside the build; and a failure for any message box
// or file-manager request that no test answers.
inline void guardTheDesktop(const QString& home) {
    CommandLine::setArguments({QCoreApplication::applicationFilePath()});
    QDir().mkpath(home + QStringLiteral("/bin"));
    ProgramPath::setForTesting(home + QStringLiteral("/bin/sortivanepardate"));
    MessageDialog::setResponder([](const DialogRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.caption.toStdString() << ": "
                      << request.text.toStdString();
        return int(mrCancel);
    });
    ShellOpen::setOpener([](const QString& folder, QWidget*) {
        ADD_FAILURE() << "unexpected request to open " << folder.toStdString();
    });
}

} // namespace testenv
