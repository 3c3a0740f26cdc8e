// Entry of the test programs of the system layer: no widgets, only the
// application object that the cursor and the event loop need.
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testenv::usePrivateHome(home.path());
    QGuiApplication app(argc, argv);
    testenv::guardTheDesktop(home.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
