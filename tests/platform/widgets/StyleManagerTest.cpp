#include "StyleManager.h"
#include "DialogRecorder.h"
#include "QtPrinters.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class StyleManagerTest : public ::testing::Test {
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

} // namespace

TEST_F(StyleManagerTest, MetropolisUiBlueIsBuiltIn) {
    EXPECT_TRUE(StyleManager::styleNames().contains("Metropolis UI Blue"));
    DialogRecorder boxes;
    EXPECT_TRUE(StyleManager::trySetStyle("Metropolis UI Blue", true));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(qApp->styleSheet().contains("CaptionPanel"));
    EXPECT_EQ(StyleManager::activeStyle(), "Metropolis UI Blue");
}

TEST_F(StyleManagerTest, UnknownStyleShowsTheErrorBoxAndKeepsTheLook) {
    qApp->setStyleSheet("QWidget { }");
    DialogRecorder boxes;
    EXPECT_FALSE(StyleManager::trySetStyle("OBSIDIAN", true));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "Style 'OBSIDIAN' non trouvé");
    EXPECT_EQ(boxes.shown[0].type, mtError);
    EXPECT_EQ(boxes.shown[0].buttons, QStringList{"Fermer"});
    EXPECT_EQ(qApp->styleSheet(), "QWidget { }");

    EXPECT_FALSE(StyleManager::trySetStyle("OBSIDIAN", false));
    EXPECT_EQ(boxes.shown.size(), 1);
}
