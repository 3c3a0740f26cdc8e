/*
 * Drives a TForm1 through SortFixture to check each outcome of a file sort. Files are put with a
 * chosen date, the window is started on a folder, and sortConfirmed answers its question.
 * Afterwards the tests read the recorded message boxes, the folders the shell opened, the trash,
 * the status bar, the gauge and the log files. Criteria checkboxes decide the target folders:
 * year, month, day or first letter. Copies are trashed only after their log entries are written,
 * and the CopiedFiles batch is also driven directly. Failures, stop requests, ignored files, the
 * automatic and silent modes, and closing after a run each get a case.
 */
#include "SortFixture.h"

#include "CopiedFiles.h"

#include "AppControl.h"
#include "DateTimeValue.h"
#include "DirectorySearch.h"
#include "FileSizeLimit.h"
#include "FileSystem.h"
#include "FolderRules.h"
#include "PathText.h"
#include "QtPrinters.h"
#include "SortLogs.h"
#include "SortRules.h"
#include "TreeFixture.h"
#include "UserLocale.h"
#include "tovu_FILE.h"
#include "tovu_ini.h"

#include <QAction>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Unit1SortTest = SortFixture;

} // namespace

// Year is ticked by default, so the question reads "ANNEE MOIS"; "notes" has no extension and is
// still sorted.
TEST_F(Unit1SortTest, FilesGoIntoYearAndMonthFoldersAndTheirOriginalsToTheTrash) {
    put(inbox, {"x.jpg", "notes"}, QDate(2024, 3, 7));
    put(inbox, {"y.txt"}, QDate(2023, 12, 1));
    TForm1& window = startOn(inbox);
    window.chk_M->setChecked(true);
    sortConfirmed(window);

    ASSERT_EQ(boxTexts(), (QStringList{question("ANNEE MOIS ", 3, inbox),
                                       "3 fichiers rangés 0 fichiers ignorés"}));
    // The question is a confirmation; the summary is an information box with a single OK button.
    EXPECT_EQ(boxes.shown[0].type, mtConfirmation);
    EXPECT_EQ(boxes.shown[1].type, mtInformation);
    EXPECT_EQ(boxes.shown[1].buttons, QStringList{"OK"});

    for (const auto& [name, folder] :
         {std::pair{"x.jpg", "2024/03"}, {"notes", "2024/03"}, {"y.txt", "2023/12"}}) {
        const QString original = inbox + "/" + name;
        EXPECT_EQ(readText(inbox + "/" + folder + "/" + name), name);
        EXPECT_FALSE(QFile::exists(original)) << name;
        // The original is gone from the folder yet kept in the trash with its bytes, so it can be
        // restored.
        EXPECT_EQ(trashedContents(original), QList<QByteArray>{name}) << "restorable: " << name;
    }
    // The status bar writes the counts with a comma, and its second panel shows the target of the
    // last file handled.
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "3 fichiers rangés, 0 fichiers ignorés");
    EXPECT_EQ(window.JvStatusBar1->panelText(1), "=> Dossier = 2024/03/");
    EXPECT_EQ(window.Gauge1->maxValue(), 3);
    EXPECT_EQ(window.Gauge1->progress(), 3);
    expectIdle(window);
    // Each folder the shell opened is recorded with its owner window; here only the inbox is
    // opened, owned by this window.
    EXPECT_EQ(window.JvFileListBox1->count(), 0) << "the list is read again at the end";
    EXPECT_EQ(shell.opened, QStringList{inbox});
    EXPECT_EQ(shell.owners, QList<QWidget*>{&window});
}

TEST_F(Unit1SortTest, EachCriterionGivesItsFolder) {
    struct Case {
        // Letters stand for the checkboxes: Y for chk_A, M for chk_M, D for chk_D, L for chk_ABC.
        const char* ticked;
        // Paths expected relative to the case's folder. Dated 2024-01-09, a file goes to 2024, 01
        // and 09 for Y, M and D.
        QStringList placed;
    };
    const Case cases[] = {
        {"Y", {"2024/été.jpg"}},
        {"M", {"01/été.jpg"}},
        {"D", {"09/été.jpg"}},
        {"YM", {"2024/01/été.jpg"}},
        {"MD", {"01/09/été.jpg"}},
        {"YMD", {"2024/01/09/été.jpg"}},
        // The last file handled is the first row, abc.txt.
        {"LD", {"a/abc.txt", "A/Abd.txt", "é/été.jpg"}},
    };
    // One window serves every case; only its field and ticks change.
    TForm1& window = startOn(root);
    for (const Case& c : cases) {
        const QString folder = root + "/" + c.ticked;
        ASSERT_TRUE(QDir(root).mkpath(c.ticked));
        for (const QString& path : c.placed)
            put(folder, {PathText::lastElement(path)}, QDate(2024, 1, 9));
        window.JvDirectoryEdit1->setDirectory(folder);
        const QString ticked = QString::fromLatin1(c.ticked);
        // All four boxes are set in every case, so no case inherits the ticks of the one before.
        window.chk_ABC->setChecked(ticked.contains('L'));
        window.chk_A->setChecked(ticked.contains('Y'));
        window.chk_M->setChecked(ticked.contains('M'));
        window.chk_D->setChecked(ticked.contains('D'));
        boxes.shown.clear();
        sortConfirmed(window);

        EXPECT_EQ(boxes.shown.size(), 2) << c.ticked;
        for (const QString& path : c.placed) {
            const QString name = PathText::lastElement(path);
            EXPECT_EQ(readText(folder + "/" + path), name.toUtf8()) << c.ticked;
            EXPECT_FALSE(QFile::exists(folder + "/" + name)) << c.ticked;
        }
        EXPECT_EQ(window.JvStatusBar1->panelText(1),
                  "=> Dossier = " + PathText::folderPart(c.placed.front()))
            << c.ticked;
    }
}

// Year stays ticked by default, so adding day gives "ANNEE JOUR"; the pass warns at its first file
// and ends.
TEST_F(Unit1SortTest, YearAndDayWithoutMonthWarnsAtTheFirstFileAndMovesNothing) {
    put(inbox, {"x.jpg", "y.jpg"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    window.chk_D->setChecked(true);
    sortConfirmed(window);

    ASSERT_EQ(boxTexts(),
              (QStringList{question("ANNEE JOUR", 2, inbox),
                           "Vous avez défini des critères de rangements qui ne semblent pas avoir "
                           "été prévus par le  programme"}));
    EXPECT_EQ(boxes.shown[1].type, mtWarning);
    EXPECT_EQ(textfiles::entriesOf(inbox), (QStringList{"x.jpg", "y.jpg"}));
    EXPECT_TRUE(shell.opened.isEmpty());
    // The status panel keeps its waiting text, because no summary was reached.
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "Patientez ...");
    expectIdle(window);
}

// Dates before 1900 count as no date, and a file without one is left where it is, with no box of
// its own.
TEST_F(Unit1SortTest, UndatedFilesStayWithoutAWord) {
    // Dates before 1900 need a file system that keeps them, such as tmpfs.
    QTemporaryDir old(QStringLiteral("/dev/shm/sortivane-undated-XXXXXX"));
    if (!old.isValid())
        GTEST_SKIP() << "no /dev/shm";
    put(old.path(), {"old.jpg", "older.jpg"}, QDate(2024, 3, 7));
    ASSERT_TRUE(setModified(old.path() + "/old.jpg", QDateTime(QDate(1899, 12, 31), QTime(23, 0))));
    ASSERT_TRUE(setModified(old.path() + "/older.jpg", QDateTime(QDate(1850, 6, 1), QTime(9, 0))));
    // If the file system stores a different year, the case cannot be built and is skipped.
    if (DateTimeValue::toDateTime(GetFileTimeStamp(old.path() + "/old.jpg")).date().year() != 1899)
        GTEST_SKIP() << "the file system cannot keep a date before 1900";

    TForm1& window = startOn(old.path());
    // The letter criterion is ticked on top of the year, so the second round runs with both, and
    // both files are still ignored.
    for (QCheckBox* criterion : {window.chk_A, window.chk_ABC}) {
        criterion->setChecked(true);
        boxes.shown.clear();
        shell.opened.clear();
        sortConfirmed(window);
        EXPECT_EQ(boxTexts().value(1), "0 fichiers rangés 2 fichiers ignorés");
        EXPECT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(textfiles::entriesOf(old.path()), (QStringList{"old.jpg", "older.jpg"}));
        EXPECT_EQ(window.JvStatusBar1->panelText(0), "Patientez ...");
        EXPECT_EQ(shell.opened, QStringList{old.path()});
    }
}

TEST_F(Unit1SortTest, TheProgramsOwnFilesAreIgnored) {
    // The settings file and the log text file are both skipped, though the second is in lower
    // case.
    put(inbox, {"a.jpg", "SortivaneParDate.INI", "zz-sortivanepardate.txt"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    sortConfirmed(window);
    EXPECT_EQ(boxTexts().value(1), "1 fichiers rangés 2 fichiers ignorés");
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "1 fichiers rangés, 2 fichiers ignorés");
    // The log folder is made by the single sorted file's pass, beside the year folder.
    EXPECT_EQ(textfiles::entriesOf(inbox),
              (QStringList{"2024", "SORTIVANEPARDATE_LOG", "SortivaneParDate.INI",
                           "zz-sortivanepardate.txt"}));

    // A working folder whose path holds the program's name: every file is its own.
    const QString own = root + "/Mes SortiVaneParDate";
    ASSERT_TRUE(QDir(root).mkpath(own));
    put(own, {"1", "2", "3", "4", "5"}, QDate(2024, 3, 7));
    window.JvDirectoryEdit1->setDirectory(own);
    boxes.shown.clear();
    sortConfirmed(window);
    EXPECT_EQ(boxTexts().value(1), "0 fichiers rangés 5 fichiers ignorés");
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "Patientez ...");
    EXPECT_EQ(textfiles::entriesOf(own).size(), 5);
}

// y.jpg, dated 2023, needs a folder named 2023, but a file already has that name; x.jpg meets an
// older file of its name in 2024.
TEST_F(Unit1SortTest, AFailedCopyIsToldAndItsSourceStays) {
    put(inbox, {"x.jpg", "2023"}, QDate(2024, 3, 7));
    put(inbox, {"y.jpg"}, QDate(2023, 5, 1));
    ASSERT_TRUE(QDir(inbox).mkpath("2024"));
    writeText(inbox + "/2024/x.jpg", "older");
    TForm1& window = startOn(inbox);
    sortConfirmed(window);

    // y.jpg first: its folder is taken by a file; then x.jpg meets a file of its name.
    EXPECT_EQ(boxTexts(),
              (QStringList{question("ANNEE ", 3, inbox),
                           "Echec de création du dossier \r\n\r\nDOSSIER=\"" + inbox + "/2023\"",
                           "#740: Echec copie\r\n\r\ny.jpg\r\n\r\nDans \r\n\r\n" + inbox + "/2023",
                           "#740: Echec copie\r\n\r\nx.jpg\r\n\r\nDans \r\n\r\n" + inbox + "/2024",
                           "1 fichiers rangés 2 fichiers ignorés"}));
    // The copy-failure box is plain.
    EXPECT_TRUE(boxes.shown[2].plain);
    EXPECT_EQ(readText(inbox + "/x.jpg"), "x.jpg");
    // The existing file in 2024 keeps its own content and is not overwritten.
    EXPECT_EQ(readText(inbox + "/2024/x.jpg"), "older");
    EXPECT_EQ(readText(inbox + "/y.jpg"), "y.jpg");
    EXPECT_EQ(readText(inbox + "/2024/2023"), "2023");
    EXPECT_TRUE(trashedContents(inbox + "/x.jpg").isEmpty());
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "1 fichiers rangés, 2 fichiers ignorés");
}

// Ten files and four ways to ask for a stop; each is asked at the first pump and seen after the
// first copy, so only one file, "9", is sorted.
TEST_F(Unit1SortTest, EveryStopRequestEndsTheRunAfterTheFirstCopiedFile) {
    struct Case {
        const char* name;
        std::function<void(TForm1&)> request;
    };
    const Case cases[] = {
        {"typed key",
         [](TForm1& window) {
             window.JvFileListBox1->setFocus();
             QTest::keyClick(window.JvFileListBox1, Qt::Key_S);
         }},
        {"sort button",
         [](TForm1& window) {
             // Pressing the sort button mid-run gives back its label at once, while the running
             // flag stays set until the run ends.
             window.Button1->click();
             EXPECT_EQ(window.Button1->text(), "Ranger tout!") << "at once";
             EXPECT_TRUE(window.SortRunning);
         }},
        {"close",
         [this](TForm1& window) {
             // A close asked for during a run is refused, and the window stays open.
             EXPECT_FALSE(window.close());
             EXPECT_TRUE(window.isVisible());
             EXPECT_FALSE(QFile::exists(defaultIni)) << "a refused close saves nothing";
         }},
        {"flatten stop button",
         [](TForm1& window) {
             window.Button3->click();
         }},
    };
    const QStringList ten{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const Case& c : cases) {
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(root).mkpath(c.name));
        put(folder, ten, QDate(2024, 3, 7));
        TForm1& window = startOn(folder);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        boxes.shown.clear();
        // Asked during the run's first pump, seen after its first copied file.
        QTimer::singleShot(0, &window, [&] { c.request(window); });
        sortConfirmed(window);

        EXPECT_EQ(boxTexts(),
                  (QStringList{question("ANNEE ", 10, folder), "Interruption utilisateur"}))
            << c.name;
        // The walk starts at the last row, so "9" is the only file copied before the stop.
        EXPECT_EQ(textfiles::entriesOf(folder + "/2024"), QStringList{"9"}) << c.name;
        EXPECT_EQ(window.JvStatusBar1->panelText(0), "9 fichiers restants") << c.name;
        EXPECT_EQ(window.JvFileListBox1->count(), 10) << "not read again after a stop";
        EXPECT_TRUE(shell.opened.isEmpty()) << c.name;
        EXPECT_TRUE(Flag_Stop);
        expectIdle(window);
    }
}

// Four ways a click does not sort: no criterion, a cancelled question, a flatten running, and a
// cancelled folder sort.
TEST_F(Unit1SortTest, NothingIsSortedWithoutCriterionOrConfirmation) {
    put(inbox, {"x.jpg"}, QDate(2024, 3, 7));
    ASSERT_TRUE(QDir(inbox).mkpath("sub1"));
    ASSERT_TRUE(QDir(inbox).mkpath("sub2"));
    TForm1& window = startOn(inbox);

    window.chk_A->setChecked(false);
    window.Timer1->start();
    window.Button1->click();
    // With no criterion a plain box is shown, and the running timer is stopped.
    EXPECT_EQ(boxTexts(), QStringList{"Vous n'avez pas défini de critères de tri !"});
    EXPECT_TRUE(boxes.shown[0].plain);
    EXPECT_FALSE(window.Timer1->isActive());

    window.chk_A->setChecked(true);
    window.chk_AutoClose->setChecked(true);
    boxes.shown.clear();
    boxes.answer(mrCancel);
    window.Button1->click();
    // The question mentions the automatic close; cancelling it neither ends the program nor saves
    // the settings.
    EXPECT_EQ(boxTexts(),
              QStringList{question("ANNEE ", 1, inbox, "Fermeture automatique activée")});
    EXPECT_FALSE(AppControl::terminated()) << "a refused sort does not close the program";
    EXPECT_FALSE(QFile::exists(defaultIni));

    window.chk_AutoClose->setChecked(false);
    // The flag is set by hand, so the click meets a running flatten and returns without a box.
    window.FlattenRunning = true;
    boxes.shown.clear();
    window.Button1->click();
    EXPECT_TRUE(boxes.shown.isEmpty()) << "nothing while a flatten runs";
    window.FlattenRunning = false;

    window.PageControl_Fichiers->setCurrentIndex(1);
    boxes.answer(mrCancel);
    window.Button1->click();
    // On the folder page the question counts the two sub-folders, not the file.
    EXPECT_EQ(boxTexts(),
              QStringList{"RANGEMENT des DOSSIERS\r\n\r\nVoulez-vous ranger par ANNEE \r\n\r\n les "
                          "2 \"Dossiers\" présents dans le dossier " +
                          inbox + "\r\n\r\n"});
    EXPECT_EQ(textfiles::entriesOf(inbox), (QStringList{"sub1", "sub2", "x.jpg"}));
    EXPECT_TRUE(shell.opened.isEmpty());
}

// SaveCountingForm counts the settings saves; with the automatic close ticked, each pass saves
// once and ends the program, even one stopped by the criteria warning.
TEST_F(Unit1SortTest, RangerEtFermerSavesOnceAndEndsAfterEveryPass) {
    put(inbox, {"x.jpg"}, QDate(2024, 3, 7));
    CommandLine::setArguments({program});
    SaveCountingForm window;
    window.show();
    window.JvDirectoryEdit1->setDirectory(inbox);
    window.chk_AutoClose->setChecked(true);
    sortConfirmed(window);
    EXPECT_EQ(boxTexts(),
              (QStringList{question("ANNEE ", 1, inbox, "Fermeture automatique activée"),
                           "1 fichiers rangés 0 fichiers ignorés"}));
    EXPECT_EQ(window.saves, 1);
    EXPECT_TRUE(AppControl::terminated());
    EXPECT_TRUE(filledLines(defaultIni).contains("AUTOCLOSE=1"));

    // The criteria warning ends the pass; the program still closes.
    AppControl::resetTerminated();
    put(inbox, {"y.jpg"}, QDate(2024, 3, 7));
    // Reread so the list shows the new file.
    window.JvFileListBox1->reread();
    // Day with year and without month brings the criteria warning.
    window.chk_D->setChecked(true);
    sortConfirmed(window);
    EXPECT_EQ(window.saves, 2);
    EXPECT_TRUE(AppControl::terminated());
    EXPECT_TRUE(QFile::exists(inbox + "/y.jpg"));
}

TEST_F(Unit1SortTest, AutomaticModeAndSilentModeAskNothing) {
    TForm1& window = startOn(inbox);
    // The file is put after the window starts; the pass takes its names from the field's folder.
    put(inbox, {"x.jpg"}, QDate(2024, 3, 7));
    window.chk_AUTO->setChecked(true);
    // The mode takes a file once left alone for a tick, shortened here.
    window.Timer1->setInterval(100);
    // The sleep matches the 100 ms interval, so the new file counts as left alone for a tick.
    QThread::msleep(100);
    window.Button1->click();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty()) << "the automatic mode opens no window";
    EXPECT_TRUE(QFile::exists(inbox + "/2024/x.jpg"));
    EXPECT_EQ(window.JvFileListBox1->count(), 0) << "the list is still read again";

    put(inbox, {"y.jpg"}, QDate(2024, 3, 7));
    window.chk_AUTO->setChecked(false);
    // With dialogs off and the automatic mode off, no box is shown, but the folder is still
    // opened.
    window.chk_Dialogs->setChecked(false);
    window.Button1->click();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(QFile::exists(inbox + "/2024/y.jpg"));
    EXPECT_EQ(shell.opened, QStringList{inbox});
}

TEST_F(Unit1SortTest, LogsTellWhereEachFileWentAndWhatWasSortedToday) {
    put(inbox, {"notes"}, QDate(2022, 2, 2));
    put(inbox, {"A.doc"}, QDate(2023, 3, 3));
    put(inbox, {"a.txt"}, QDate(2024, 4, 4));
    // A French default locale fixes the day name in the journal section; the guard puts back the
    // system locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    TForm1& window = startOn(inbox);
    sortConfirmed(window);

    // The walk goes from the last row up: notes, a.txt, then A.doc, whose
    // target replaces a.txt's in their shared section.
    const QLocale locale = UserLocale::current();
    const QString logs = inbox + "/SORTIVANEPARDATE_LOG/";
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(JournalDate(QDate::currentDate(), locale),
              today + " (" + QLocale(QLocale::French).dayName(QDate::currentDate().dayOfWeek()) +
                  ")");
    // Trace sections are named by the name without its extension, and a.txt and A.doc share "a".
    // A.doc comes last, so its 2023 folder replaces a.txt's 2024 one.
    EXPECT_EQ(filledLines(logs + "_TRACE.LOG"),
              (QStringList{"[notes]", today + "=" + inbox + "/2022", "[a]",
                           today + "=" + inbox + "/2023"}));
    // The journal has one section for today, with each file name mapped to its extension, empty
    // for "notes".
    EXPECT_EQ(filledLines(logs + "_JOURNAL.LOG"),
              (QStringList{"[" + JournalDate(QDate::currentDate(), locale) + "]",
                           "notes=", "a.txt=.txt", "A.doc=.doc"}));

    // Logging off: nothing is written.
    const QString quiet = root + "/quiet";
    ASSERT_TRUE(QDir(root).mkpath("quiet"));
    put(quiet, {"x.jpg"}, QDate(2024, 3, 7));
    window.JvDirectoryEdit1->setDirectory(quiet);
    window.chk_MOUCHARD->setChecked(false);
    sortConfirmed(window);
    // With logging off, the folder holds only the year folder and no log folder.
    EXPECT_EQ(textfiles::entriesOf(quiet), QStringList{"2024"});
}

TEST_F(Unit1SortTest, AFailedLogWriteEndsTheRunAndPutsItsFileBack) {
    put(inbox, {"a.jpg", "b.jpg"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    window.chk_AutoClose->setChecked(true);
    {
        // Room for the copies, none for a log line.
        FileSizeLimit full(16);
        sortConfirmed(window);
    }
    const QString trace = inbox + "/SORTIVANEPARDATE_LOG/_TRACE.LOG";
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].type, mtError);
    EXPECT_EQ(boxes.shown[1].text,
              "Impossible d'écrire dans " + trace + "\r\n" + qt_error_string(EFBIG));
    EXPECT_EQ(readText(inbox + "/b.jpg"), "b.jpg");
    EXPECT_EQ(readText(inbox + "/a.jpg"), "a.jpg");
    // After the failed log write, both sources stay, the copy already made is removed, and nothing
    // reaches the trash.
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), QStringList{}) << "the copy made goes";
    EXPECT_TRUE(trashedFrom(inbox).isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());
    // Though the automatic close is ticked, the error ends the run before the closing step.
    EXPECT_FALSE(AppControl::terminated()) << "an error skips the closing step";
    expectIdle(window);
}

TEST_F(Unit1SortTest, AnEmptyFolderStillGivesItsSummary) {
    TForm1& window = startOn(inbox);
    sortConfirmed(window);
    EXPECT_EQ(boxTexts(),
              (QStringList{question("ANNEE ", 0, inbox), "0 fichiers rangés 0 fichiers ignorés"}));
    // A folder with no file still gives the question and a 0/0 summary; the gauge maximum is 0,
    // and the folder is opened.
    EXPECT_EQ(window.Gauge1->maxValue(), 0);
    EXPECT_EQ(shell.opened, QStringList{inbox});
    expectIdle(window);
}

// The walk works on the rows and folder it started with: a file removed before its turn is
// ignored, and a new field folder changes nothing until the end.
TEST_F(Unit1SortTest, TheWalkKeepsItsRowsAndFolderWhateverHappensBetweenTwoFiles) {
    put(inbox, {"a.jpg", "b.jpg", "c.jpg"}, QDate(2024, 3, 7));
    ASSERT_TRUE(QDir(root).mkpath("other"));
    TForm1& window = startOn(inbox);
    bool scheduled = false;
    // While the first file is handled, ask for a change at the next pump:
    // a file not yet reached vanishes and another working folder is chosen.
    QObject::connect(window.JvFileListBox1, &QListWidget::currentRowChanged, &window, [&] {
        // std::exchange makes only the first row change schedule the change.
        if (std::exchange(scheduled, true))
            return;
        QTimer::singleShot(0, &window, [&] {
            QFile::remove(inbox + "/a.jpg");
            window.JvDirectoryEdit1->setDirectory(root + "/other");
        });
    });
    sortConfirmed(window);

    EXPECT_EQ(boxTexts().value(1), "2 fichiers rangés 1 fichiers ignorés")
        << "the vanished file is passed over without a word";
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), (QStringList{"b.jpg", "c.jpg"}));
    EXPECT_EQ(shell.opened, QStringList{inbox});
    // The list ends on the folder chosen during the run, while the shell still opens the folder
    // that was sorted.
    EXPECT_EQ(window.JvFileListBox1->directory(), root + "/other");
}

TEST_F(Unit1SortTest, ANameThatIsNotUtf8IsSortedAndLoggedByItsBytes) {
    // The name is built from raw bytes, and encode and decode carry it between bytes and QString.
    const QString name = FileSystem::decode("\x82t\xE9.jpg");
    put(inbox, {name}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    window.chk_ABC->setChecked(true);
    sortConfirmed(window);

    EXPECT_EQ(boxes.shown.size(), 2);
    const QByteArray bytes("\x82t\xE9.jpg");
    // Under the letter criterion the target folder is named by the name's first byte, read back as
    // bytes.
    EXPECT_EQ(tree::readAll(FileSystem::encode(inbox) + "/\x82/" + bytes), bytes);
    EXPECT_FALSE(tree::exists(FileSystem::encode(inbox) + "/" + bytes));
    EXPECT_EQ(trashedContents(inbox + "/" + name), QList<QByteArray>{bytes});
    const QString logs = inbox + "/SORTIVANEPARDATE_LOG/";
    const QLocale locale = UserLocale::current();
    // The trace entry is found through the same helpers the program uses for the section and the
    // key.
    EXPECT_EQ(ReadIniString(TraceSection(name), ShortDate(QDate::currentDate(), locale), "",
                            logs + "_TRACE.LOG"),
              inbox + "/" + FileSystem::decode("\x82"));
    EXPECT_EQ(
        ReadIniString(JournalDate(QDate::currentDate(), locale), name, "?", logs + "_JOURNAL.LOG"),
        ".jpg");
}

// CopiedFiles is driven directly here: copies wait in a batch, and their sources go to the trash
// only once the batch's log entries are written.
TEST_F(Unit1SortTest, ACopiedFileGoesToTheTrashOnlyOnceItsLogEntriesAreWritten) {
    const QDate day(2024, 3, 7);
    put(inbox, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, day);
    const QString logs = inbox + "/SORTIVANEPARDATE_LOG/";
    const QString target = inbox + "/2024";
    ASSERT_TRUE(QDir(inbox).mkpath("2024"));
    const QString shortDay = ShortDate(day, UserLocale::current());
    CopiedFiles copied(inbox);
    // The arguments are the source path, the name, the target folder, whether the file is logged,
    // and its date.
    const auto copy = [&](const char* name, bool logged) {
        return copied.copy(inbox + "/" + name, name, target, logged, day);
    };

    ASSERT_EQ(copy("a.jpg", true), CopiedFiles::Copy::Copied);
    // With nothing written yet, writeWhenDue writes the first copy at once.
    copied.writeWhenDue();
    EXPECT_EQ(trashedContents(inbox + "/a.jpg"), QList<QByteArray>{"a.jpg"})
        << "the first file is written at once";
    EXPECT_EQ(ReadIniString("a", shortDay, "?", logs + "_TRACE.LOG"), target);

    // The next ones wait together, beside their copies, until written.
    ASSERT_EQ(copy("b.jpg", true), CopiedFiles::Copy::Copied);
    ASSERT_EQ(copy("c.jpg", false), CopiedFiles::Copy::Copied);
    EXPECT_TRUE(QFile::exists(inbox + "/b.jpg"));
    EXPECT_EQ(readText(target + "/b.jpg"), "b.jpg");
    EXPECT_EQ(ReadIniString("b", shortDay, "?", logs + "_TRACE.LOG"), "?");
    // sorted() counts only written copies, so it stays at 1 while b and c wait.
    EXPECT_EQ(copied.sorted(), 1);
    copied.write();
    EXPECT_EQ(ReadIniString("b", shortDay, "?", logs + "_TRACE.LOG"), target);
    EXPECT_EQ(
        ReadIniString(JournalDate(day, UserLocale::current()), "b.jpg", "?", logs + "_JOURNAL.LOG"),
        ".jpg");
    // c was copied with logging off, so it has no trace entry, yet it is trashed with the batch.
    EXPECT_EQ(ReadIniString("c", shortDay, "?", logs + "_TRACE.LOG"), "?") << "logged off";
    EXPECT_EQ(trashedContents(inbox + "/b.jpg"), QList<QByteArray>{"b.jpg"});
    EXPECT_EQ(trashedContents(inbox + "/c.jpg"), QList<QByteArray>{"c.jpg"});
    EXPECT_EQ(copied.sorted(), 3);

    // A log that cannot be written puts the batch back: the source stays and
    // its copy goes.
    ASSERT_EQ(copy("d.jpg", true), CopiedFiles::Copy::Copied);
    const QByteArray trace = readText(logs + "_TRACE.LOG");
    {
        FileSizeLimit full(16);
        // The write throws EIniFileException, and the batch is put back.
        EXPECT_THROW(copied.write(), EIniFileException);
    }
    EXPECT_EQ(readText(inbox + "/d.jpg"), "d.jpg");
    EXPECT_FALSE(QFile::exists(target + "/d.jpg"));
    EXPECT_TRUE(trashedFrom(inbox + "/d.jpg").isEmpty());
    EXPECT_EQ(readText(logs + "_TRACE.LOG"), trace);
    // The count stays at 3, and the trace file keeps its bytes from before the failed write.
    EXPECT_EQ(copied.sorted(), 3);
}

TEST_F(Unit1SortTest, APassActsOnTheFolderTheFieldShowsAndOnItsFilesOnly) {
    // Started from a folder of files with an argument that is no folder: the
    // list shows the field's folder, the design one, and the question counts
    // that folder's files. The design folder is the machine's root, which
    // other programs change and lock: a folder of the test's own stands in.
    const QString design = root + "/design";
    ASSERT_TRUE(QDir(root).mkpath("design/sub"));
    put(design, {"a.jpg", "b.jpg"}, QDate(2024, 3, 7));
    // A test folder stands in for the design folder; the guard clears it afterwards.
    TForm1::setDesignFolderForTesting(design);
    const auto designBack = qScopeGuard([] { TForm1::setDesignFolderForTesting({}); });
    const QString launch = root + "/launch";
    ASSERT_TRUE(QDir(root).mkpath("launch"));
    put(launch, {"launched-1.jpg", "launched-2.jpg", "launched-3.jpg"}, QDate(2024, 3, 7));
    const QString previous = QDir::currentPath();
    // The current directory holds three other files, showing the pass does not count the launch
    // folder.
    QDir::setCurrent(launch);
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    // The argument names no folder, so both the field and the list fall back to the design folder.
    TForm1& first = start({root + "/missing"});
    first.show();
    EXPECT_EQ(first.JvDirectoryEdit1->directory(), design);
    EXPECT_EQ(first.JvFileListBox1->directory(), design);
    boxes.shown.clear();
    boxes.answer(mrCancel);
    first.Button1->click();
    // Cancelled, the question counts only the design folder's two files, not its sub-folder.
    EXPECT_EQ(boxTexts(), QStringList{question("ANNEE ", 2, design)});
    EXPECT_EQ(textfiles::entriesOf(design), (QStringList{"a.jpg", "b.jpg", "sub"}));
    // The first window is destroyed before startOn builds the next.
    form.reset();

    // The list shows another folder holding a file of the same name: the
    // pass takes its names from the field's folder, and acts there alone.
    const QString other = root + "/other";
    ASSERT_TRUE(QDir(root).mkpath("other"));
    put(inbox, {"x.jpg", "z.jpg"}, QDate(2024, 3, 7));
    put(other, {"x.jpg", "y.jpg"}, QDate(2024, 3, 7));
    TForm1& window = startOn(inbox);
    // The list is pointed at another folder that holds an x.jpg of its own.
    window.JvFileListBox1->setDirectory(other);
    boxes.shown.clear();
    window.chk_Dialogs->setChecked(false);
    window.Button1->click();
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), (QStringList{"x.jpg", "z.jpg"}));
    EXPECT_EQ(textfiles::entriesOf(other), (QStringList{"x.jpg", "y.jpg"}));
    // After the pass, the list is back on the field's folder.
    EXPECT_EQ(window.JvFileListBox1->directory(), inbox);
    EXPECT_EQ(window.JvStatusBar1->panelText(0), "2 fichiers rangés, 0 fichiers ignorés");
}
