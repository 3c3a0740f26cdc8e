#include "PageControl.h"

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
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(seen, 0);
}
