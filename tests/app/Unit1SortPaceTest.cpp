// The sorts at the pace of the screen: what they leave out between two
// looks at the window must not cost a stop request or a file.
#include "SortFixture.h"

#include "CopiedFiles.h"
#include "SortRules.h"

#include <QDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

const QDate Day(2024, 3, 7);

class Unit1SortPaceTest : public SortFixture {
protected:
    void TearDown() override {
        CopiedFiles::setStepWatch({});
        SortFixture::TearDown();
    }

    static QStringList names(int count) {
        QStringList result;
        for (int i = 0; i < count; ++i)
            result << QString("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        return result;
    }
};

TEST_F(Unit1SortPaceTest, AStopAskedForInTheMiddleOfAPassIsSeenBeforeTheNextBatchIsCopied) {
    put(inbox, names(40), Day);
    TForm1& window = startOn(inbox);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.JvFileListBox1->setFocus();
    boxes.shown.clear();
    // Each file slow enough that a batch of log entries gathers a few of
    // them; the key is typed while the third file is handled.
    int copied = 0;
    int copiedAfterBatch = 0;
    bool asked = false;
    bool batchWritten = false;
    CopiedFiles::setStepWatch([&](CopiedFiles::Step step, const QString&) {
        if (step == CopiedFiles::Step::Logged && asked)
            batchWritten = true;
        if (step != CopiedFiles::Step::Copied)
            return;
        QThread::msleep(15);
        copiedAfterBatch += batchWritten ? 1 : 0;
        if (++copied == 3) {
            asked = true;
            QTimer::singleShot(0, &window,
                               [&] { QTest::keyClick(window.JvFileListBox1, Qt::Key_S); });
        }
    });
    sortConfirmed(window);

    ASSERT_EQ(boxTexts().value(1), "Interruption utilisateur");
    EXPECT_EQ(copiedAfterBatch, 0) << copied << " files copied";
    EXPECT_LT(copied, 40);
    const int left = int(QDir(inbox).entryList(QDir::Files).size());
    EXPECT_EQ(left, 40 - copied) << "every file copied is sorted";
    EXPECT_EQ(window.JvStatusBar1->panelText(0), RemainingText(40 - copied));
    EXPECT_EQ(window.JvFileListBox1->currentRow(), 40 - copied) << "the last file's row";
    EXPECT_EQ(window.Gauge1->progress(), copied);
    EXPECT_EQ(window.JvStatusBar1->panelText(1), TargetPanelText("2024"));
    expectIdle(window);
}

TEST_F(Unit1SortPaceTest, ATargetFolderRemovedDuringThePassIsMadeAgain) {
    put(inbox, {"a.jpg", "b.jpg", "c.jpg"}, Day);
    TForm1& window = startOn(inbox);
    boxes.shown.clear();
    // The user removes the year folder, with the first file's copy in it,
    // once that copy stands.
    int copied = 0;
    CopiedFiles::setStepWatch([&](CopiedFiles::Step step, const QString&) {
        if (step == CopiedFiles::Step::Copied && ++copied == 1) {
            ASSERT_TRUE(QDir(inbox + "/2024").removeRecursively());
        }
    });
    sortConfirmed(window);

    EXPECT_EQ(boxTexts().value(1), SummaryText(2, 1)) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(QDir(inbox + "/2024").entryList(QDir::Files), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(readText(inbox + "/c.jpg"), "c.jpg") << "its copy went with the folder: it stays";
}

} // namespace
