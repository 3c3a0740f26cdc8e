/*
 * Checks Led's defaults, that an active Led toggles its status on a timer and freezes when
 * deactivated, that it does not toggle while its window is minimised, and that only a left click
 * emits clicked.
 */
#include "Led.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(Led, DesignStateIsLitGreenAndStill) {
    Led led;
    EXPECT_FALSE(led.active());
    EXPECT_TRUE(led.status());
    EXPECT_EQ(led.color(), QColor(0, 255, 0));
    EXPECT_EQ(led.colorOff(), QColor(Qt::red));
    EXPECT_EQ(led.interval(), 1000);
}

TEST(Led, BlinksWhileActiveAndStopsOnItsCurrentColour) {
    Led led;
    led.setInterval(10);
    led.setActive(true);
    EXPECT_TRUE(led.active());
    // With a 10 ms interval, status must go off, on and off again, so blinking repeats rather than
    // flipping once. While off, color() reads red, the colorOff default.
    QTRY_VERIFY_WITH_TIMEOUT(!led.status(), 2000);
    EXPECT_EQ(led.color(), QColor(Qt::red));
    QTRY_VERIFY_WITH_TIMEOUT(led.status(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!led.status(), 2000);

    led.setActive(false);
    EXPECT_FALSE(led.active());
    // Whatever state it stopped in must hold across several intervals.
    const bool stopped = led.status();
    QTest::qWait(60);
    EXPECT_EQ(led.status(), stopped);
}

TEST(Led, DoesNotBlinkWhileItsWindowIsMinimised) {
    QWidget window;
    auto* led = new Led(&window);
    (new QVBoxLayout(&window))->addWidget(led);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimized());

    led->setInterval(10);
    led->setActive(true);
    // 80 ms is eight intervals, yet the status stays on while the window is minimised.
    QTest::qWait(80);
    EXPECT_TRUE(led->status());

    window.setWindowState(Qt::WindowNoState);
    // Restoring the window lets the blinking resume.
    QTRY_VERIFY_WITH_TIMEOUT(!led->status(), 2000);
}

TEST(Led, ClickSignals) {
    Led led;
    led.resize(33, 33);
    led.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&led));
    QSignalSpy clicks(&led, &Led::clicked);
    QTest::mouseClick(&led, Qt::LeftButton);
    QTest::mouseClick(&led, Qt::RightButton);
    // The right click must not count, leaving one signal.
    EXPECT_EQ(clicks.count(), 1);
}
