/*
 * Exercises AppControl's process-wide controls against the live Qt application. It covers the busy
 * cursor set through setCursor, draining of pending events, the terminate flag and its effect on
 * the running loop, and handled(). handled() runs a callable and turns any exception into an error
 * box. Each loop test arms a five-second timer that exits with 1, so a terminate that did not end
 * the loop shows as exec returning 1 rather than a hang. The terminated flag is global, so tests
 * reset it afterwards.
 */
#include "AppControl.h"

#include "DialogRecorder.h"
#include "Exception.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(AppControl, TheCursorIsAValueNotAStack) {
    // Three sets must leave exactly one override on Qt's stack, because the single restore below
    // empties it.
    for (int i = 0; i < 3; ++i)
        AppControl::setCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(AppControl::cursor(), crHourGlass);
    QGuiApplication::restoreOverrideCursor(); // set three times, held once
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    AppControl::setCursor(crHourGlass);
    AppControl::setCursor(crHourGlass);
    // Two hourglass sets are undone by one crDefault, with no matching count of restores.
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
    // The lambda is tied to context, so it cannot run after this test's locals are gone.
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    AppControl::processMessages();
    EXPECT_TRUE(ran);
}

TEST(AppControl, TerminateRaisesTheRequestAndEndsTheLoop) {
    AppControl::resetTerminated();
    EXPECT_FALSE(AppControl::terminated());

    QObject context;
    bool stillRunning = false;
    // This fires only once exec has started its loop; terminate must then make exec return 0.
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
    // Number of close events received; the test expects it to stay at zero after terminate.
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
    // Cleared so the flag does not carry into later tests.
    AppControl::resetTerminated();
}

TEST(AppControl, AHandlersExceptionIsShownInTheErrorBoxAndGoesNoFurther) {
    DialogRecorder recorder;
    // handled catches both this EIniFileException and the std::runtime_error below. Each shows one
    // error box with an OK button, and the third call still runs its callable.
    AppControl::handled([] { throw EIniFileException::writeFailed(QStringLiteral("/a/b.INI")); });
    AppControl::handled([] { throw std::runtime_error("disk on fire"); });
    bool ran = false;
    AppControl::handled([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    ASSERT_EQ(recorder.shown.size(), 2);
    EXPECT_EQ(recorder.shown[0].caption, "Erreur");
    EXPECT_EQ(recorder.shown[0].type, mtError);
    // The box shows the exception's formatted message, not the bare path.
    EXPECT_EQ(recorder.shown[0].text, "Impossible d'écrire dans /a/b.INI");
    EXPECT_EQ(recorder.shown[0].buttons, QStringList{"OK"});
    EXPECT_EQ(recorder.shown[1].text, "disk on fire");
}
