// One pass at a time on a folder: another process, or another window, that
// works in the folder keeps a pass started by hand, or by the automatic mode,
// from touching it.
#include "SortFixture.h"

#include "CopiedFiles.h"
#include "FileSystem.h"
#include "FolderRules.h"
#include "LockHolder.h"
#include "OtherUserLocks.h"
#include "SeamGuard.h"
#include "TreeFixture.h"

#include <QAction>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <sys/file.h>
#include <unistd.h>

namespace {

const QDate Day(2024, 3, 7);
// Six names, so a completed pass reports "6 fichiers rangés" and fills six entries in the year
// folder.
const QStringList Six{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};

// Adds to SortFixture a folder filler, the three places a lock can be held, and a check that a
// window never started a pass.
class Unit1OnePassTest : public SortFixture {
protected:
    // Six dated files and a dated sub-folder holding one: something for
    // each pass to do.
    void fill(const QString& folder) {
        // mkpath makes the work folder and its sub-folder in one call, whatever the path's depth.
        ASSERT_TRUE(QDir(folder).mkpath("Vacances"));
        put(folder + "/Vacances", {"v.jpg"}, Day);
        put(folder, Six, Day);
        // The date is set on the sub-folder only after its file is written, because writing a file
        // into a folder changes that folder's modification time; this keeps a dated folder for the
        // folder sort to take.
        ASSERT_TRUE(setModified(folder + "/Vacances", QDateTime(Day, QTime(12, 0))));
    }

    // Where another process works, from the folder above a pass's folder
    // "work": in it, below it, or above it.
    struct Holder {
        // A label for the trace, also used as a path segment, so each case gets its own tree.
        const char* where;
        // Suffix appended to the parent folder to get the locked path; the empty suffix locks the
        // parent itself, one level above "work".
        const char* held;
    };
    // Every busy-tree test runs once per entry, so a lock in, below or above the pass's folder is
    // each checked.
    static constexpr Holder Holders[] = {
        {"in the folder", "/work"},
        {"below it", "/work/Vacances"},
        {"above it", ""},
    };

    // No pass ran: the gauge hidden, the button as it was.
    static void expectUntouched(const TForm1& window) {
        // Each check is a trace that a started pass would leave: the button reading "STOP!", a
        // shown gauge, or either running flag set.
        EXPECT_NE(window.Button1->text(), "STOP!");
        EXPECT_TRUE(window.Gauge1->isHidden());
        EXPECT_FALSE(window.SortRunning);
        EXPECT_FALSE(window.FlattenRunning);
    }
};

} // namespace

// The busy text puts the folder path between two blank lines made of "\r\n" pairs.
TEST(OnePassRules, TheBusyBoxNamesTheFolder) {
    EXPECT_EQ(BusyFolderText("/srv/Photos"),
              "Un autre rangement est en cours dans ce dossier :\r\n\r\n/srv/Photos\r\n\r\n"
              "Rien n'a été fait. Réessayez quand il sera terminé.");
}

// Three passes times three lock places: nine cases, each in a fresh tree.
TEST_F(Unit1OnePassTest, APassStartedByHandWhileAnotherProcessWorksInItsTreeDoesNothing) {
    struct Pass {
        const char* name;
        std::function<void(TForm1&)> run;
    };
    // Each pass chooses its page before clicking: index 1 of PageControl_Fichiers gives the folder
    // sort, and index 1 of PageControl_Range with Button2 gives the flatten.
    const Pass passes[] = {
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
    for (const Pass& pass : passes) {
        for (const Holder& holder : Holders) {
            SCOPED_TRACE(std::string(pass.name) + ", another process " + holder.where);
            // The path holds both the pass name and the holder label, so no two cases share files
            // or locks.
            const QString parent = root + "/" + pass.name + "/" + holder.where;
            const QString folder = parent + "/work";
            fill(folder);
            // The window is started only after the tree is filled, so its list shows the files.
            TForm1& window = startOn(folder);
            // The snapshot covers the parent rather than "work", so a change anywhere the lock
            // reaches, even above the pass's folder, is caught.
            const tree::Snapshot before = tree::snapshot(FileSystem::encode(parent));
            LockHolder other(parent + holder.held);
            // Asserted, so no case goes on with a free tree; with the tree free, the pass would
            // run and the case would test nothing.
            ASSERT_TRUE(other.held());
            boxes.shown.clear();
            // An Ok answer is queued, so if the pass reached its question it would go on and
            // change the tree; the single busy box proves the check comes before the question.
            boxes.answer(mrOk);

            pass.run(window);

            ASSERT_EQ(boxTexts(), QStringList{BusyFolderText(folder)}) << "no question, one box";
            EXPECT_EQ(boxes.shown[0].type, mtWarning);
            EXPECT_EQ(tree::snapshot(FileSystem::encode(parent)), before);
            EXPECT_TRUE(trashedFrom(parent).isEmpty());
            EXPECT_TRUE(shell.opened.isEmpty());
            expectUntouched(window);

            // Its holder killed, the tree is free again: the pass asks its
            // question (answered Cancel).
            ASSERT_TRUE(other.kill());
            boxes.shown.clear();
            pass.run(window);
            // One confirmation box and an unchanged tree show that, once freed, the pass gets as
            // far as its question and stops there.
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].type, mtConfirmation);
            EXPECT_EQ(tree::snapshot(FileSystem::encode(parent)), before);
        }
    }
}

// The second window is pressed in the middle of the first window's run, after the first file has
// been copied.
TEST_F(Unit1OnePassTest, ASecondWindowOnTheFolderOfARunningSortDoesNothing) {
    put(inbox, Six, Day);
    TForm1& first = startOn(inbox);
    // The second window is built on the stack rather than by startOn, and its folder is set
    // straight in the field.
    TForm1 second;
    second.JvDirectoryEdit1->setDirectory(inbox);
    bool pressed = false;
    SeamGuard<CopiedFiles::StepWatch> watch(
        &CopiedFiles::setStepWatch, [&](CopiedFiles::Step step, const QString&) {
            // std::exchange returns the old flag and sets it to true, so only the first Copied
            // step presses the second window; later copies return at once.
            if (step != CopiedFiles::Step::Copied || std::exchange(pressed, true))
                return;
            // The Ok answer would let the second sort run if the folder were not seen as busy.
            boxes.answer(mrOk);
            second.Button1->click();
        });
    boxes.answer(mrOk);
    first.Button1->click();

    ASSERT_TRUE(pressed);
    const QStringList texts = boxTexts();
    // Three boxes in order: the first window's summary comes last, after the second window's busy
    // box. The first window's question is taken by sortConfirmed-style answering before them.
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[1], BusyFolderText(inbox));
    EXPECT_TRUE(texts[2].startsWith("6 fichiers rangés")) << texts[2].toStdString();
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), Six);
    // Each original is trashed exactly once with its own bytes, which shows that no second pass
    // copied it again.
    for (const QString& name : Six)
        EXPECT_EQ(trashedContents(inbox + "/" + name), QList<QByteArray>{name.toUtf8()});
    expectUntouched(second);
}

// Each window locks its own folder, yet a lock on one must stop a pass on the other, whichever of
// the two starts first.
TEST_F(Unit1OnePassTest, TwoWindowsOnAFolderAndOneBelowItNeverSortTogether) {
    // The folder sorted by year, month and day and its "2024" sorted by month
    // and day both sort into 2024/05/12, and a file of the same bytes and time
    // waits in both: run together, either takes the other's fresh copy for
    // the copy of a sort cut short.
    const QDate may12(2024, 5, 12);
    for (const bool aboveFirst : {true, false}) {
        SCOPED_TRACE(aboveFirst ? "the folder above sorted first"
                                : "the folder below sorted first");
        const QString above = root + (aboveFirst ? "/above first" : "/below first");
        const QString below = above + "/2024";
        // Making "2024" also makes the folder above it.
        ASSERT_TRUE(QDir(below).mkpath("."));
        // p.jpg is in both folders with the same date and, because put writes the name as the
        // content, with the same bytes.
        const QStringList aboveNames{"p.jpg", "q.jpg"};
        const QStringList belowNames{"p.jpg", "r.jpg"};
        put(above, aboveNames, may12);
        put(below, belowNames, may12);
        const QString firstFolder = aboveFirst ? above : below;
        const QString secondFolder = aboveFirst ? below : above;
        const QStringList firstNames = aboveFirst ? aboveNames : belowNames;
        const QStringList secondNames = aboveFirst ? belowNames : aboveNames;

        TForm1& first = startOn(firstFolder);
        TForm1 second;
        second.JvDirectoryEdit1->setDirectory(secondFolder);
        for (TForm1* window : {&first, &second}) {
            window->PageControl_Fichiers->setCurrentIndex(0);
            // Only the folder above sorts by year as well. Worked example: above sorts Y/M/D into
            // above/2024/05/12, and below sorts M/D into below/05/12; both are the same folder.
            window->chk_A->setChecked(window->JvDirectoryEdit1->directory() == above);
            window->chk_M->setChecked(true);
            window->chk_D->setChecked(true);
        }
        bool pressed = false;
        SeamGuard<CopiedFiles::StepWatch> watch(
            &CopiedFiles::setStepWatch, [&](CopiedFiles::Step step, const QString&) {
                if (step != CopiedFiles::Step::Copied || std::exchange(pressed, true))
                    return;
                boxes.answer(mrOk);
                second.Button1->click();
            });
        boxes.shown.clear();
        boxes.answer(mrOk);
        first.Button1->click();

        ASSERT_TRUE(pressed);
        const QStringList texts = boxTexts();
        // Expected boxes: the first window's question, the busy box naming the second window's
        // folder, then the first window's summary of two files.
        EXPECT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
        EXPECT_EQ(texts.value(1), BusyFolderText(secondFolder));
        EXPECT_TRUE(texts.value(2).startsWith("2 fichiers rangés")) << texts.value(2).toStdString();
        // The shared target holds only the first window's names: p and q when the folder above
        // went first, p and r otherwise.
        EXPECT_EQ(textfiles::entriesOf(below + "/05/12"), firstNames);
        for (const QString& name : firstNames) {
            EXPECT_EQ(readText(below + "/05/12/" + name), name.toUtf8());
            EXPECT_EQ(trashedContents(firstFolder + "/" + name), QList<QByteArray>{name.toUtf8()})
                << name.toStdString();
        }
        // The second window's files keep their bytes and have nothing in the trash, so its pass
        // never ran.
        for (const QString& name : secondNames) {
            EXPECT_EQ(readText(secondFolder + "/" + name), name.toUtf8()) << name.toStdString();
            EXPECT_TRUE(trashedContents(secondFolder + "/" + name).isEmpty()) << name.toStdString();
        }
        expectUntouched(second);
    }
}

// A window whose field moves into a sub-folder, or up to its parent, during its own run must not
// see its own lock as another pass.
TEST_F(Unit1OnePassTest, AWindowThatMovesItsSortBelowOrAboveIsNotBusyWithItself) {
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "to the folder below" : "to the folder above");
        const QString above = root + (down ? "/down" : "/up");
        const QString below = above + "/Vacances";
        ASSERT_TRUE(QDir(below).mkpath("."));
        // Worked example, going down: the question names the folder above with 0 files, while the
        // six files that get sorted are in the folder below.
        const QString asked = down ? above : below;
        const QString sorted = down ? below : above;
        put(sorted, Six, Day);
        TForm1& window = startOn(asked);
        // Answered, the question about one folder is followed by a pump
        // that brings the other.
        QTimer::singleShot(0, &window, [&] { window.JvDirectoryEdit1->setDirectory(sorted); });
        boxes.shown.clear();
        sortConfirmed(window);

        const QStringList texts = boxTexts();
        // Two boxes, with no busy box between the question and the summary.
        EXPECT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
        EXPECT_EQ(texts.value(0), question("ANNEE ", 0, asked));
        EXPECT_TRUE(texts.value(1).startsWith("6 fichiers rangés")) << texts.value(1).toStdString();
        EXPECT_EQ(textfiles::entriesOf(sorted + "/2024"), Six);
    }
}

// A timer tick that meets another process's lock must skip quietly, without turning the automatic
// mode off.
TEST_F(Unit1OnePassTest, ATickThatFindsTheTreeBusyDoesNothingAndTheModeStaysOn) {
    for (const Holder& holder : Holders) {
        SCOPED_TRACE(std::string("another process ") + holder.where);
        const QString parent = root + "/" + holder.where;
        const QString folder = parent + "/work";
        ASSERT_TRUE(QDir(folder).mkpath("Vacances"));
        put(folder, Six, Day);
        TForm1& window = startOn(folder);
        // Clicking the LED turns the automatic mode on; the assert checks that its timer started.
        QTest::mouseClick(window.JvLED1, Qt::LeftButton);
        ASSERT_TRUE(window.Timer1->isActive());
        const tree::Snapshot before = tree::snapshot(FileSystem::encode(parent));
        LockHolder other(parent + holder.held);
        ASSERT_TRUE(other.held());

        // The tick handler is called directly, so the test does not wait for the timer.
        window.Timer1Timer(window.Timer1);

        EXPECT_TRUE(boxes.shown.isEmpty()) << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(tree::snapshot(FileSystem::encode(parent)), before);
        // The timer, the checkbox and the LED all stay on after a busy tick.
        EXPECT_TRUE(window.Timer1->isActive());
        EXPECT_TRUE(window.chk_AUTO->isChecked());
        EXPECT_TRUE(window.JvLED1->active());

        ASSERT_TRUE(other.kill());
        // The files were just written: a tick takes them once left alone for
        // a whole tick, shortened here.
        window.Timer1->setInterval(100);
        // The sleep matches the new 100 ms interval, so the freshly written files count as left
        // alone for a whole tick.
        QThread::msleep(100);
        window.Timer1Timer(window.Timer1);
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxTexts().join(" | ").toStdString();
        // Once the lock is gone, the next tick sorts all six files and still shows no box.
        EXPECT_EQ(textfiles::entriesOf(folder + "/2024"), Six);
        EXPECT_TRUE(window.Timer1->isActive());
    }
}

TEST_F(Unit1OnePassTest, AnotherUsersLocksOnTheFoldersOfTheTreeStopNoPass) {
    // Acting as another user needs root, so the test is skipped for any other user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    put(inbox, Six, Day);
    TForm1& window = startOn(inbox);
    // Another user reads its way down to the folder and locks what it reads,
    // from the test's own folder on.
    const QByteArray top = FileSystem::encode(root);
    // Mode 0755 on the test's root lets the other user go down through it to the inbox.
    ASSERT_EQ(::chmod(top.constData(), 0755), 0);
    // Exclusive flock locks taken by another user on the root and the inbox.
    OtherUserLocks nobody({{top, LOCK_EX}, {FileSystem::encode(inbox), LOCK_EX}});
    ASSERT_TRUE(nobody.held());

    sortConfirmed(window);

    // The usual question and summary: locks held by another user do not count as a busy tree.
    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 6, inbox), SummaryText(6, 0)}));
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), Six);
}
