// Links planted in the working folder by whoever else may write to it: the
// settings file, the log folder and the logs are never written through one,
// and what lies outside the folder stays as it was.
#include "SortFixture.h"

#include "FileSystem.h"
#include "QtPrinters.h"
#include "TreeFixture.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <unistd.h>

namespace {

// Unsorted sections with bare LF line ends: a tidying or a log entry written
// through a link would show in these bytes.
const QByteArray kOutsideText = "[b]\nx=1\n[A]\ny=2\n";

// Helpers that plant symbolic links in a scene and compare whole trees, before and after the
// window runs.
class Unit1LinksTest : public SortFixture {
protected:
    // A working folder of its own under the test's root, and an outside
    // folder holding a file of the user's, for each case.
    struct Scene {
        // The folder handed to the window as its working folder.
        QString folder;
        // Kept with a trailing slash so log names join straight on; cases that link the folder
        // itself chop that slash off.
        QString logs;
        // A sibling outside the working folder. Its file holds kOutsideText, so a write through
        // any link would change its snapshot.
        QString outside;
        QString outsideFile;
    };

    // Uses EXPECT rather than ASSERT because gtest's ASSERT needs a function that returns void.
    Scene scene(const QString& name) {
        Scene s;
        s.folder = root + "/" + name;
        s.logs = s.folder + "/SORTIVANEPARDATE_LOG/";
        s.outside = root + "/outside-" + name;
        s.outsideFile = s.outside + "/secret.txt";
        EXPECT_TRUE(QDir(root).mkpath(name));
        EXPECT_TRUE(QDir(root).mkpath("outside-" + name));
        writeText(s.outsideFile, kOutsideText);
        return s;
    }

    // POSIX symlink does not need the target to exist. On failure the test stops and reports the
    // link and errno.
    static void plant(const QString& target, const QString& link) {
        ASSERT_EQ(
            ::symlink(FileSystem::encode(target).constData(), FileSystem::encode(link).constData()),
            0)
            << link.toStdString() << ": " << errno;
    }

    // A snapshot of the whole tree under the folder, found through its encoded path, so that two
    // snapshots can be compared for equality.
    static tree::Snapshot snapshotOf(const QString& folder) {
        return tree::snapshot(FileSystem::encode(folder));
    }

    // The box text expected when a log file cannot be created through a link: the path, then the
    // system text for ELOOP.
    static QString linkedText(const QString& path) {
        return "Impossible de créer le fichier \"" + path + "\". " + qt_error_string(ELOOP);
    }
};

// What a planted link is and what a close then tells.
struct Planted {
    // Printed with each failed check so the failing case is known.
    const char* what;
    // Plants the link in a scene's working folder.
    std::function<void(const QString& folder, const QString& logs, const QString& outside)> plant;
    // The boxes of the close.
    std::function<QStringList(const QString& folder, const QString& logs)> boxes;
};

TEST_F(Unit1LinksTest, ClosingWritesNoSettingsNorLogsThroughALink) {
    const QString save = QStringLiteral("ERREUR form1, ini save : 504 \r\n");
    // Makes a planter that creates the log folder and links one log name in it to the outside
    // file.
    const auto inLogs = [](const QString& name) {
        return [name](const QString&, const QString& logs, const QString& outside) {
            ASSERT_TRUE(QDir().mkpath(logs));
            plant(outside + "/secret.txt", logs + name);
        };
    };
    // One box is expected, made of the save prefix followed by the create message for that log.
    const auto tidyRefused = [save](const QString& name) {
        return [save, name](const QString&, const QString& logs) {
            return QStringList{save + linkedText(logs + name)};
        };
    };
    const Planted cases[] = {
        {"the trace to an outside file", inLogs("_TRACE.LOG"), tidyRefused("_TRACE.LOG")},
        {"the journal to an outside file", inLogs("_JOURNAL.LOG"), tidyRefused("_JOURNAL.LOG")},
        {"the trace to a file not there yet",
         [](const QString&, const QString& logs, const QString& outside) {
             // The target does not exist yet, so the link dangles, and creating through it would
             // make a new file outside.
             ASSERT_TRUE(QDir().mkpath(logs));
             plant(outside + "/new.txt", logs + "_TRACE.LOG");
         },
         tidyRefused("_TRACE.LOG")},
        {"the log folder to an outside folder",
         [](const QString&, const QString& logs, const QString& outside) {
             // Both log names already exist outside, so a write through the folder link would
             // alter existing files, not only add new ones.
             writeText(outside + "/_TRACE.LOG", kOutsideText);
             writeText(outside + "/_JOURNAL.LOG", kOutsideText);
             // chopped(1) drops the trailing slash, so the link stands in place of the log folder
             // itself.
             plant(outside, logs.chopped(1));
         },
         [](const QString&, const QString& logs) {
             // Here the window only reports that the log folder could not be made.
             return QStringList{"Echec de création du dossier \r\n\r\nDOSSIER=\"" + logs + "\""};
         }},
        {"the settings file to an outside file",
         [](const QString& folder, const QString&, const QString& outside) {
             plant(outside + "/secret.txt", folder + "/SortivaneParDate.INI");
         },
         // Neither read at start-up nor written at the close.
         [save](const QString& folder, const QString&) {
             // Two boxes are expected: one from reading the settings at start-up, then one from
             // writing them at the close, each ending in the ELOOP text.
             const QString ini = folder + "/SortivaneParDate.INI";
             return QStringList{"Le fichier de réglages ne peut pas être lu\r\n\r\n" + ini +
                                    "\r\n\r\n" + qt_error_string(ELOOP),
                                save + "Impossible d'écrire dans " + ini + "\r\n" +
                                    qt_error_string(ELOOP)};
         }},
    };
    // Each case gets its own numbered scene, so links from one case never meet the next.
    int n = 0;
    for (const Planted& c : cases) {
        const Scene s = scene(QString("close%1").arg(++n));
        c.plant(s.folder, s.logs, s.outside);
        // Both snapshots are taken after planting and before the window starts, so they hold the
        // links exactly as planted.
        const tree::Snapshot outside = snapshotOf(s.outside);
        const tree::Snapshot link = snapshotOf(s.folder);
        // Boxes from earlier cases are cleared, so each comparison sees only this close.
        boxes.shown.clear();

        TForm1& f = start({s.folder});
        f.show();
        f.chk_MOUCHARD->setChecked(false);
        EXPECT_TRUE(f.close()) << c.what;

        EXPECT_EQ(boxTexts(), c.boxes(s.folder, s.logs)) << c.what;
        EXPECT_EQ(snapshotOf(s.outside), outside) << c.what;
        // The link stays as it was planted; the settings, when they could be
        // written, stand beside it in the working folder.
        tree::Snapshot now = snapshotOf(s.folder);
        // If no settings file was planted, one written at the close is allowed and dropped before
        // comparing. If it was planted as a link, it must still be that link.
        if (!link.count("SortivaneParDate.INI"))
            now.erase("SortivaneParDate.INI");
        EXPECT_EQ(now, link) << c.what;
        // Destroys the window so the next case starts a fresh one.
        form.reset();
    }
}

// A link planted for the logs of a sort, and the last box that sort shows.
struct LoggedRun {
    const char* what;
    int page; // 0 the file sort, 1 the folder sort
    std::function<void(const QString& logs, const QString& outside)> plant;
    std::function<QStringList(const QString& logs)> boxes;
};

TEST_F(Unit1LinksTest, ASortWritesNoLogThroughALink) {
    const auto inLogs = [](const QString& name) {
        return [name](const QString& logs, const QString& outside) {
            ASSERT_TRUE(QDir().mkpath(logs));
            plant(outside + "/secret.txt", logs + name);
        };
    };
    // The outside folder already holds both trace names, so a trace written through the folder
    // link would change them.
    const auto folderLink = [](const QString& logs, const QString& outside) {
        writeText(outside + "/_TRACE.LOG", kOutsideText);
        writeText(outside + "/DOSSIERS_TRACE.LOG", kOutsideText);
        plant(outside, logs.chopped(1));
    };
    // One box: the write refused with the ELOOP text.
    const auto refused = [](const QString& name) {
        return [name](const QString& logs) {
            return QStringList{"Impossible d'écrire dans " + logs + name + "\r\n" +
                               qt_error_string(ELOOP)};
        };
    };
    // Two boxes: first the log folder cannot be made, then the trace cannot be written.
    const auto folderRefused = [](const QString& name) {
        return [name](const QString& logs) {
            return QStringList{"Echec de création du dossier \r\n\r\nDOSSIER=\"" + logs + "\"",
                               "Impossible d'écrire dans " + logs + name + "\r\n" +
                                   qt_error_string(ELOOP)};
        };
    };
    const LoggedRun cases[] = {
        {"file sort, the trace to an outside file", 0, inLogs("_TRACE.LOG"), refused("_TRACE.LOG")},
        {"file sort, the journal to an outside file", 0, inLogs("_JOURNAL.LOG"),
         refused("_JOURNAL.LOG")},
        {"file sort, the log folder to an outside folder", 0, folderLink,
         folderRefused("_TRACE.LOG")},
        {"folder sort, the trace to an outside file", 1, inLogs("DOSSIERS_TRACE.LOG"),
         refused("DOSSIERS_TRACE.LOG")},
        {"folder sort, the journal to an outside file", 1, inLogs("DOSSIERS_JOUR.LOG"),
         refused("DOSSIERS_JOUR.LOG")},
        {"folder sort, the log folder to an outside folder", 1, folderLink,
         folderRefused("DOSSIERS_TRACE.LOG")},
    };
    int n = 0;
    for (const LoggedRun& c : cases) {
        const Scene s = scene(QString("sort%1").arg(++n));
        // One dated file and one subfolder give both sorts something to move.
        put(s.folder, {"a.jpg"}, QDate(2024, 3, 7));
        tree::makeDir(FileSystem::encode(s.folder + "/album"));
        c.plant(s.logs, s.outside);
        const tree::Snapshot outside = snapshotOf(s.outside);
        boxes.shown.clear();

        TForm1& window = startOn(s.folder);
        // The inner page picks which sort runs.
        window.PageControl_Fichiers->setCurrentIndex(c.page);
        // The sort test relies on this box starting checked.
        ASSERT_TRUE(window.chk_MOUCHARD->isChecked());
        sortConfirmed(window);

        ASSERT_FALSE(boxes.shown.isEmpty()) << c.what;
        // mid(1) skips the first box, the question that sortConfirmed answers.
        EXPECT_EQ(boxTexts().mid(1), c.boxes(s.logs)) << c.what;
        EXPECT_EQ(boxes.shown.last().type, mtError) << c.what;
        EXPECT_EQ(snapshotOf(s.outside), outside) << c.what;
        // For the file sort, a.jpg stays in place with its content and the 2024 folder holds no
        // entries.
        if (c.page == 0) {
            EXPECT_EQ(readText(s.folder + "/a.jpg"), "a.jpg") << c.what << ": the file stays";
            EXPECT_EQ(textfiles::entriesOf(s.folder + "/2024"), QStringList{}) << c.what;
        }
        // After the error the window must be back to idle.
        expectIdle(window);
        form.reset();
    }
}

TEST_F(Unit1LinksTest, AWorkingFolderGivenThroughALinkKeepsItsSettingsAndLogs) {
    const QString link = root + "/raccourci";
    // The working folder itself is given as a link to inbox, and the window is expected to work
    // through it, unlike links planted inside.
    plant(inbox, link);
    put(inbox, {"a.jpg"}, QDate(2024, 3, 7));
    TForm1& window = start({link});
    window.show();
    sortConfirmed(window);
    EXPECT_TRUE(window.close());

    // No link error box is expected, so only two boxes appear.
    EXPECT_EQ(boxTexts().size(), 2) << "the question and the summary";
    EXPECT_EQ(boxTexts().value(1), "1 fichiers rangés 0 fichiers ignorés");
    // The settings and both logs land in inbox, the link's target, with two filled lines per log
    // after this one sort.
    EXPECT_TRUE(QFileInfo(inbox + "/SortivaneParDate.INI").isFile());
    EXPECT_EQ(filledLines(logs() + "_TRACE.LOG").size(), 2);
    EXPECT_EQ(filledLines(logs() + "_JOURNAL.LOG").size(), 2);
}

} // namespace
