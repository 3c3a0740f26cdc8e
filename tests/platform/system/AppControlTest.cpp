#include "AppControl.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

TEST(AppControl, TheCursorIsAValueNotAStack) {
    for (int i = 0; i < 3; ++i)
        AppControl::setCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(AppControl::cursor(), crHourGlass);
    QGuiApplication::restoreOverrideCursor(); // set three times, held once
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    AppControl::setCursor(crHourGlass);
    AppControl::setCursor(crHourGlass);
    AppControl::setCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(AppControl::cursor(), crDefault);

    // An override pushed elsewhere becomes the hourglass, and goes with it.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    AppControl::setCursor(crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    AppControl::setCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(AppControl, ProcessMessagesRunsWhatIsWaiting) {
    QObject context;
    bool ran = false;
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    AppControl::processMessages();
    EXPECT_TRUE(ran);
}

TEST(AppControl, TerminateRaisesTheRequestAndEndsTheLoop) {
    AppControl::resetTerminated();
    EXPECT_FALSE(AppControl::terminated());

    QObject context;
    bool stillRunning = false;
    QTimer::singleShot(0, &context, [] { AppControl::terminate(); });
    QTimer::singleShot(5000, &context, [&stillRunning] {
        stillRunning = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(stillRunning);
    EXPECT_TRUE(AppControl::terminated());

    AppControl::resetTerminated();
    EXPECT_FALSE(AppControl::terminated());
}

namespace {

class CloseCounter : public QWindow {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        QWindow::closeEvent(event);
    }
};

} // namespace

TEST(AppControl, TerminateEndsTheLoopWithoutClosingTheWindows) {
    // The program saves its settings when its window is closed; a terminate
    // after its own save must not run that close a second time.
    CloseCounter window;
    window.show();
    QObject context;
    QTimer::singleShot(0, &context, [] { AppControl::terminate(); });
    QTimer::singleShot(5000, &context, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(window.closes, 0);
    AppControl::resetTerminated();
}
