/*
 * Drives the main window through the fixture. One test checks that a plain typed key and the stop
 * button set Flag_Stop, while an Alt-held key and F5 do not. The other makes a refresh handler
 * throw a settings-write failure, then checks that exactly one error box is recorded and a later
 * menu action still works.
 */
#include "WindowFixture.h"

#include "AppControl.h"
#include "Exception.h"

#include <QApplication>
#include <QTest>

namespace {

using Unit1StopTest = WindowFixture;

// A window whose refresh handler fails as a failed settings write does.
class FailingForm : public TForm1 {
public:
    void Raffraichir1Click(QObject*) override {
        throw EIniFileException::writeFailed(QStringLiteral("/srv/x.LOG"));
    }
};

} // namespace

TEST_F(Unit1StopTest, TypedCharactersAndTheStopButtonRequestTheStop) {
    TForm1& window = start();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    window.JvFileListBox1->setFocus();
    QTest::keyClick(window.JvFileListBox1, Qt::Key_Q, Qt::AltModifier);
    EXPECT_FALSE(Flag_Stop) << "a key held with Alt types nothing";
    QTest::keyClick(window.JvFileListBox1, Qt::Key_F5);
    EXPECT_FALSE(Flag_Stop) << "F5 types nothing";
    QTest::keyClick(window.JvFileListBox1, Qt::Key_Q);
    EXPECT_TRUE(Flag_Stop);

    // Cleared so that the button's effect is seen apart from the typed key's.
    Flag_Stop = false;
    window.Button3Click(window.Button3);
    EXPECT_TRUE(Flag_Stop);
}

TEST_F(Unit1StopTest, AnExceptionInAHandlerIsShownAndTheWindowGoesOn) {
    // The form is built directly rather than through start(), so the arguments must be set before
    // construction.
    CommandLine::setArguments({program, work});
    FailingForm window;
    window.Raffraichir1->trigger();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, "Erreur");
    EXPECT_EQ(boxes.shown[0].text, "Impossible d'écrire dans /srv/x.LOG");
    // The explore action opening the working folder shows the window still acts after the
    // exception.
    window.mnu_EXPLORE->trigger();
    EXPECT_EQ(shell.opened, QStringList{work});
}
