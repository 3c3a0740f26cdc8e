// One pass at a time on a folder: another process, or another window, that
// works in the folder keeps a pass started by hand, or by the automatic mode,
// from touching it.
#include "SortFixture.h"

#include "CopiedFiles.h"
#include "FileSystem.h"
#include "FolderRules.h"
#include "LockHolder.h"
#include "SeamGuard.h"
#include "TreeFixture.h"

#include <QAction>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QDate Day(2024, 3, 7);
const QStringList Six{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};

class Unit1OnePassTest : public SortFixture {
protected:
    // Six dated files and a dated sub-folder holding one: something for
    // each pass to do.
    void fill(const QString& folder) {
        ASSERT_TRUE(QDir(folder).mkpath("Vacances"));
        put(folder + "/Vacances", {"v.jpg"}, Day);
        put(folder, Six, Day);
        ASSERT_TRUE(setModified(folder + "/Vacances", QDateTime(Day, QTime(12, 0))));
    }

    // No pass ran: the gauge hidden, the button as it was.
    static void expectUntouched(const TForm1& window) {
        EXPECT_NE(window.Button1->text(), "STOP!");
        EXPECT_TRUE(window.Gauge1->isHidden());
        EXPECT_FALSE(window.SortRunning);
        EXPECT_FALSE(window.FlattenRunning);
    }
};

} // namespace

TEST(OnePassRules, TheBusyBoxNamesTheFolder) {
    EXPECT_EQ(BusyFolderText("/srv/Photos"),
              "Un autre rangement est en cours dans ce dossier :\r\n\r\n/srv/Photos\r\n\r\n"
              "Rien n'a été fait. Réessayez quand il sera terminé.");
}

TEST_F(Unit1OnePassTest, APassStartedByHandWhileAnotherProcessWorksInTheFolderDoesNothing) {
    struct Case {
        const char* name;
        std::function<void(TForm1&)> run;
    };
    const Case cases[] = {
        {"file sort",
         [](TForm1& w) {
             w.Button1->click();
         }},
        {"folder sort",
         [](TForm1& w) {
             w.PageControl_Fichiers->setCurrentIndex(1);
             w.Button1->click();
         }},
        {"flatten",
         [](TForm1& w) {
             w.PageControl_Range->setCurrentIndex(1);
             w.Button2->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        fill(folder);
        TForm1& window = startOn(folder);
        const tree::Snapshot before = tree::snapshot(FileSystem::encode(folder));
        LockHolder other(folder);
        ASSERT_TRUE(other.held());
        boxes.shown.clear();
        boxes.answer(mrOk);

        c.run(window);

        ASSERT_EQ(boxTexts(), QStringList{BusyFolderText(folder)}) << "no question, one box";
        EXPECT_EQ(boxes.shown[0].type, mtWarning);
        EXPECT_EQ(tree::snapshot(FileSystem::encode(folder)), before);
        EXPECT_TRUE(trashedFrom(folder).isEmpty());
        EXPECT_TRUE(shell.opened.isEmpty());
        expectUntouched(window);

        // Its holder killed, the folder is free again: the pass asks its
        // question (answered Cancel).
        ASSERT_TRUE(other.kill());
        boxes.shown.clear();
        c.run(window);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].type, mtConfirmation);
        EXPECT_EQ(tree::snapshot(FileSystem::encode(folder)), before);
    }
}

TEST_F(Unit1OnePassTest, ASecondWindowOnTheFolderOfARunningSortDoesNothing) {
    put(inbox, Six, Day);
    TForm1& first = startOn(inbox);
    TForm1 second;
    second.JvDirectoryEdit1->setDirectory(inbox);
    bool pressed = false;
    SeamGuard<CopiedFiles::StepWatch> watch(
        &CopiedFiles::setStepWatch, [&](CopiedFiles::Step step, const QString&) {
            if (step != CopiedFiles::Step::Copied || std::exchange(pressed, true))
                return;
            boxes.answer(mrOk);
            second.Button1->click();
        });
    boxes.answer(mrOk);
    first.Button1->click();

    ASSERT_TRUE(pressed);
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[1], BusyFolderText(inbox));
    EXPECT_TRUE(texts[2].startsWith("6 fichiers rangés")) << texts[2].toStdString();
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), Six);
    for (const QString& name : Six)
        EXPECT_EQ(trashedContents(inbox + "/" + name), QList<QByteArray>{name.toUtf8()});
    expectUntouched(second);
}

TEST_F(Unit1OnePassTest, ATickThatFindsTheFolderBusyDoesNothingAndTheModeStaysOn) {
    put(inbox, Six, Day);
    TForm1& window = startOn(inbox);
    QTest::mouseClick(window.JvLED1, Qt::LeftButton);
    ASSERT_TRUE(window.Timer1->isActive());
    const tree::Snapshot before = tree::snapshot(FileSystem::encode(inbox));
    LockHolder other(inbox);
    ASSERT_TRUE(other.held());

    window.Timer1Timer(window.Timer1);

    EXPECT_TRUE(boxes.shown.isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(tree::snapshot(FileSystem::encode(inbox)), before);
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_TRUE(window.chk_AUTO->isChecked());
    EXPECT_TRUE(window.JvLED1->active());

    ASSERT_TRUE(other.kill());
    window.Timer1Timer(window.Timer1);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), Six);
    EXPECT_TRUE(window.Timer1->isActive());
}
