#include "StatusBar.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(StatusBar, TwoPanelsFirstFixedLoweredSecondRaisedToTheRightEnd) {
    StatusBar bar;
    bar.resize(533, 16);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    ASSERT_EQ(bar.panelCount(), 2);
    QLabel* first = bar.panel(0);
    QLabel* last = bar.panel(1);
    EXPECT_EQ(first->width(), 200);
    EXPECT_EQ(first->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(first->alignment() & Qt::AlignLeft);
    EXPECT_EQ(last->frameShadow(), QFrame::Raised);
    EXPECT_TRUE(last->alignment() & Qt::AlignRight);
    EXPECT_EQ(last->geometry().right(), bar.contentsRect().right());
    EXPECT_EQ(bar.panel(2), nullptr);
}

TEST(StatusBar, PanelsKeepTheLastTextAndTagIsFree) {
    StatusBar bar;
    EXPECT_EQ(bar.panelText(0), QString());
    EXPECT_EQ(bar.tag(), 0);
    bar.setPanelText(0, "12 fichiers à ranger     ");
    bar.setPanelText(1, "2021/12");
    bar.setPanelText(5, "ignored");
    EXPECT_EQ(bar.panelText(0), "12 fichiers à ranger     ");
    EXPECT_EQ(bar.panelText(1), "2021/12");
    bar.setTag(41);
    bar.setTag(bar.tag() + 1);
    EXPECT_EQ(bar.tag(), 42);
}
