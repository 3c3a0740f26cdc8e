/*
 * Checks that RepaintPacer, given a window and an interval in milliseconds, lets a child repaint
 * about once per interval however often it is updated. A paint held back is delivered when the
 * pacer is destroyed, and every update paints again after that. Window shows a panel that counts
 * its paint events, and changesDuring updates that panel and pumps events in a tight loop for a
 * set time.
 */
#include "RepaintPacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with a child that counts its paints, as a status panel would.
class Window : public QWidget {
public:
    // Counts paints instead of drawing, so a test can see how many repaints got through.
    class Panel : public QWidget {
    public:
        using QWidget::QWidget;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    Window() {
        resize(200, 100);
        panel = new Panel(this);
        panel->setGeometry(10, 10, 50, 20);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
        // Lets the first paints happen, so counts taken afterwards start from a settled window.
        QApplication::processEvents();
    }
    Panel* panel = nullptr;
};

// Changes the panel and pumps, as a run does after each item, for `ms`.
int changesDuring(Window& window, int ms) {
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < ms) {
        window.panel->update();
        QApplication::processEvents();
        ++changes;
    }
    return changes;
}

} // namespace

TEST(RepaintPacer, RepaintsAtMostOncePerInterval) {
    Window window;
    RepaintPacer pacer(&window, 100);
    const int before = window.panel->paints;
    const int changes = changesDuring(window, 350);
    const int paints = window.panel->paints - before;
    // Over 350 ms with a 100 ms interval, more than 20 updates must yield only 2 to 5 paints.
    ASSERT_GT(changes, 20);
    EXPECT_GE(paints, 2);
    EXPECT_LE(paints, 5) << "about one paint per 100 ms, not one per change";
}

TEST(RepaintPacer, AChangeHeldBackIsPaintedOnceThePacerEnds) {
    Window window;
    // A one-minute interval makes sure the second update is still held back during the test.
    auto pacer = std::make_unique<RepaintPacer>(&window, 60000);
    window.panel->update();
    QApplication::processEvents();
    const int first = window.panel->paints;
    window.panel->update();
    QApplication::processEvents();
    EXPECT_EQ(window.panel->paints, first) << "held back";

    pacer.reset();
    QApplication::processEvents();
    // Destroying the pacer paints the held-back change exactly once.
    EXPECT_EQ(window.panel->paints, first + 1);
    window.panel->update();
    QApplication::processEvents();
    EXPECT_EQ(window.panel->paints, first + 2) << "every change painted again";
}
