/*
 * Drives the main window through start-up, reading settings, saving and closing, using a fixture
 * that builds the window with start(), records message boxes in boxes.shown, and provides the bin,
 * work and root folders and the default settings path. Each test writes a settings file as raw
 * CRLF bytes and starts the window with or without a folder argument. It then checks which file
 * INI_File names, what the folder widgets and check boxes show, which boxes appeared and what
 * reached the disk. Looping tests call form.reset() before the next start so each case gets a
 * fresh window.
 */
#include "WindowFixture.h"

#include "AppControl.h"
#include "FileSystem.h"
#include "FileWatch.h"
#include "FolderRules.h"
#include "MemoryLimit.h"
#include "NotAFile.h"
#include "PipeWatchdog.h"
#include "QtPrinters.h"
#include "Unprivileged.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Label text the window shows when no folder was applied; tests compare against it when reading
// stopped early or never ran.
const QString kDesignLabel = QStringLiteral("DéSortivane");

// Snapshot of the eight option boxes; brace initialisation is positional, so the field order here,
// in optionsOf and in every expected literal must match.
struct Options {
    bool abc, a, m, d, mouchard, autoClose, dialogs, autoMode;
};

// Reads the boxes in the same order as the fields of Options, so the ABC box fills abc, A fills a,
// and so on.
Options optionsOf(const TForm1& f) {
    return {f.chk_ABC->isChecked(),     f.chk_A->isChecked(),        f.chk_M->isChecked(),
            f.chk_D->isChecked(),       f.chk_MOUCHARD->isChecked(), f.chk_AutoClose->isChecked(),
            f.chk_Dialogs->isChecked(), f.chk_AUTO->isChecked()};
}

// Compares all eight fields; tests use it through EXPECT_TRUE, so a failure reports only
// true/false, not which box differed.
bool operator==(const Options& x, const Options& y) {
    return x.abc == y.abc && x.a == y.a && x.m == y.m && x.d == y.d && x.mouchard == y.mouchard &&
           x.autoClose == y.autoClose && x.dialogs == y.dialogs && x.autoMode == y.autoMode;
}

// Design state: only A, MOUCHARD and DIALOGS are ticked; expected whenever no options were
// applied.
const Options kDesignOptions{false, true, false, false, true, false, true, false};

class StartupTest : public WindowFixture {};

} // namespace

// With no argument and no default file, the folder edit shows bin with a trailing slash while both
// list boxes show it without one.
TEST_F(StartupTest, WithoutArgumentOrSettingsTheProgramFolderIsTheWorkingFolder) {
    TForm1& f = start();
    EXPECT_EQ(INI_File, defaultIni);
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), bin + "/");
    EXPECT_EQ(f.JvFileListBox1->count(), 1);
    EXPECT_EQ(f.JvDirectoryListBox1->directory(), bin);
    EXPECT_EQ(f.JvDirectoryListBox2->directory(), bin);
    EXPECT_EQ(f.lbl_derange->text(), FlattenWarning("bin"));
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "1 fichiers à ranger     ");
    EXPECT_TRUE(optionsOf(f) == kDesignOptions);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(defaultIni)) << "start-up writes nothing";
}

// Form1 holds left:top:width:height, so 549 and 411 are the restored size; alpha drives the ABC
// box.
TEST_F(StartupTest, WithoutArgumentTheDefaultSettingsGiveFolderOptionsAndPosition) {
    writeText(defaultIni, "[sortivanepardate]\r\nForm1=120:80:549:411\r\n"
                          "[OPTIONS]\r\nDOSSIER=" +
                              work.toUtf8() +
                              "\r\nPAGE=1\r\nalpha=1\r\nA=1\r\nM=0\r\nD=0\r\nMOUCHARD=oui\r\n"
                              "AUTOCLOSE=1\r\nDIALOGS=0\r\nAUTO=1\r\n");
    TForm1& f = start();
    f.show();
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), work);
    EXPECT_EQ(f.JvFileListBox1->count(), 2);
    EXPECT_EQ(f.lbl_derange->text(), FlattenWarning("work"));
    // "alpha" and "A" both ticked; a word for MOUCHARD keeps its design tick;
    // AUTO and PAGE are written but never read.
    EXPECT_TRUE(optionsOf(f) == (Options{true, true, false, false, true, true, false, false}));
    // PAGE=1 is stored but both page controls stay on index 0, and the timer stays off because
    // AUTO is not applied.
    EXPECT_EQ(f.PageControl_Range->currentIndex(), 0);
    EXPECT_EQ(f.PageControl_Fichiers->currentIndex(), 0);
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_EQ(f.width(), 549);
    EXPECT_EQ(f.height(), 411);
}

TEST_F(StartupTest, AStoredFolderThatIsNoLongerAFolderGivesWayToTheProgramFolder) {
    // A deleted folder, an empty value and a file path all fall back to bin without any message
    // box.
    for (const QString& stored : {root + "/deleted", QString(), work + "/a.txt"}) {
        writeText(defaultIni, "[OPTIONS]\r\nDOSSIER=" + stored.toUtf8() + "\r\n");
        TForm1& f = start();
        EXPECT_EQ(f.JvDirectoryEdit1->directory(), bin + "/") << stored.toStdString();
        EXPECT_TRUE(boxes.shown.isEmpty());
        form.reset();
    }
}

// The default file's alpha=1 must not leak in: only the argument folder's own file is read, giving
// M ticked and DIALOGS cleared on top of the design state.
TEST_F(StartupTest, AFolderArgumentBringsItsOwnSettingsFile) {
    writeText(defaultIni, "[OPTIONS]\r\nDOSSIER=" + bin.toUtf8() + "\r\nalpha=1\r\n");
    writeText(work + "/SortivaneParDate.INI",
              "[OPTIONS]\r\nDOSSIER=" + bin.toUtf8() + "\r\nM=1\r\nDIALOGS=0\r\n");
    // With and without a trailing slash: the edit keeps the argument verbatim, while the list box
    // shows the normalised work path.
    for (const QString& argument : {work, work + "/"}) {
        TForm1& f = start({argument, bin});
        EXPECT_EQ(INI_File, work + "/SortivaneParDate.INI");
        EXPECT_EQ(f.JvDirectoryEdit1->directory(), argument) << "taken as given, DOSSIER unread";
        EXPECT_EQ(f.JvDirectoryListBox1->directory(), work);
        EXPECT_TRUE(optionsOf(f) == (Options{false, true, true, false, true, false, false, false}));
        form.reset();
    }
}

// A single empty argument takes the same path as no argument, with the default settings file and
// no warning.
TEST_F(StartupTest, AnEmptyArgumentCountsAsNone) {
    start({QString()});
    EXPECT_EQ(INI_File, defaultIni);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The default file holds a 300-wide size and alpha=1, so any restored width or ticked ABC box
// would show it was read despite the warning.
TEST_F(StartupTest, AnArgumentThatIsNoFolderIsWarnedAndLeavesTheDesignState) {
    writeText(defaultIni, "[sortivanepardate]\r\nForm1=120:80:300:200\r\n"
                          "[OPTIONS]\r\nalpha=1\r\nA=0\r\n");
    for (const QString& argument : {work + "/a.txt", root + "/missing"}) {
        TForm1& f = start({argument});
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].caption, "Avertissement");
        EXPECT_EQ(boxes.shown[0].text,
                  "Le dossier passé en paramètre n'existe pas\r\n\r\n" + argument);
        EXPECT_EQ(boxes.shown[0].buttons, QStringList{"OK"});
        EXPECT_TRUE(INI_File.isEmpty());
        EXPECT_EQ(f.JvDirectoryEdit1->directory(), "/");
        EXPECT_EQ(f.JvDirectoryListBox1->directory(), "/");
        EXPECT_EQ(f.lbl_derange->text(), kDesignLabel);
        EXPECT_TRUE(optionsOf(f) == kDesignOptions);
        EXPECT_NE(f.width(), 300) << "the stored size is not restored";
        boxes.shown.clear();
        form.reset();
    }
}

// INI_File was left empty by the bad argument, so the save on close targets the default file; A=1
// comes from the design tick.
TEST_F(StartupTest, AfterABadArgumentClosingSavesIntoTheDefaultSettingsFile) {
    TForm1& f = start({root + "/missing"});
    boxes.shown.clear();
    f.show();
    // The user picks a folder: the design one ("/") would put the log folder
    // at the root of this machine.
    f.JvDirectoryEdit1->setDirectory(work);
    EXPECT_TRUE(f.close());
    const QStringList lines = filledLines(defaultIni);
    EXPECT_TRUE(lines.contains("DOSSIER=" + work)) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("A=1"));
    // The log folder is made under the chosen folder, which is why the test sets work before
    // closing.
    EXPECT_TRUE(QFileInfo(work + "/SORTIVANEPARDATE_LOG").isDir());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Reading stops at the position error: DOSSIER still took effect (work, two files), but the label
// stays at its design text and alpha=1 is not applied.
TEST_F(StartupTest, AStoredPositionThatIsNoIntegerIsReportedAndTheWindowStillOpens) {
    writeText(defaultIni, "[sortivanepardate]\r\nForm1=10:x:300:200\r\n"
                          "[OPTIONS]\r\nDOSSIER=" +
                              work.toUtf8() + "\r\nalpha=1\r\n");
    TForm1& f = start();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, "Erreur");
    EXPECT_EQ(boxes.shown[0].text, "''x'' n'est pas une valeur entière valide");
    EXPECT_EQ(INI_File, defaultIni);
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), work);
    EXPECT_EQ(f.JvFileListBox1->count(), 2);
    EXPECT_EQ(f.lbl_derange->text(), kDesignLabel);
    EXPECT_FALSE(f.chk_ABC->isChecked()) << "the options were not read";
}

// Before show the Fichiers page is at index 1; showing switches both page controls to 0.
TEST_F(StartupTest, ShowingTheWindowBringsTheFilesPageForwardWithoutPageHandlers) {
    TForm1& f = start({work});
    EXPECT_EQ(f.PageControl_Fichiers->currentIndex(), 1) << "the form keeps Dossiers in front";
    f.show();
    EXPECT_EQ(f.PageControl_Range->currentIndex(), 0);
    EXPECT_EQ(f.PageControl_Fichiers->currentIndex(), 0);
    EXPECT_EQ(f.Button1->text(), "RANGER Tout !");
}

namespace {

// Records the criteria boxes' click handling.
class ClickRecordingForm : public TForm1 {
public:
    // Senders in call order, across both overridden handlers.
    QList<QObject*> clicks;
    void chk_ABCClick(QObject* Sender) override { clicks.append(Sender); }
    void Date_checkedExecute(QObject* Sender) override { clicks.append(Sender); }
};

} // namespace

// The form is built directly, without start(), and the settings file is written after
// construction, so only the explicit INI_GET trigger reads it.
TEST_F(StartupTest, ReadingTheOptionsRunsTheClickHandlingOfChangedBoxesInOrder) {
    CommandLine::setArguments({program, work});
    ClickRecordingForm f;
    writeText(work + "/SortivaneParDate.INI",
              "[OPTIONS]\r\nD=1\r\nM=1\r\nA=0\r\nalpha=1\r\nDIALOGS=0\r\n");
    f.INI_GET->trigger();
    // The order follows the reader, not the file: the file lists D, M, A, alpha, yet ABC, A, M, D
    // are recorded; DIALOGS has no recording handler.
    EXPECT_EQ(f.clicks, (QList<QObject*>{f.chk_ABC, f.chk_A, f.chk_M, f.chk_D}));
    EXPECT_FALSE(f.chk_Dialogs->isChecked());
    f.clicks.clear();
    f.INI_GET->trigger();
    EXPECT_TRUE(f.clicks.isEmpty()) << "unchanged boxes run nothing";
}

// The first save must write [sortivanepardate] before [OPTIONS]; only the size part of Form1 is
// pinned, as 500:400.
TEST_F(StartupTest, TheFirstSaveWritesThePositionSectionFirstThenTheOptionsInOrder) {
    TForm1& f = start({work});
    f.chk_ABC->setChecked(true);
    f.chk_AUTO->setChecked(true);
    f.PageControl_Range->setCurrentIndex(1);
    f.move(40, 30);
    f.resize(500, 400);
    f.INI_Save->trigger();
    const QString ini = work + "/SortivaneParDate.INI";
    const QStringList lines = filledLines(ini);
    ASSERT_EQ(lines.size(), 13) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "[sortivanepardate]");
    EXPECT_TRUE(lines[1].startsWith("Form1=")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(":500:400")) << lines[1].toStdString();
    // PAGE=1 reflects PageControl_Range at index 1; MOUCHARD and DIALOGS are 1 from their design
    // ticks.
    EXPECT_EQ(lines.mid(2),
              (QStringList{"[OPTIONS]", "DOSSIER=" + work, "PAGE=1", "alpha=1", "A=1", "M=0", "D=0",
                           "MOUCHARD=1", "AUTOCLOSE=0", "DIALOGS=1", "AUTO=1"}));

    f.chk_ABC->setChecked(false);
    f.INI_Save->trigger();
    const QStringList again = filledLines(ini);
    // Index 5 is alpha's line, so unchanged length plus alpha=0 there shows an in-place
    // replacement rather than an appended duplicate.
    EXPECT_EQ(again.size(), 13) << "a later save replaces values in place";
    EXPECT_EQ(again[5], "alpha=0");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Example: _TRACE.LOG with [b] then [A] comes back as [A] then [b] with a blank line between,
// while _JOURNAL.LOG keeps its order and only gains the blank line; DOSSIERS_ logs stay byte for
// byte.
TEST_F(StartupTest, EverySaveMakesTheLogFolderAndTidiesTheFileSortLogsOnly) {
    TForm1& f = start({work});
    const QString logs = work + "/SORTIVANEPARDATE_LOG/";
    f.INI_Save->trigger();
    EXPECT_TRUE(QFileInfo(logs).isDir());

    const QByteArray unsorted = "[b]\r\nx=1\r\n[A]\r\ny=2\r\n";
    writeText(logs + "_TRACE.LOG", unsorted);
    writeText(logs + "_JOURNAL.LOG", "[b]\r\nx=1\r\n[A]\r\ny=2\r\n");
    writeText(logs + "DOSSIERS_TRACE.LOG", unsorted);
    writeText(logs + "DOSSIERS_JOUR.LOG", unsorted);
    f.INI_Save->trigger();
    EXPECT_EQ(readText(logs + "_TRACE.LOG"), "[A]\r\ny=2\r\n\r\n[b]\r\nx=1\r\n");
    EXPECT_EQ(readText(logs + "_JOURNAL.LOG"), "[b]\r\nx=1\r\n\r\n[A]\r\ny=2\r\n");
    EXPECT_EQ(readText(logs + "DOSSIERS_TRACE.LOG"), unsorted);
    EXPECT_EQ(readText(logs + "DOSSIERS_JOUR.LOG"), unsorted);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Once a save has tidied the logs, a further save must leave them untouched.
TEST_F(StartupTest, ASaveAfterASaveNeitherReadsNorWritesTheLogsItTidied) {
    TForm1& f = start({work});
    const QString logs = work + "/SORTIVANEPARDATE_LOG/";
    f.INI_Save->trigger();
    writeText(logs + "_TRACE.LOG", "[b]\r\nx=1\r\n[A]\r\ny=2\r\n");
    writeText(logs + "_JOURNAL.LOG", "[b]\r\nx=1\r\n[A]\r\ny=2\r\n");
    f.INI_Save->trigger();

    // Inode, size and modification time: a replace-by-rename changes the inode, and an in-place
    // rewrite changes the size or time.
    const auto identity = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return std::tuple(st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    for (const char* name : {"_TRACE.LOG", "_JOURNAL.LOG"}) {
        SCOPED_TRACE(name);
        const QString log = logs + name;
        const auto before = identity(log);
        // The watch is set up before the save so any read or write during it is recorded as an
        // inotify event.
        FileWatch watch(log);
        ASSERT_TRUE(watch.watching());
        f.INI_Save->trigger();
        EXPECT_EQ(identity(log), before) << "the log was written again";
        EXPECT_EQ(watch.events() & (IN_ACCESS | IN_MODIFY), 0u) << "the log was read again";
    }
    EXPECT_EQ(readText(logs + "_TRACE.LOG"), "[A]\r\ny=2\r\n\r\n[b]\r\nx=1\r\n");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The file is made read-only after start, so reading succeeds and only the save on close fails.
TEST_F(StartupTest, AReadOnlySettingsFileGivesThe504BoxAndTheWindowStillCloses) {
    const QString ini = work + "/SortivaneParDate.INI";
    writeText(ini, "[OPTIONS]\r\nA=1\r\n");
    TForm1& f = start({work});
    f.show();
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        // The close runs inside this scope; the test is skipped when ok() reports failure.
        Unprivileged nobody({QFile::encodeName(work)});
        if (!nobody.ok())
            GTEST_SKIP() << "cannot drop privileges";
        EXPECT_TRUE(f.close());
    }
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].plain);
    EXPECT_EQ(boxes.shown[0].text, "ERREUR form1, ini save : 504 \r\nImpossible d'écrire dans " +
                                       ini + "\r\n" + qt_error_string(EACCES));
    // A failed settings write leaves the file's bytes as they were and stops before the log folder
    // is made, yet the window still hides.
    EXPECT_EQ(readText(ini), "[OPTIONS]\r\nA=1\r\n");
    EXPECT_FALSE(QFileInfo::exists(work + "/SORTIVANEPARDATE_LOG"));
    EXPECT_FALSE(f.isVisible());
}

// While a sort runs, close is refused, Flag_Stop is raised and nothing is saved; once SortRunning
// is cleared, the same close saves.
TEST_F(StartupTest, CloseIsRefusedWhileASortRunsAndAcceptedOnceItEnds) {
    TForm1& f = start({work});
    f.show();
    f.SortRunning = true;
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Flag_Stop);
    EXPECT_FALSE(QFileInfo::exists(work + "/SortivaneParDate.INI")) << "nothing is saved";

    f.SortRunning = false;
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(QFileInfo::exists(work + "/SortivaneParDate.INI"));
}

// During a flatten, close is accepted, saves, and sets the terminate request; it is reset before
// and after so no other test sees it.
TEST_F(StartupTest, CloseDuringAFlattenSavesAndRaisesTheTerminateRequest) {
    TForm1& f = start({work});
    f.show();
    f.FlattenRunning = true;
    AppControl::resetTerminated();
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(AppControl::terminated());
    EXPECT_TRUE(QFileInfo::exists(work + "/SortivaneParDate.INI"));
    AppControl::resetTerminated();
}

TEST_F(StartupTest, AnotherProgramsLineThatIsNotUtf8SurvivesOpeningAndClosing) {
    // A folder named in Latin-1, stored so by another tool.
    const QByteArray folder = FileSystem::encode(work) + "/Donn\xE9"
                                                         "es";
    // The folder name is made from raw bytes so the settings file holds a name that is not valid
    // UTF-8.
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray other = "[AUTRE]\r\nDOSSIER=/srv/Donn\xE9"
                             "es\r\n";
    writeText(defaultIni, other + "[OPTIONS]\r\nDOSSIER=" + folder + "\r\n");
    TForm1& f = start();
    EXPECT_EQ(FileSystem::encode(f.JvDirectoryEdit1->directory()), folder);
    f.show();
    EXPECT_TRUE(f.close());
    // The foreign [AUTRE] section must come back byte for byte after the save.
    EXPECT_TRUE(readText(defaultIni).startsWith(other)) << readText(defaultIni).toStdString();
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Each case must produce exactly two boxes, the read warning and the 504 save error, both carrying
// the same reason, and leave the path's inode and size unchanged.
TEST_F(StartupTest, ASettingsFileThatIsNoFileOfItsOwnIsToldNeitherWaitedOnNorRead) {
    const QString own = work + "/SortivaneParDate.INI";
    struct Case {
        const char* what;
        QString ini;
        // With make empty, the named pipe is created by the PipeWatchdog below.
        std::function<void()> make; // none: a named pipe
        QString reason;
    };
    const Case cases[] = {
        {"a named pipe as the working folder's", own, nullptr, notafile::PipeReason},
        {"the default one, a link to /dev/zero", defaultIni,
         [&] { ASSERT_TRUE(QFile::link("/dev/zero", defaultIni)); }, notafile::DeviceReason},
        {"a file over 512 MB, with holes only, as the working folder's", own,
         [&] { notafile::makeTooLarge(own); }, notafile::TooLargeReason},
        // Another user may plant a link in the working folder: its target is
        // no more read than it is written.
        {"a link as the working folder's", own,
         [&] {
             writeText(root + "/outside.ini", "[OPTIONS]\r\nalpha=1\r\n");
             ASSERT_TRUE(QFile::link(root + "/outside.ini", own));
         },
         qt_error_string(ELOOP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<PipeWatchdog> dog;
        if (c.make)
            c.make();
        else
            dog.emplace(FileSystem::encode(c.ini), std::chrono::seconds(3));
        struct stat before {};
        ASSERT_EQ(::lstat(FileSystem::encode(c.ini).constData(), &before), 0);
        boxes.shown.clear();
        {
            // 512 << 20 is 536,870,912 bytes, so loading the sparse oversized file whole would
            // exceed the limit; exceptions become test failures.
            const MemoryLimit limit(512 << 20);
            try {
                // The working folder's file is only used when work is passed; the default file
                // needs no argument.
                TForm1& f = start(c.ini == own ? QStringList{work} : QStringList{});
                EXPECT_TRUE(optionsOf(f) == kDesignOptions);
                f.show();
                EXPECT_TRUE(f.close());
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
        if (dog) {
            // cameIn must stay false, or the window waited on the pipe.
            EXPECT_FALSE(dog->cameIn()) << "the window waited on the pipe";
        }
        dog.reset();
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[0].caption, "Avertissement");
        EXPECT_EQ(boxes.shown[0].text, "Le fichier de réglages ne peut pas être lu\r\n\r\n" +
                                           c.ini + "\r\n\r\n" + c.reason);
        EXPECT_EQ(boxes.shown[1].text,
                  "ERREUR form1, ini save : 504 \r\nImpossible d'écrire dans " + c.ini + "\r\n" +
                      c.reason);
        struct stat after {};
        ASSERT_EQ(::lstat(FileSystem::encode(c.ini).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "left as it stands";
        EXPECT_EQ(after.st_size, before.st_size);
        form.reset();
        // Removes the pipe, link or file so the next case starts from an empty path.
        QFile::remove(c.ini);
    }
}
