/*
 * Checks the layout and caption of a CaptionPanel with its caption strip on the left or on top. A
 * child laid out by the panel must fill everything outside the strip.
 */
#include "CaptionPanel.h"

#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(CaptionPanel, ChildrenFillThePanelBesideTheStrip) {
    for (CaptionPanel::Position position : {CaptionPanel::Left, CaptionPanel::Top}) {
        CaptionPanel panel;
        panel.setCaption("Fichiers à ranger");
        panel.setCaptionPosition(position);
        auto* child = new QListWidget(&panel);
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
        panel.resize(300, 200);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

        const QRect strip = panel.captionRect();
        EXPECT_FALSE(strip.intersects(child->geometry())) << position;
        // The strip and the child are disjoint and together equal the panel, so they share it
        // exactly; the zero margins above are what make this exact.
        EXPECT_EQ(strip.united(child->geometry()), panel.rect()) << position;
        if (position == CaptionPanel::Left)
            EXPECT_EQ(strip.height(), panel.height());
        else
            EXPECT_EQ(strip.width(), panel.width());
        EXPECT_EQ(panel.accessibleName(), "Fichiers à ranger");
        EXPECT_TRUE(panel.captionFont().bold());
        EXPECT_EQ(panel.captionFont().pointSize(), 10);
    }
}
