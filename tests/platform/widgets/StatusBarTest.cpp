/*
 * Checks StatusBar's two label panels: the first is sunken and left-aligned, the second raised,
 * right-aligned and ending at the bar's right edge. Text is set and read per panel, indexes past
 * the panels are ignored, and the integer tag is free for callers. In layout the first panel is as
 * wide as its text and the second takes the rest. The bar is shown at 533 by 16 pixels where
 * geometry is checked, so positions are real.
 */
#include "StatusBar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(StatusBar, TwoPanelsFirstLoweredSecondRaisedToTheRightEnd) {
    StatusBar bar;
    bar.resize(533, 16);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    ASSERT_EQ(bar.panelCount(), 2);
    QLabel* first = bar.panel(0);
    QLabel* last = bar.panel(1);
    EXPECT_EQ(first->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(first->alignment() & Qt::AlignLeft);
    EXPECT_EQ(last->frameShadow(), QFrame::Raised);
    EXPECT_TRUE(last->alignment() & Qt::AlignRight);
    EXPECT_EQ(last->geometry().right(), bar.contentsRect().right());
    // An index past the two panels gives null.
    EXPECT_EQ(bar.panel(2), nullptr);
}

TEST(StatusBar, PanelsKeepTheLastTextAndTagIsFree) {
    StatusBar bar;
    EXPECT_EQ(bar.panelText(0), QString());
    EXPECT_EQ(bar.tag(), 0);
    bar.setPanelText(0, "12 fichiers à ranger     ");
    bar.setPanelText(1, "2021/12");
    // Index 5 is past both panels and changes nothing.
    bar.setPanelText(5, "ignored");
    EXPECT_EQ(bar.panelText(0), "12 fichiers à ranger     ");
    EXPECT_EQ(bar.panelText(1), "2021/12");
    bar.setTag(41);
    bar.setTag(bar.tag() + 1);
    EXPECT_EQ(bar.tag(), 42);
}

TEST(StatusBar, FirstPanelTakesItsTextsWidthAndTheLastOneTheRest) {
    StatusBar bar;
    bar.resize(533, 16);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QLabel* first = bar.panel(0);
    QLabel* last = bar.panel(1);
    bar.setPanelText(1, "=> Dossier = 2021/12/");
    // Empty text, a short text with trailing spaces and a long one check that the first panel
    // follows its text's width both up and down.
    for (const QString& text : {QString(), QString("0 fichiers à ranger     "),
                                QString("10000 fichiers rangés, 10000 fichiers ignorés")}) {
        bar.setPanelText(0, text);
        QApplication::processEvents();
        const int advance = first->fontMetrics().horizontalAdvance(text);
        EXPECT_GE(first->contentsRect().width() - first->indent(), advance) << text.toStdString();
        EXPECT_LE(first->width(), first->sizeHint().width()) << "no wider than its text";
        // The last panel starts two pixels after the first one's right edge and still reaches the
        // bar's right end.
        EXPECT_EQ(last->x(), first->geometry().right() + 1 + 2) << text.toStdString();
        EXPECT_EQ(last->geometry().right(), bar.contentsRect().right()) << text.toStdString();
    }

    // Longer than the bar: the text is cut, and the bar keeps its width.
    bar.setPanelText(0, QString("=> ").repeated(200));
    QApplication::processEvents();
    // Overlong text is cut: the bar keeps its 533 pixels and the first panel stays inside it.
    EXPECT_EQ(bar.width(), 533);
    EXPECT_LE(first->geometry().right(), bar.contentsRect().right());
    // A small minimum size hint shows the long text does not force the bar wider.
    EXPECT_LT(bar.minimumSizeHint().width(), 100);
}
