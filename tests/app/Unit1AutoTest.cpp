#include "SortFixture.h"

#include "AppControl.h"
#include "FileSystem.h"
#include "FileTransfer.h"
#include "OtherWriter.h"
#include "QtPrinters.h"
#include "SeamGuard.h"
#include "TreeFixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

#include <fcntl.h>

namespace {

// The three signs of the automatic mode: the menu item's tick, the LED's
// blinking and the timer.
struct Mode {
    bool ticked = false;
    bool blinking = false;
    bool timing = false;
    bool operator==(const Mode&) const = default;
};

void PrintTo(const Mode& m, std::ostream* os) {
    *os << "{tick " << m.ticked << ", LED " << m.blinking << ", timer " << m.timing << "}";
}

const Mode On{true, true, true};
const Mode Off{false, false, false};

class Unit1AutoTest : public SortFixture {
protected:
    // The window shown on the inbox, the mode switched on with the LED.
    TForm1& startInAutomaticMode() {
        TForm1& window = start();
        window.show();
        window.JvDirectoryEdit1->setDirectory(inbox);
        QTest::mouseClick(window.JvLED1, Qt::LeftButton);
        return window;
    }

    static Mode mode(const TForm1& window) {
        return {window.chk_AUTO->isChecked(), window.JvLED1->active(), window.Timer1->isActive()};
    }

    // Files last written on 7 March 2024.
    void drop(const QStringList& names) {
        for (const QString& name : names) {
            writeText(inbox + "/" + name, name.toUtf8());
            tree::setTime(FileSystem::encode(inbox + "/" + name),
                          QDateTime(QDate(2024, 3, 7), QTime(12, 0)).toSecsSinceEpoch());
        }
    }

    // A tick once the files dropped last have been left alone for a whole
    // tick (a file changed within the last tick is still being written), the
    // tick shortened so that the tests wait little.
    static constexpr int kTickMs = 100;
    static void tick(TForm1& window) {
        if (window.Timer1->interval() > kTickMs)
            window.Timer1->setInterval(kTickMs);
        QThread::msleep(kTickMs);
        window.Timer1Timer(window.Timer1);
    }

    QStringList sorted() const { return textfiles::entriesOf(inbox + "/2024"); }
};

} // namespace

TEST_F(Unit1AutoTest, TheMenuItemAndTheLedSwitchAllThreeTogether) {
    TForm1& window = start();
    EXPECT_EQ(mode(window), Off);
    QTest::mouseClick(window.JvLED1, Qt::LeftButton);
    EXPECT_EQ(mode(window), On);
    window.chk_AUTO->trigger();
    EXPECT_EQ(mode(window), Off);
    window.chk_AUTO->trigger();
    EXPECT_EQ(mode(window), On);
    QTest::mouseClick(window.JvLED1, Qt::LeftButton);
    EXPECT_EQ(mode(window), Off);
}

TEST_F(Unit1AutoTest, FiveFilesAreSortedAtTheNextTickWithoutAWordAndTheModeGoesOn) {
    drop({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_TRUE(QDir(inbox).mkpath("sub"));
    TForm1& window = startInAutomaticMode();
    EXPECT_EQ(window.Timer1->interval(), 6000);
    window.Timer1Timer(window.Timer1);
    EXPECT_TRUE(sorted().isEmpty()) << "four files and a sub-folder: nothing";
    EXPECT_EQ(mode(window), On);

    // Switching on with five files waits for the first tick.
    window.chk_AUTO->trigger();
    drop({".e"});
    window.chk_AUTO->trigger();
    EXPECT_TRUE(sorted().isEmpty());
    EXPECT_GT(window.Timer1->remainingTime(), 5000);
    tick(window);
    EXPECT_EQ(sorted(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}))
        << "the hidden file counts, but is not listed";
    EXPECT_EQ(mode(window), On);

    drop({"f.jpg", "g.jpg", "h.jpg", "i.jpg", "j.jpg"});
    tick(window);
    EXPECT_EQ(sorted().size(), 9);
    EXPECT_EQ(mode(window), On);
    EXPECT_TRUE(boxes.shown.isEmpty()) << "no question, no summary";
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(Unit1AutoTest, ARunThatMovesNothingOrShowsABoxEndsTheMode) {
    struct Case {
        const char* name;
        std::function<void(TForm1&)> prepare;
        QStringList told;
    };
    const Case cases[] = {
        {"own files only",
         [this](TForm1&) {
             drop({"sortivanepardate1", "sortivanepardate2", "sortivanepardate3",
                   "sortivanepardate4", "sortivanepardate5"});
         },
         {}},
        {"no criterion",
         [this](TForm1& window) {
             drop({"1", "2", "3", "4", "5"});
             window.chk_A->setChecked(false);
         },
         {"Vous n'avez pas défini de critères de tri !"}},
        {"failed copy",
         [this](TForm1&) {
             drop({"1", "2", "3", "4", "5"});
             ASSERT_TRUE(QDir(inbox).mkpath("2024"));
             writeText(inbox + "/2024/5", "older");
         },
         {"#740: Echec copie\r\n\r\n5\r\n\r\nDans \r\n\r\n" + inbox + "/2024"}},
        {"no sub-folder on the folders page",
         [this](TForm1& window) {
             drop({"1", "2", "3", "4", "5"});
             window.PageControl_Fichiers->setCurrentIndex(1);
         },
         {}},
    };
    for (const Case& c : cases) {
        TForm1& window = startInAutomaticMode();
        c.prepare(window);
        boxes.shown.clear();
        tick(window);
        QStringList told;
        for (const DialogRequest& box : boxes.shown)
            told << box.text;
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_EQ(mode(window), Off) << c.name;
        form.reset();
        QDir(inbox).removeRecursively();
        QDir(root).mkpath("inbox");
    }
}

TEST_F(Unit1AutoTest, OnTheFoldersPageATickRunsTheFolderSort) {
    drop({"1", "2", "3", "4", "5"});
    ASSERT_TRUE(QDir(inbox).mkpath("trip"));
    tree::setTime(FileSystem::encode(inbox + "/trip"),
                  QDateTime(QDate(2024, 3, 7), QTime(12, 0)).toSecsSinceEpoch());
    TForm1& window = startInAutomaticMode();
    window.PageControl_Fichiers->setCurrentIndex(1);
    tick(window);
    EXPECT_EQ(sorted(), QStringList{"trip"});
    EXPECT_EQ(mode(window), On);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(Unit1AutoTest, ATickDuringAFlattenWaitsAndDuringASortAsksItToStop) {
    drop({"1", "2", "3", "4", "5"});
    TForm1& window = startInAutomaticMode();
    window.FlattenRunning = true;
    tick(window);
    EXPECT_TRUE(sorted().isEmpty());
    EXPECT_EQ(mode(window), On);
    // The sort button during a flatten leaves the mode alone too.
    window.Button1->click();
    window.FlattenRunning = false;
    EXPECT_EQ(mode(window), On);

    // Switched on during a sort started with the button; the next tick that
    // finds more than four files is a stop request for that sort.
    QTest::mouseClick(window.JvLED1, Qt::LeftButton);
    ASSERT_EQ(mode(window), Off);
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(window.JvLED1, Qt::LeftButton);
        tick(window);
    });
    boxes.answer(mrOk);
    window.Button1->click();
    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 5, inbox), "Interruption utilisateur"}));
    EXPECT_EQ(sorted().size(), 1);
    EXPECT_EQ(mode(window), On) << "the switch made during the run stands";
}

TEST_F(Unit1AutoTest, ASwitchMadeDuringARunStands) {
    drop({"1", "2", "3", "4", "5"});
    TForm1& window = startInAutomaticMode();
    // Switched off during an automatic sort that moves every file and, with
    // the warnings off, shows no box.
    window.chk_Dialogs->setChecked(false);
    QTimer::singleShot(0, &window, [&] { window.chk_AUTO->trigger(); });
    tick(window);
    EXPECT_EQ(sorted().size(), 5);
    EXPECT_EQ(mode(window), Off);
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Switched on during a sort started with the button, which asked its
    // question and was then stopped. Its files were left alone for a tick:
    // the mode, once on, takes them as a tick would.
    drop({"6", "7"});
    QThread::msleep(kTickMs);
    window.JvFileListBox1->reread();
    window.chk_Dialogs->setChecked(true);
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(window.JvLED1, Qt::LeftButton);
        window.Button1->click();
    });
    boxes.answer(mrOk);
    window.Button1->click();
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown.value(1).text, "Interruption utilisateur");
    EXPECT_EQ(mode(window), On);
}

TEST_F(Unit1AutoTest, AFileInUseIsSortedByTheTickAfterItsWriterClosesIt) {
    // The program's own files, which no sort takes, bring the count over four
    // beside a file that another program is writing.
    drop({"sortivanepardate1", "sortivanepardate2", "sortivanepardate3", "sortivanepardate4"});
    const QByteArray movie = FileSystem::encode(inbox + "/movie.mp4");
    const time_t march = QDateTime(QDate(2024, 3, 7), QTime(12, 0)).toSecsSinceEpoch();
    OtherWriter writer(movie);
    writer.write(QByteArray(64 << 10, 'm'));
    tree::setTime(movie, march);
    TForm1& window = startInAutomaticMode();
    tick(window);
    EXPECT_TRUE(sorted().isEmpty()) << "no cut copy";
    EXPECT_TRUE(tree::exists(movie));
    EXPECT_EQ(mode(window), On) << "the mode waits for the file";

    writer.write(QByteArray(64 << 10, 'n'));
    writer.close();
    tree::setTime(movie, march);
    tick(window);
    EXPECT_EQ(sorted(), QStringList{"movie.mp4"});
    EXPECT_EQ(tree::readAll(FileSystem::encode(inbox + "/2024/movie.mp4")).size(), 128 << 10);
    EXPECT_FALSE(tree::exists(movie));
    EXPECT_EQ(mode(window), On);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Unit1AutoTest, AFileWrittenWithinTheLastTickIsNeitherCopiedNorHeldUntilLeftAlone) {
    // Another program opens, appends to and closes the file every tenth of a
    // second: between two writes nobody has it open, and a lease is granted.
    drop({"sortivanepardate1", "sortivanepardate2", "sortivanepardate3", "sortivanepardate4"});
    const QByteArray capture = FileSystem::encode(inbox + "/capture.log");
    const QByteArray chunk(4096, 'c');
    // Each copy begins with the file it fills; the count of those tells
    // whether any byte was about to be written.
    int copiesBegun = 0;
    const SeamGuard unnamed(&FileTransfer::setUnnamedOpen, [&](const QByteArray& folder) {
        ++copiesBegun;
        return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    });
    TForm1& window = startInAutomaticMode();
    // A shorter tick keeps the test short; the quiet time follows it.
    constexpr int kWriterTickMs = 600;
    window.Timer1->setInterval(kWriterTickMs);
    OtherWriter writer = OtherWriter::appendingEvery(capture, chunk, 100);
    const QStringList before = textfiles::entriesOf(inbox);

    for (int i = 0; i < 6; ++i) {
        QThread::msleep(kWriterTickMs / 3);
        window.Timer1Timer(window.Timer1);
        EXPECT_EQ(copiesBegun, 0) << "tick " << i;
        EXPECT_EQ(textfiles::entriesOf(inbox), before) << "tick " << i << ": no target, no copy";
        EXPECT_EQ(mode(window), On) << "the mode waits for the file";
    }
    writer.close();
    const qint64 written = tree::readAll(capture).size();
    ASSERT_GE(written, 6 * chunk.size());

    // Left alone for a tick, it is sorted whole by the next.
    const QString year = QString::number(
        QDateTime::fromMSecsSinceEpoch(*FileSystem::lastWriteMSecs(capture)).date().year());
    const QByteArray sortedCapture = FileSystem::encode(inbox + "/" + year + "/capture.log");
    QElapsedTimer waited;
    waited.start();
    while (!tree::exists(sortedCapture) && waited.elapsed() < 5 * kWriterTickMs) {
        QThread::msleep(kWriterTickMs / 3);
        window.Timer1Timer(window.Timer1);
    }
    ASSERT_TRUE(tree::exists(sortedCapture)) << "never sorted";
    EXPECT_GE(waited.elapsed(), kWriterTickMs / 2) << "not before it was left alone";
    EXPECT_EQ(tree::readAll(sortedCapture).size(), written);
    EXPECT_FALSE(tree::exists(capture));
    EXPECT_EQ(copiesBegun, 1);
    EXPECT_EQ(mode(window), On);
    EXPECT_TRUE(boxes.shown.isEmpty());
}
