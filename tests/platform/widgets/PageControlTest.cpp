/*
 * Checks that PageControl emits change only when the user picks a different tab, by mouse or
 * Ctrl+Tab, and only once the new page is current; choosing a page in code emits nothing. It also
 * checks that its PageTabBar draws a focus frame in a chosen colour only when focus arrives by
 * keyboard. The fixture shows a two-tab control before each test, and clickTab clicks the centre
 * of a tab's rectangle.
 */
#include "PageControl.h"
#include "PageTabBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        pages.addTab(new QWidget, "Sortivane");
        pages.addTab(new QWidget, "DéSortivane");
        pages.resize(400, 300);
        pages.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    }
    void clickTab(int index) {
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {},
                          pages.tabBar()->tabRect(index).center());
    }
    PageControl pages;
};

} // namespace

TEST_F(PageControlTest, PageChosenByCodeRunsNoChange) {
    QSignalSpy changes(&pages, &PageControl::change);
    pages.setCurrentIndex(1);
    pages.setCurrentIndex(0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(PageControlTest, TabChosenByTheUserRunsChangeOnceThePageIsInFront) {
    int seen = -1;
    int changes = 0;
    // The slot reads currentIndex as change fires, proving the new page is already in front.
    QObject::connect(&pages, &PageControl::change, &pages, [&] {
        seen = pages.currentIndex();
        ++changes;
    });
    clickTab(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, 1);

    clickTab(1);
    EXPECT_EQ(changes, 1) << "the page in front was picked again: no change";

    pages.setFocus();
    // Ctrl+Tab moves from the second page to the first and counts as a user choice.
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(seen, 0);
}

TEST_F(PageControlTest, CurrentTabShowsTheFocusThatTheKeyboardBrings) {
    auto* bar = qobject_cast<PageTabBar*>(pages.tabBar());
    ASSERT_NE(bar, nullptr);
    // A colour not otherwise drawn in the bar, so counting its pixels counts only the focus frame.
    const QColor mark(0xFF, 0x00, 0xFF);
    bar->setFocusColor(mark);
    // A field on the second page gives Tab somewhere to leave the bar for, and Backtab somewhere
    // to return from.
    auto* field = new QLineEdit(pages.widget(1));
    field->show();
    pages.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    // Pixels of the focus colour in the bar, and whether all lie in `tab`.
    const auto marks = [&](int tab, bool* inside) {
        const QImage shot = bar->grab().toImage();
        int count = 0;
        *inside = true;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (QColor::fromRgb(shot.pixel(x, y)) == mark) {
                    ++count;
                    *inside = *inside && bar->tabRect(tab).contains(x, y);
                }
            }
        }
        return count;
    };

    bool inside = false;
    // A mouse click gives the bar focus without drawing the frame.
    clickTab(1);
    ASSERT_TRUE(bar->hasFocus());
    EXPECT_EQ(marks(1, &inside), 0) << "a click shows no focus frame";

    QTest::keyClick(bar, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(marks(1, &inside), 0);
    // Focus brought back by keyboard must draw the frame.
    QTest::keyClick(field, Qt::Key_Backtab);
    ASSERT_TRUE(bar->hasFocus());
    const QRect tab = bar->tabRect(1);
    // A frame around the tab needs at least width plus height marked pixels, and each of them must
    // lie inside that tab's rectangle.
    EXPECT_GE(marks(1, &inside), tab.width() + tab.height()) << "a frame round the tab";
    EXPECT_TRUE(inside);
}
