/*
 * Tests the folder sort on the window's "Dossiers" page. Each test builds dated sub-folders under
 * the fixture's folders, opens the window on one of them, runs a confirmed sort and checks four
 * things: the boxes shown, where each sub-folder ends up, the status bar, gauge and folder list,
 * and the two log files. The fixture class adds helpers for building dated folders, starting the
 * window on a folder, queueing a step into a running sort, spelling the expected question, and
 * reading the list's child rows. Answers to boxes are queued with boxes.answer before the click
 * that raises them.
 */
#include "SortFixture.h"

#include "AppControl.h"
#include "Exception.h"
#include "FileSizeLimit.h"
#include "FileSystem.h"
#include "KilledChild.h"
#include "QtPrinters.h"
#include "SeamGuard.h"
#include "ShellMove.h"
#include "SortLogs.h"
#include "SortRules.h"
#include "TreeFixture.h"
#include "UserLocale.h"
#include "tovu_ini.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/mount.h>

namespace {

// Helpers shared by the folder-sort tests, built on SortFixture's window, box recorder and shell
// recorder.
class Unit1FolderSortTest : public SortFixture {
protected:
    // Sub-folders of `parent`, each holding f.txt with its folder's name, last
    // written at noon on `day`: set last, since filling a folder changes it.
    static void subFolders(const QString& parent, const QStringList& names, const QDate& day) {
        for (const QString& name : names) {
            // Paths go to the tree helpers as bytes from FileSystem::encode, so a name that is not
            // UTF-8 reaches the disk unchanged.
            const QByteArray path = FileSystem::encode(parent + "/" + name);
            tree::makeDir(path);
            tree::writeFile(path + "/f.txt", FileSystem::encode(name));
            tree::setTime(path, QDateTime(day, QTime(12, 0)).toSecsSinceEpoch());
        }
    }

    // The window shown on `folder`, its "Dossiers" page in front.
    TForm1& startOn(const QString& folder) {
        TForm1& window = start();
        window.show();
        // The directory is set before the page is switched, so the list is already on `folder`
        // when the page comes to the front.
        window.JvDirectoryEdit1->setDirectory(folder);
        window.PageControl_Fichiers->setCurrentIndex(1);
        return window;
    }

    // Runs Step once, from the event loop, at the first pump of the sort after
    // the walk has its rows.
    static void atFirstPumpOfTheSort(TForm1& window, std::function<void()> Step) {
        // The flag is shared because connect stores a copy of the lambda. std::exchange returns
        // the old value and sets it true, so only the first change seen during a running sort
        // schedules Step. Changes made while no sort is running, such as startOn's own
        // setDirectory, are passed over by the SortRunning test.
        auto scheduled = std::make_shared<bool>(false);
        QObject::connect(window.JvDirectoryListBox1, &DirectoryListBox::change, &window,
                         [&window, scheduled, Step = std::move(Step)] {
                             if (!window.SortRunning || std::exchange(*scheduled, true))
                                 return;
                             // A zero-delay timer defers Step to the next time the sort lets the
                             // event loop run, instead of running it inside the list's change
                             // signal.
                             QTimer::singleShot(0, &window, Step);
                         });
    }

    // Expected text of the confirmation box. `words` names the ticked criteria, for example "ANNEE
    // " with only the year ticked or "ANNEE JOUR" with year and day. `count` is the number of
    // sub-folders, and lines end with CRLF.
    static QString question(const QString& words, int count, const QString& folder) {
        return "RANGEMENT des DOSSIERS\r\n\r\nVoulez-vous ranger par " + words +
               QString("\r\n\r\n les %1 \"Dossiers\" présents dans le dossier ").arg(count) +
               folder + "\r\n\r\n";
    }

    // The names of the rows below the folder list's own row.
    static QStringList listed(const TForm1& window) {
        QStringList names;
        const QStringList rows = window.JvDirectoryListBox1->items();
        // Rows after itemIndex are the children of the list's current folder. section('/', -1)
        // keeps only the last path part, so "…/inbox/ab" gives "ab".
        for (qsizetype row = window.JvDirectoryListBox1->itemIndex() + 1; row < rows.size(); ++row)
            names << rows[row].section('/', -1);
        return names;
    }
};

} // namespace

TEST_F(Unit1FolderSortTest, DatedSubFoldersGoWholeIntoYearFoldersFromTheLastRowUp) {
    // ab is dated 2023 and the other three 2024. notes.txt is a file, so the question counts 4
    // sub-folders, not 5.
    subFolders(inbox, {"ab"}, QDate(2023, 5, 1));
    subFolders(inbox, {"ba", "ca", "z"}, QDate(2024, 3, 7));
    writeText(inbox + "/notes.txt", "x");
    TForm1& window = startOn(inbox);
    sortConfirmed(window);

    // The summary lists ca, ba, ab: the walk starts at the list's last row. z is the one ignored
    // name.
    ASSERT_EQ(boxTexts(),
              (QStringList{question("ANNEE ", 4, inbox),
                           "3 dossiers rangés\r\n\r\nca\r\nba\r\nab\r\n\r\n\r\n1 dossiers "
                           "ignorés\r\n\r\nz\r\n"}));
    EXPECT_EQ(boxes.shown[1].type, mtInformation);
    EXPECT_EQ(boxes.shown[1].buttons, QStringList{"OK"});
    for (const QString moved : {"2023/ab", "2024/ba", "2024/ca"})
        EXPECT_EQ(readText(inbox + "/" + moved + "/f.txt"), moved.section('/', -1).toUtf8());
    EXPECT_EQ(readText(inbox + "/z/f.txt"), "z") << "a one-letter name is never moved";
    EXPECT_EQ(readText(inbox + "/notes.txt"), "x") << "files stay";
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "3 dossiers rangés, 1 dossiers ignorés");
    // The gauge counts every sub-folder walked, ignored ones included: 3 moved + 1 ignored = 4.
    EXPECT_EQ(window.Gauge1->maxValue(), 4);
    EXPECT_EQ(window.Gauge1->progress(), 4);
    // SORTIVANEPARDATE_LOG appears among the rebuilt rows beside the year folders.
    EXPECT_EQ(listed(window), (QStringList{"2023", "2024", "SORTIVANEPARDATE_LOG", "z"}))
        << "the list is rebuilt";
    EXPECT_EQ(shell.opened, QStringList{inbox});
    EXPECT_EQ(shell.owners, QList<QWidget*>{&window});
    expectIdle(window);
}

TEST_F(Unit1FolderSortTest, EachCriterionGivesItsFolder) {
    // `ticked` spells the boxes to tick: L = chk_ABC, Y = chk_A, M = chk_M, D = chk_D. `placed`
    // gives each expected path under the case's folder, its last part being the sub-folder made.
    struct Case {
        const char* ticked;
        QStringList placed;
    };
    // All folders are dated 2024-01-09, so month is "01" and day "09". With L ticked, the target
    // is the name's first character with its case kept (abc → a, Abd → A), and the D also ticked
    // in that case adds no level.
    const Case cases[] = {
        {"M", {"01/été"}},           {"D", {"09/été"}},
        {"YM", {"2024/01/été"}},     {"MD", {"01/09/été"}},
        {"YMD", {"2024/01/09/été"}}, {"LD", {"a/abc", "A/Abd", "é/été", "P/Photos"}},
    };
    TForm1& window = startOn(root);
    for (const Case& c : cases) {
        // Each case sorts its own folder under root, named by its code, so earlier results never
        // count again in later sub-folders.
        const QString folder = root + "/" + c.ticked;
        ASSERT_TRUE(QDir(root).mkpath(c.ticked));
        for (const QString& path : c.placed)
            subFolders(folder, {path.section('/', -1)}, QDate(2024, 1, 9));
        window.JvDirectoryEdit1->setDirectory(folder);
        const QString ticked = QString::fromLatin1(c.ticked);
        window.chk_ABC->setChecked(ticked.contains('L'));
        window.chk_A->setChecked(ticked.contains('Y'));
        window.chk_M->setChecked(ticked.contains('M'));
        window.chk_D->setChecked(ticked.contains('D'));
        // Cleared per case so the size check sees only this case's question and summary.
        boxes.shown.clear();
        sortConfirmed(window);

        EXPECT_EQ(boxes.shown.size(), 2) << c.ticked;
        for (const QString& path : c.placed) {
            const QString name = path.section('/', -1);
            EXPECT_EQ(readText(folder + "/" + path + "/f.txt"), name.toUtf8()) << c.ticked;
            EXPECT_FALSE(QFile::exists(folder + "/" + name)) << c.ticked;
        }
    }
}

TEST_F(Unit1FolderSortTest, NamesOfOneCharacterOrOfDigitsAndDotsStay) {
    // "😀" is two UTF-16 units in a QString, yet it is expected to stay like the other
    // one-character names. Names made only of digits and dots stay. "12-03" has a hyphen and "12a"
    // a letter, so both move.
    const QStringList ignored{"x", "7", "123", "12.5", "1.2.3", "😀"};
    const QStringList moved{"ab", "12a", "12-03"};
    subFolders(inbox, ignored + moved, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    window.chk_M->setChecked(true);
    // The summary lists the names in the order of the walk, the list's last row first.
    QStringList walked = listed(window);
    std::reverse(walked.begin(), walked.end());
    QString movedLines, ignoredLines;
    for (const QString& name : walked)
        (moved.contains(name) ? movedLines : ignoredLines) += name + "\r\n";
    sortConfirmed(window);

    EXPECT_EQ(boxTexts().value(1), "3 dossiers rangés\r\n\r\n" + movedLines +
                                       "\r\n\r\n6 dossiers ignorés\r\n\r\n" + ignoredLines);
    for (const QString& name : moved)
        EXPECT_EQ(readText(inbox + "/2024/03/" + name + "/f.txt"), name.toUtf8())
            << name.toStdString();
    for (const QString& name : ignored)
        EXPECT_EQ(readText(inbox + "/" + name + "/f.txt"), name.toUtf8()) << name.toStdString();
}

TEST_F(Unit1FolderSortTest, TheSummaryNamesAtMost15FoldersOfEachKind) {
    // Each run makes 2×count folders: m16…m01 (moved) and 16…01 (ignored, digits only), in
    // descending order.
    for (const int count : {15, 16}) {
        const QString folder = root + QString("/by%1").arg(count);
        ASSERT_TRUE(QDir(root).mkpath(folder));
        QStringList names;
        QString movedLines, ignoredLines;
        for (int i = count; i >= 1; --i) {
            names << QString("m%1").arg(i, 2, 10, QChar('0'))
                  << QString("%1").arg(i, 2, 10, QChar('0'));
            // Only the first 15 of each kind, in walk order, are expected by name. For count 16
            // that is i = 16 down to 2, and "..." stands for m01 and 01. For count 15 all are
            // listed and no "..." is added.
            if (i > count - 15) {
                movedLines += names[names.size() - 2] + "\r\n";
                ignoredLines += names.last() + "\r\n";
            }
        }
        if (count > 15) {
            movedLines += "...\r\n";
            ignoredLines += "...\r\n";
        }
        subFolders(folder, names, QDate(2024, 3, 7));
        TForm1& window = startOn(folder);
        boxes.shown.clear();
        sortConfirmed(window);
        EXPECT_EQ(boxTexts().value(1),
                  QString("%1 dossiers rangés\r\n\r\n").arg(count) + movedLines +
                      QString("\r\n\r\n%1 dossiers ignorés\r\n\r\n").arg(count) + ignoredLines);
        // Drops the fixture's window so the next run's startOn begins on a fresh one.
        form.reset();
    }
}

TEST_F(Unit1FolderSortTest, ASummaryThatCannotBeShownIsToldAndTheRunGoesOn) {
    subFolders(inbox, {"ab"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    MessageDialog::Responder recorder;
    recorder = MessageDialog::setResponder([&recorder](const DialogRequest& box) {
        if (box.text.startsWith("1 dossiers rangés"))
            throw Exception("plus de place");
        return recorder(box);
    });
    sortConfirmed(window);
    MessageDialog::setResponder(std::move(recorder));

    // The failed summary becomes a plain box with the exception text. The sort then still rebuilds
    // the list and opens the shell on the folder.
    EXPECT_EQ(boxTexts().value(1), "UNIT1 : 1021 : RangerDossiers :  List_Ignore\r\nplus de place");
    EXPECT_TRUE(boxes.shown.value(1).plain);
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(listed(window), (QStringList{"2024", "SORTIVANEPARDATE_LOG"}));
    EXPECT_EQ(shell.opened, QStringList{inbox});
}

TEST_F(Unit1FolderSortTest, AFailedMoveLeavesTheFolderWholeAndIsStillLogged) {
    subFolders(inbox, {"ab", "cd"}, QDate(2024, 3, 7));
    // A folder already stands at cd's target 2024/03/cd, with its own file. 2024 itself is now a
    // sub-folder of inbox, ignored for its digits-only name.
    ASSERT_TRUE(QDir(inbox).mkpath("2024/03/cd"));
    writeText(inbox + "/2024/03/cd/other.txt", "other");
    const tree::Snapshot before = tree::snapshot(FileSystem::encode(inbox + "/cd"));
    TForm1& window = startOn(inbox);
    window.chk_M->setChecked(true);
    // The question of the folder that stands at cd's place is answered No.
    sortConfirmed(window);

    // Three boxes: the sort question, the Oui/Non question about the existing target, and the
    // summary. cd is neither among the moved nor the ignored.
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[1].buttons, (QStringList{"Oui", "Non"}));
    EXPECT_TRUE(boxes.shown[1].text.startsWith("Le dossier \"" + inbox + "/2024/03/cd\" existe"));
    EXPECT_EQ(boxes.shown[2].text,
              "1 dossiers rangés\r\n\r\nab\r\n\r\n\r\n1 dossiers ignorés\r\n\r\n2024\r\n");
    EXPECT_EQ(tree::snapshot(FileSystem::encode(inbox + "/cd")), before);
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024/03/cd"), QStringList{"other.txt"});
    EXPECT_EQ(readText(inbox + "/2024/03/ab/f.txt"), "ab");

    // Both sub-folders are logged, in the order of the walk, under the
    // target's last name: the month.
    const QLocale locale = UserLocale::current();
    // Log dates are today's date in the user's locale, not the folders' 2024 date.
    const QString today = ShortDate(QDate::currentDate(), locale);
    // The trace log has one section per folder name, with the target's last name as key and today
    // as value. The day journal has today's section, with one key per folder name.
    EXPECT_EQ(filledLines(logs() + "DOSSIERS_TRACE.LOG"),
              (QStringList{"[cd]", "03=" + today, "[ab]", "03=" + today}));
    EXPECT_EQ(
        filledLines(logs() + "DOSSIERS_JOUR.LOG"),
        (QStringList{"[" + JournalDate(QDate::currentDate(), locale) + "]", "cd=03", "ab=03"}));
}

TEST_F(Unit1FolderSortTest, AFailedLogWriteEndsTheRunAndTheModeWithIt) {
    subFolders(inbox, {"ab", "cd"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    // In automatic mode: no question; the error is a box, which ends the mode.
    window.JvLED1Click(window.JvLED1);
    {
        // The limit holds only for this block. It makes the write to the trace log fail, with
        // EFBIG as the expected error text.
        FileSizeLimit full(16);
        window.Button1->click();
    }
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].type, mtError);
    EXPECT_EQ(boxes.shown[0].text, "Impossible d'écrire dans " + logs() + "DOSSIERS_TRACE.LOG\r\n" +
                                       qt_error_string(EFBIG));
    // cd, first in the walk, is already moved when its log write fails. ab is never reached.
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), QStringList{"cd"});
    EXPECT_EQ(readText(inbox + "/ab/f.txt"), "ab");
    EXPECT_TRUE(shell.opened.isEmpty());
    // The error ends automatic mode: the box, the LED and Timer1 are all off.
    EXPECT_FALSE(window.chk_AUTO->isChecked() || window.JvLED1->active() ||
                 window.Timer1->isActive());
    expectIdle(window);
}

TEST_F(Unit1FolderSortTest, AStopEndsTheRunAfterTheFolderBeingMoved) {
    subFolders(inbox, {"da", "db", "dc", "dd", "de"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    // Asked during the run's first pump, seen after its first move.
    QTimer::singleShot(0, &window, [&] { window.Button1->click(); });
    sortConfirmed(window);

    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 5, inbox), "Interruption utilisateur"}));
    EXPECT_EQ(boxes.shown[1].type, mtInformation);
    // Only de, the last row and so first in the walk, is moved before the stop is seen. The status
    // counts the 4 left.
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), QStringList{"de"});
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "4 fichiers restants");
    EXPECT_EQ(listed(window), (QStringList{"da", "db", "dc", "dd", "de"})) << "not rebuilt";
    EXPECT_TRUE(shell.opened.isEmpty());
    expectIdle(window);
}

TEST_F(Unit1FolderSortTest, YearAndDayWithoutMonthWarnsAtTheFirstDatedFolder) {
    // Walk order is x, then ab. x is ignored for its one-letter name, so the warning comes at ab,
    // and nothing is moved.
    subFolders(inbox, {"ab", "x"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    window.chk_D->setChecked(true);
    sortConfirmed(window);

    EXPECT_EQ(boxTexts(),
              (QStringList{question("ANNEE JOUR", 2, inbox),
                           "Vous avez défini des critères de rangements qui ne semblent pas avoir "
                           "été prévus par le  programme"}));
    EXPECT_EQ(boxes.shown[1].type, mtWarning);
    EXPECT_EQ(textfiles::entriesOf(inbox), (QStringList{"ab", "x"}));
    // The run ends on the warning with the status still showing its waiting text.
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "Patientez ...");
    EXPECT_TRUE(shell.opened.isEmpty());
    expectIdle(window);
}

TEST_F(Unit1FolderSortTest, TheProgramsLogFolderStaysWhereItIsAndIsListedAsIgnored) {
    subFolders(inbox, {"zz"}, QDate(2024, 3, 7));
    ASSERT_TRUE(QDir(inbox).mkpath("SORTIVANEPARDATE_LOG"));
    // A trace log from an earlier run, to check that new sections are added beside it.
    writeText(logs() + "DOSSIERS_TRACE.LOG", "[old]\r\nx=01/01/2020\r\n");
    TForm1& window = startOn(inbox);
    window.chk_ABC->setChecked(true);
    sortConfirmed(window);

    // The log folder counts in the question's 2 and is listed as ignored. zz goes under its first
    // letter, z.
    EXPECT_EQ(boxTexts(), (QStringList{question("ALPHA", 2, inbox),
                                       FolderSummaryText(1, {"zz"}, 1, {"SORTIVANEPARDATE_LOG"})}));
    EXPECT_EQ(textfiles::entriesOf(inbox), (QStringList{"SORTIVANEPARDATE_LOG", "z"}));
    const QString today = ShortDate(QDate::currentDate(), UserLocale::current());
    EXPECT_EQ(filledLines(logs() + "DOSSIERS_TRACE.LOG"),
              (QStringList{"[old]", "x=01/01/2020", "[zz]", "z=" + today}))
        << "later entries land beside the earlier ones";
    EXPECT_EQ(readText(inbox + "/z/zz/f.txt"), "zz");
}

TEST_F(Unit1FolderSortTest, TheQuestionCountsTheSubFoldersThereNow) {
    TForm1& window = startOn(inbox);
    // The list has no child rows when the window opens.
    ASSERT_EQ(window.JvDirectoryListBox1->count() - window.JvDirectoryListBox1->itemIndex() - 1, 0);
    // Made after the list was read, as a file sort makes its date folders.
    subFolders(inbox, {"ab", "cd", "2024"}, QDate(2024, 3, 7));
    // Cancelling the question leaves the question as the only box. Its count of 3 comes from the
    // disk at click time, "2024" included.
    boxes.answer(mrCancel);
    window.Button1->click();
    EXPECT_EQ(boxTexts(), QStringList{question("ANNEE ", 3, inbox)});
}

TEST_F(Unit1FolderSortTest, TheListMovedToAParentIsBroughtBackToTheWorkingFolder) {
    subFolders(inbox, {"ab", "cd"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    // A click on the parent's row: the list shows root, whose rows hold inbox.
    window.JvDirectoryListBox1->openRow(window.JvDirectoryListBox1->itemIndex() - 1);
    ASSERT_EQ(window.JvDirectoryListBox1->directory(), root);
    sortConfirmed(window);

    EXPECT_EQ(boxTexts().value(0), question("ANNEE ", 2, inbox));
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), (QStringList{"ab", "cd"}));
    // root's own entries are untouched. The sort works on the edit's folder and brings the list
    // back there.
    EXPECT_EQ(textfiles::entriesOf(root), (QStringList{"bin", "inbox", "work"}));
    EXPECT_EQ(window.JvDirectoryListBox1->directory(), inbox);
}

TEST_F(Unit1FolderSortTest, TheWalkKeepsItsRowsAndRootWhateverHappensBetweenTwoFolders) {
    subFolders(inbox, {"ab", "cd", "ef"}, QDate(2024, 3, 7));
    const QString other = root + "/other";
    subFolders(root, {"other"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    // Once the walk has its rows, the pump after the first move brings
    // another working folder, a list rebuilt on it, and a row that vanished.
    atFirstPumpOfTheSort(window, [&] {
        tree::removeAll(FileSystem::encode(inbox + "/ab"));
        window.JvDirectoryEdit1->setDirectory(other);
        window.JvDirectoryListBox1->reread();
    });
    sortConfirmed(window);

    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), (QStringList{"cd", "ef"}));
    // `other` keeps only the f.txt made by subFolders, so nothing of the sort landed there.
    EXPECT_EQ(textfiles::entriesOf(other), QStringList{"f.txt"});
    EXPECT_EQ(boxTexts().value(1),
              "2 dossiers rangés\r\n\r\nef\r\ncd\r\n\r\n\r\n0 dossiers ignorés\r\n\r\n")
        << "the vanished folder is passed over without a word";
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(shell.opened, QStringList{inbox});
}

TEST_F(Unit1FolderSortTest, ATargetFolderRemovedBetweenTwoFoldersIsMadeAgain) {
    subFolders(inbox, {"ab", "cd"}, QDate(2024, 3, 7));
    const QString aside = root + "/aside";
    TForm1& window = startOn(inbox);
    // The pump after the first move takes its year folder away.
    atFirstPumpOfTheSort(window, [&] {
        ASSERT_EQ(::rename(FileSystem::encode(inbox + "/2024").constData(),
                           FileSystem::encode(aside).constData()),
                  0);
    });
    sortConfirmed(window);

    // cd stays in the renamed folder, while ab lands in a new inbox/2024 made with no box.
    EXPECT_EQ(textfiles::entriesOf(aside), QStringList{"cd"});
    EXPECT_EQ(readText(inbox + "/2024/ab/f.txt"), "ab");
    EXPECT_EQ(boxTexts().value(1),
              "2 dossiers rangés\r\n\r\ncd\r\nab\r\n\r\n\r\n0 dossiers ignorés\r\n\r\n");
    EXPECT_EQ(boxes.shown.size(), 2) << "no box for the folder made again";
}

TEST_F(Unit1FolderSortTest, ALinkToAFolderIsMovedAsTheLink) {
    subFolders(root, {"elsewhere"}, QDate(2024, 3, 7));
    const QByteArray link = FileSystem::encode(inbox + "/shortcut");
    const QByteArray target = FileSystem::encode(root + "/elsewhere");
    // The folder list shows the link as a sub-folder named shortcut.
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
    const tree::Snapshot before = tree::snapshot(target);
    TForm1& window = startOn(inbox);
    ASSERT_EQ(listed(window), QStringList{"shortcut"});
    sortConfirmed(window);

    QByteArray moved;
    // After the move, the link still points at the same target, and the target's tree is
    // unchanged.
    EXPECT_EQ(FileSystem::readLink(FileSystem::encode(inbox + "/2024/shortcut"), &moved), 0);
    EXPECT_EQ(moved, target);
    EXPECT_FALSE(tree::exists(link));
    EXPECT_EQ(tree::snapshot(target), before);
}

TEST_F(Unit1FolderSortTest, AFolderMovedToAnotherFileSystemArrivesWhole) {
    // The test is skipped when /dev/shm is missing or is on the same device as root, since then no
    // move would cross file systems.
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-folders-XXXXXX"));
    if (!shm.isValid() || tree::deviceOf("/dev/shm") == tree::deviceOf(FileSystem::encode(root)))
        GTEST_SKIP() << "no second file system at /dev/shm";
    // The year folder is a link to the other file system.
    ASSERT_EQ(::symlink(FileSystem::encode(shm.path()).constData(),
                        FileSystem::encode(inbox + "/2024").constData()),
              0);
    subFolders(inbox, {"trip"}, QDate(2024, 3, 7));
    const QByteArray trip = FileSystem::encode(inbox + "/trip");
    tree::makeDir(trip + "/day 1");
    tree::writeFile(trip + "/day 1/photo.jpg", QByteArray(300000, 'p'));
    // Set after filling, as in subFolders, so trip keeps its 2024-03-07 date.
    tree::setTime(trip, QDateTime(QDate(2024, 3, 7), QTime(12, 0)).toSecsSinceEpoch());
    const tree::Snapshot before = tree::snapshot(trip);
    TForm1& window = startOn(inbox);
    sortConfirmed(window);

    // The year-folder link is walked too, and is ignored for its digits-only name.
    EXPECT_EQ(boxTexts().value(1),
              "1 dossiers rangés\r\n\r\ntrip\r\n\r\n\r\n1 dossiers ignorés\r\n\r\n2024\r\n");
    // The whole tree, with its nested folder and its 300000-byte file, matches at the destination,
    // and the source is gone.
    EXPECT_EQ(tree::snapshot(FileSystem::encode(shm.path()) + "/trip"), before);
    EXPECT_FALSE(tree::exists(trip));
}

TEST_F(Unit1FolderSortTest, ANameThatIsNotUtf8IsSortedAndLoggedByItsBytes) {
    // These bytes are not valid UTF-8. decode gives a QString that encode turns back into the same
    // bytes.
    const QByteArray bytes("\x82t\xE9");
    const QString name = FileSystem::decode(bytes);
    subFolders(inbox, {name}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    window.chk_ABC->setChecked(true);
    sortConfirmed(window);

    // The summary shows U+FFFD where a byte has no UTF-8 reading.
    EXPECT_EQ(boxTexts().value(1),
              "1 dossiers rangés\r\n\r\n\uFFFDt\uFFFD\r\n\r\n\r\n0 dossiers ignorés\r\n\r\n");
    // The letter folder is named by the name's first byte alone, and the sub-folder keeps all its
    // bytes.
    EXPECT_EQ(tree::readAll(FileSystem::encode(inbox) + "/\x82/" + bytes + "/f.txt"), bytes);
    EXPECT_FALSE(tree::exists(FileSystem::encode(inbox) + "/" + bytes));
    const QLocale locale = UserLocale::current();
    const QString letter = FileSystem::decode("\x82");
    // Both logs key on the decoded name. The trace value is today's date, and the journal value is
    // the letter folder's decoded name.
    EXPECT_EQ(ReadIniString(TraceSection(name), letter, "", logs() + "DOSSIERS_TRACE.LOG"),
              ShortDate(QDate::currentDate(), locale));
    EXPECT_EQ(ReadIniString(JournalDate(QDate::currentDate(), locale), name, "",
                            logs() + "DOSSIERS_JOUR.LOG"),
              letter);
}

TEST_F(Unit1FolderSortTest, AMoveKilledOnTheWayToAnotherDiskIsFinishedByTheNextSort) {
    // The year folder is another file system, a tmpfs of this test's own.
    const QString year = inbox + "/2019";
    ASSERT_TRUE(QDir(inbox).mkpath("2019"));
    const QByteArray mount = FileSystem::encode(year);
    // A tmpfs mounted at inbox/2019 makes the year folder another file system. The test is skipped
    // when the mount call fails.
    if (::mount("sortivane-test", mount.constData(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: errno " << errno;
    // MNT_DETACH unmounts even if something still uses the mount when the test ends.
    const auto unmount = qScopeGuard([&] { ::umount2(mount.constData(), MNT_DETACH); });
    const QByteArray source = FileSystem::encode(inbox + "/Vacances");
    tree::makeDir(source);
    // Four 64 KiB files, 256 KiB in all, well within the 8 MB tmpfs.
    for (int i = 1; i <= 4; ++i)
        tree::writeFile(source + "/p" + QByteArray::number(i) + ".jpg",
                        QByteArray(64 << 10, char('0' + i)));
    tree::setTime(source, QDateTime(QDate(2019, 7, 14), QTime(12, 0)).toSecsSinceEpoch());
    const tree::Snapshot before = tree::snapshot(source);

    // Killed once the first file is set aside, all four copied.
    ASSERT_TRUE(killed::inChild([&] {
        const SeamGuard kill(&ShellMove::setAsideWatch,
                             [](const QByteArray&) { ::raise(SIGKILL); });
        ShellMove::move(inbox + "/Vacances", year + "/Vacances");
    }));
    TForm1& window = startOn(inbox);
    window.PageControl_Fichiers->setCurrentIndex(1);
    // Answers are queued in order: OK to the sort question, then Yes to the question about the
    // existing 2019/Vacances.
    boxes.answer(mrOk);
    boxes.answer(mrYes); // add to the folder that stands there
    window.Button1->click();

    // The finished folder holds each of the four files once, with its content as before, and the
    // source is gone.
    EXPECT_EQ(tree::snapshot(mount + "/Vacances"), before) << "each file once, as it was";
    EXPECT_FALSE(tree::exists(source));
    const QString thisYear = QString::number(QDate::currentDate().year());
    // No folder for the current year is made, so the sort still files Vacances under 2019.
    EXPECT_FALSE(tree::exists(FileSystem::encode(inbox + "/" + thisYear)))
        << "the folder's date changed";
    expectIdle(window);
}
