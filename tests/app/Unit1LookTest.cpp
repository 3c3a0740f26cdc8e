/*
 * Checks the main window's look on a desktop set to a dark theme. Every text shown must read at a
 * contrast of at least 4.5:1 against its background. Each control that Tab reaches must turn
 * enough of its pixels to the style's blue. SetUp applies the theme, starts the window on `work`
 * and waits until it is active, so that Tab presses reach it. Both tests visit the same three page
 * pairs: outer 0 with inner 0 or 1, and outer 1 with inner 0.
 */
#include "WindowFixture.h"

#include "DarkDesktop.h"
#include "TextContrast.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// The window as the program shows it, on a desktop set to a dark theme.
class Unit1LookTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The test stops if the dark style could not be applied, since the checks would then
        // measure another theme.
        ASSERT_TRUE(desktop.styled());
        start({work});
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void showPages(int outer, int inner) {
        form->PageControl_Range->setCurrentIndex(outer);
        form->PageControl_Fichiers->setCurrentIndex(inner);
        // Processing events lets the new pages lay out and paint before they are read.
        QApplication::processEvents();
    }

    // Presses Tab `presses` times; for each control that takes the focus,
    // the most pixels of its area that the focus turned to the style's blue.
    void tabAround(int presses, std::map<QWidget*, int>& shown) {
        for (int press = 0; press < presses; ++press) {
            // The window is grabbed before each press and again after, so only pixels changed by
            // the focus move are counted.
            QWidget* from = QApplication::focusWidget();
            const QImage before = form->grab().toImage();
            QTest::keyClick(from ? from : form.get(), Qt::Key_Tab);
            QWidget* to = QApplication::focusWidget();
            // A press that leaves the focus nowhere, or on the same widget, adds nothing.
            if (!to || to == from)
                continue;
            // The control's rectangle is mapped into window coordinates to match the grabbed
            // image. Its best count over all presses is kept, since Tab may reach it more than
            // once.
            const QRect area(to->mapTo(form.get(), QPoint()), to->size());
            shown[to] = std::max(shown[to], focusPixels(before, form->grab().toImage(), area));
        }
    }

    // Pixels of `area` that turned to a shade of the style's blue standing
    // 3:1 from what they were: a focus mark that can be told apart.
    static int focusPixels(const QImage& before, const QImage& after, const QRect& area) {
        // A pixel counts if its hue is within 12 of this blue's, its saturation is at least 0.5,
        // and its contrast with its old color is at least 3.
        const QColor accent(0x2B, 0x79, 0xC2);
        int count = 0;
        // Clipped to the image, so every pixel read stays inside it.
        const QRect inside = area.intersected(after.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor now = QColor::fromRgb(after.pixel(x, y));
                const QColor was = QColor::fromRgb(before.pixel(x, y));
                if (contrast::ratio(now, was) >= 3.0 &&
                    std::abs(now.hsvHue() - accent.hsvHue()) <= 12 && now.hsvSaturationF() >= 0.5)
                    ++count;
            }
        }
        return count;
    }

    DarkDesktop desktop;
};

} // namespace

TEST_F(Unit1LookTest, EveryTextReadsOnItsBackgroundUnderADarkDesktop) {
    // Sample panel texts give the status bar something to check.
    form->JvStatusBar1->setPanelText(0, QStringLiteral("2 fichiers rangés, 0 fichiers ignorés"));
    form->JvStatusBar1->setPanelText(1, QStringLiteral("=> Dossier = 2021/"));
    const struct {
        int outer, inner;
        QStringList expected;
    } views[] = {
        {0, 0, {"a.txt", "b.jpg", "Fichiers à ranger", "1ère Lettre", "RANGER Tout !", work}},
        {0, 1, {"Photos", "Archives", "Dossiers à ranger", "Critères de rangement"}},
        {1, 0, {"Dossiers à Déranger", "ATTENTION", "DéSortivane !", "fichiers rangés"}},
    };
    for (const auto& view : views) {
        showPages(view.outer, view.inner);
        contrast::leaveOnlyTexts(form.get());
        const QList<contrast::Reading> texts = contrast::readAll(form.get());
        QString read;
        for (const contrast::Reading& text : texts)
            read += text.what + QLatin1Char('\n');
        // Each expected text must be among those read, which shows the page really displays it
        // before its contrast is judged.
        for (const QString& expected : view.expected)
            EXPECT_TRUE(read.contains(expected)) << expected.toStdString() << " in\n"
                                                 << read.toStdString();
        EXPECT_TRUE(contrast::allReach(texts, 4.5)) << "page " << view.outer << "/" << view.inner;
    }
}

TEST_F(Unit1LookTest, EveryControlShowsTheKeyboardFocusInTheStylesBlue) {
    std::map<QWidget*, int> shown;
    // 14 Tab presses are made on each page pair, and each control keeps its best count across all
    // three.
    for (const std::pair<int, int>& pages : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
        showPages(pages.first, pages.second);
        tabAround(14, shown);
    }
    const std::pair<QWidget*, const char*> controls[] = {
        {form->PageControl_Range->tabBar(), "top tabs"},
        {form->PageControl_Fichiers->tabBar(), "side tabs"},
        {form->JvFileListBox1, "JvFileListBox1"},
        {form->JvDirectoryListBox1, "JvDirectoryListBox1"},
        {form->JvDirectoryListBox2, "JvDirectoryListBox2"},
        {form->chk_ABC, "chk_ABC"},
        {form->chk_A, "chk_A"},
        {form->chk_M, "chk_M"},
        {form->chk_D, "chk_D"},
        {form->Button1, "Button1"},
        {form->Button2, "Button2"},
        {form->Button3, "Button3"},
        {form->JvDirectoryEdit1, "JvDirectoryEdit1"},
    };
    for (const auto& [control, name] : controls) {
        // A control that Tab never reached fails at once. A control that was reached must show at
        // least 40 blue pixels.
        ASSERT_TRUE(shown.count(control)) << name << " never took the focus from Tab";
        EXPECT_GE(shown[control], 40) << name;
    }
}
