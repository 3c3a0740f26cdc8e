/*
 * Drives the criteria check boxes of a shown, active window with real mouse clicks. It checks
 * which boxes end up ticked and what the status bar's first panel previews, including the rule
 * that the letter box and the date boxes exclude each other under the mouse.
 */
#include "WindowFixture.h"

#include "QtPrinters.h"

#include <QTest>

namespace {

class Unit1CriteriaTest : public WindowFixture {
protected:
    // Shows the window and waits until it is active, so that the simulated clicks below reach its
    // boxes; a failed wait is reported but the test goes on.
    TForm1& shown() {
        TForm1& window = start();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // Clicks 8 pixels from the box's left edge at mid-height instead of at QTest's default centre
    // point.
    static void press(QCheckBox* box, Qt::MouseButton button) {
        QTest::mouseClick(box, button, {}, QPoint(8, box->height() / 2));
    }

    // Builds letters in the fixed order L, Y, M, D, the same encoding the SortRules tests use,
    // whatever order the boxes were ticked in.
    static QString ticked(const TForm1& window) {
        QString out;
        for (auto [box, letter] : {std::pair{window.chk_ABC, 'L'},
                                   {window.chk_A, 'Y'},
                                   {window.chk_M, 'M'},
                                   {window.chk_D, 'D'}}) {
            if (box->isChecked())
                out += QLatin1Char(letter);
        }
        return out;
    }

    // The preview uses today's date, so the expected text is built from the current date in the
    // same pattern.
    static QString today(const char* format) {
        return QDate::currentDate().toString(QString::fromLatin1(format));
    }
};

} // namespace

// By design only Année starts ticked, so ticking the letter box by code yields "LY". Code changes
// do not apply the exclusion; only presses do.
TEST_F(Unit1CriteriaTest, TheLetterAndTheDateBoxesExcludeEachOtherUnderTheMouse) {
    TForm1& window = shown();
    window.chk_ABC->setChecked(true);
    ASSERT_EQ(ticked(window), "LY");

    press(window.chk_A, Qt::RightButton);
    EXPECT_EQ(ticked(window), "Y") << "a right press unticks the letter and leaves Année";
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "A/...");

    window.chk_M->setChecked(true);
    press(window.chk_ABC, Qt::LeftButton);
    EXPECT_EQ(ticked(window), "L");
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "A/...");

    press(window.chk_D, Qt::LeftButton);
    EXPECT_EQ(ticked(window), "LD") << "Jour has no press reaction";
    EXPECT_EQ(window.JvStatusBar1->panelText(0), today("dd"));

    press(window.chk_M, Qt::LeftButton);
    EXPECT_EQ(ticked(window), "MD");
    EXPECT_EQ(window.JvStatusBar1->panelText(0), today("MM/dd"));

    press(window.chk_ABC, Qt::LeftButton);
    press(window.chk_ABC, Qt::LeftButton);
    EXPECT_EQ(ticked(window), "") << "a click on the only ticked box leaves none";
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "A/...");
}

// Ticking boxes by code alone updates the preview. With no date box ticked the panel becomes
// empty.
TEST_F(Unit1CriteriaTest, DatePreviewFollowsTheDateBoxes) {
    TForm1& window = start();
    window.chk_M->setChecked(true);
    EXPECT_EQ(window.JvStatusBar1->panelText(0), today("yyyy/MM/"));
    window.chk_D->setChecked(true);
    EXPECT_EQ(window.JvStatusBar1->panelText(0), today("yyyy/MM/dd"));
    window.chk_A->setChecked(false);
    window.chk_M->setChecked(false);
    window.chk_D->setChecked(false);
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "");
}
