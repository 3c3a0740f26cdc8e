/*
 * Checks how RecycleBin moves items into a trash made of "files" and "info" folders. Each item
 * gets an info record whose lines are "[Trash Info]", a percent-encoded "Path=" and a
 * "DeletionDate=". sendToTrash reports a failure in one error box, seen through DialogRecorder.
 * trash returns the reason and whether the item or the trash refused, and canTrash tells
 * beforehand without moving anything. Most tests use the home trash below XDG_DATA_HOME, on the
 * same device as the temporary folder. One test mounts a disk image to check a disk's own trash,
 * and one checks that the trash-list and trash-restore commands read back what was written.
 */
#include "RecycleBin.h"

#include "DialogRecorder.h"
#include "FileSystem.h"
#include "LoopDisk.h"
#include "RefusingTrash.h"
#include "TreeFixture.h"
#include "Unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The test main points XDG_DATA_HOME into a private home on the same file
// system as the temporary folder, so the trash used is that one.
class RecycleBinTest : public ::testing::Test {
protected:
    // The home trash is the one below XDG_DATA_HOME. The test is skipped when the temporary folder
    // lies on a different device from the home, since every expectation concerns that one trash.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        ASSERT_TRUE(dataHome.startsWith(qEnvironmentVariable("HOME"))) << "not a private home";
        trash = FileSystem::encode(dataHome + QStringLiteral("/Trash"));
        root = FileSystem::encode(tmp.path());
        if (tree::deviceOf(FileSystem::encode(qEnvironmentVariable("HOME"))) !=
            tree::deviceOf(root))
            GTEST_SKIP() << "the temporary folder is not on the home's file system";
    }

    // The item names in the trash whose information file names `original`.
    QList<QByteArray> trashedAs(const QString& original) const {
        // Reads each info file whose first line is the header and percent-decodes its "Path="
        // value. A value equal to `original` yields the item name, e.g. "a.txt.2.trashinfo" gives
        // "a.txt.2"; records of other paths in the shared trash are passed over.
        QList<QByteArray> found;
        for (const QByteArray& info : tree::names(trash + "/info")) {
            const QList<QByteArray> lines = tree::readAll(trash + "/info/" + info).split('\n');
            if (lines.value(0) != "[Trash Info]")
                continue;
            for (const QByteArray& line : lines) {
                if (line.startsWith("Path=") && QUrl::fromPercentEncoding(line.mid(5)) == original)
                    found << info.chopped(int(qstrlen(".trashinfo")));
            }
        }
        return found;
    }

    // Sets or clears the file's immutable flag, which even root's renames obey.
    static bool setImmutable(const QByteArray& path, bool on) {
        // Returns false on any failure, which callers take as "no immutable files here". Only the
        // immutable bit changes; the other flags read are kept.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

    // root and trash are byte paths as FileSystem::encode gives them, and trash is the home trash
    // folder itself.
    QTemporaryDir tmp;
    QByteArray root;
    QByteArray trash;
};

} // namespace

TEST_F(RecycleBinTest, TrashedFilesCanBeRestoredFromTheTrash) {
    const QString path = tmp.path() + QStringLiteral("/photo d'été.jpg");
    // Allows two seconds of slack on each side of the recorded DeletionDate.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
        tree::writeFile(FileSystem::encode(path), content);
        DialogRecorder recorder;
        EXPECT_TRUE(RecycleBin::sendToTrash(path));
        // A successful trash shows no box.
        EXPECT_TRUE(recorder.shown.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }

    // Two files of one name: both kept, each with its own information file.
    const QList<QByteArray> trashed = trashedAs(path);
    ASSERT_EQ(trashed.size(), 2);
    QList<QByteArray> contents;
    for (const QByteArray& name : trashed) {
        contents << tree::readAll(trash + "/files/" + name);
        const QList<QByteArray> info =
            tree::readAll(trash + "/info/" + name + ".trashinfo").split('\n');
        const auto date = std::find_if(info.cbegin(), info.cend(), [](const QByteArray& line) {
            return line.startsWith("DeletionDate=");
        });
        ASSERT_NE(date, info.cend());
        const QDateTime deleted =
            QDateTime::fromString(QString::fromLatin1(date->mid(13)), Qt::ISODate);
        EXPECT_GE(deleted, before);
        EXPECT_LE(deleted, QDateTime::currentDateTime().addSecs(2));
    }
    // Sorted because trashedAs follows the listing order of the info folder.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first", "second"}));
}

TEST_F(RecycleBinTest, ANameTooLongForTheTrashStaysInPlaceWithABox) {
    // The name is 250 bytes, so its info file would need 260 bytes with ".trashinfo" added, past
    // the usual 255-byte limit for a file name.
    const QString path = tmp.path() + QLatin1Char('/') + QString(250, QLatin1Char('x'));
    tree::writeFile(FileSystem::encode(path), "keep");
    DialogRecorder recorder;
    EXPECT_FALSE(RecycleBin::sendToTrash(path));
    EXPECT_EQ(tree::readAll(FileSystem::encode(path)), "keep");
    ASSERT_EQ(recorder.shown.size(), 1);
    const DialogRequest& box = recorder.shown[0];
    EXPECT_EQ(box.caption, "Erreur");
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    // The box text is the fixed French line with the path, a blank line, then the reason; the
    // length check makes sure a reason follows.
    const QString head =
        QStringLiteral("Impossible de mettre \"%1\" à la corbeille.\r\n\r\n").arg(path);
    EXPECT_TRUE(box.text.startsWith(head)) << box.text.toStdString();
    EXPECT_GT(box.text.size(), head.size()) << "no reason given";
}

TEST_F(RecycleBinTest, ATrashThatCannotBeMadeLeavesTheFileWithABox) {
    // Put a file where the trash folder belongs.
    ASSERT_TRUE(QDir().mkpath(FileSystem::decode(FileSystem::parentOf(trash))));
    // An existing trash is moved aside and put back right after the call, before any assertion, so
    // a failing check cannot leave the home without its trash.
    const QByteArray aside = trash + ".aside";
    const bool hadTrash = tree::exists(trash);
    if (hadTrash) {
        ASSERT_EQ(::rename(trash.constData(), aside.constData()), 0);
    }
    tree::writeFile(trash, "not a folder");

    const QString path = tmp.path() + QStringLiteral("/report.txt");
    tree::writeFile(FileSystem::encode(path), "keep");
    DialogRecorder recorder;
    const bool trashed = RecycleBin::sendToTrash(path);

    ::unlink(trash.constData());
    if (hadTrash)
        ::rename(aside.constData(), trash.constData());

    EXPECT_FALSE(trashed);
    EXPECT_EQ(tree::readAll(FileSystem::encode(path)), "keep");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, "Erreur");
    EXPECT_TRUE(recorder.shown[0].text.contains(path));
}

TEST_F(RecycleBinTest, ARefusalTellsWhetherTheItemOrTheTrashRefused) {
    using Way = RefusingTrash::Way;
    struct Case {
        const char* what;
        QString name;
        std::optional<Way> trashWay;
        RecycleBin::Refusal refusal;
        bool immutable = false;
    };
    const Case cases[] = {
        {"a name too long for the trash", QString(250, QLatin1Char('x')), std::nullopt,
         RecycleBin::Refusal::Item},
        {"a trash whose files folder is no folder", "a.txt", Way::FilesNotAFolder,
         RecycleBin::Refusal::Trash},
        {"a trash whose files folder may not be written", "b.txt", Way::FilesNotWritable,
         RecycleBin::Refusal::Trash},
        {"a file made immutable", "c.txt", std::nullopt, RecycleBin::Refusal::Item, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.path() + QLatin1Char('/') + c.name;
        tree::writeFile(FileSystem::encode(path), "keep");
        const QByteArray bytes = FileSystem::encode(path);
        if (c.immutable && !setImmutable(bytes, true))
            GTEST_SKIP() << "no immutable files here (not root, or not this file system)";
        std::optional<RefusingTrash> refusing;
        if (c.trashWay)
            refusing.emplace(*c.trashWay);
        QString reason;
        // Starting at Item means the trash rows pass only if the call sets the refusal itself.
        RecycleBin::Refusal refusal = RecycleBin::Refusal::Item;
        bool trashed = false;
        {
            std::optional<Unprivileged> nobody;
            if (c.trashWay == Way::FilesNotWritable) {
                // Unprivileged gets the temporary root and the path handOver gives; the row is
                // skipped when it cannot act.
                nobody.emplace(QList<QByteArray>{root, refusing->handOver()});
                if (!nobody->ok())
                    GTEST_SKIP() << "cannot drop privileges";
            }
            trashed = RecycleBin::trash(path, &reason, &refusal);
        }
        // Clean-up runs before the checks, so a failing check leaves no broken trash or immutable
        // file behind.
        refusing.reset();
        if (c.immutable)
            setImmutable(bytes, false);
        EXPECT_FALSE(trashed);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(refusal, c.refusal) << reason.toStdString();
        EXPECT_EQ(tree::readAll(FileSystem::encode(path)), "keep");
        // A refused item leaves no record naming its path.
        EXPECT_TRUE(trashedAs(path).isEmpty());
    }
}

TEST(RecycleBin, AFileSystemWithoutTrashLeavesTheFileWithABox) {
    // A temporary folder under /dev/shm, where sendToTrash must fail and show one box naming the
    // file.
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    const QString path = shm.path() + QStringLiteral("/note.txt");
    tree::writeFile(FileSystem::encode(path), "keep");
    DialogRecorder recorder;
    EXPECT_FALSE(RecycleBin::sendToTrash(path));
    EXPECT_EQ(tree::readAll(FileSystem::encode(path)), "keep");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].text.contains(path));
}

TEST(RecycleBin, TellsWhetherATrashWouldTakeAnItem) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = tmp.path() + QStringLiteral("/note.txt");
    tree::writeFile(FileSystem::encode(path), "keep");
    // canTrash is true for an existing file here and false for a missing one, an empty path or a
    // file under /dev/shm. It moves nothing, as the last check shows.
    EXPECT_TRUE(RecycleBin::canTrash(path));
    EXPECT_FALSE(RecycleBin::canTrash(tmp.path() + QStringLiteral("/missing.txt")));
    EXPECT_FALSE(RecycleBin::canTrash(QString()));
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    tree::writeFile(FileSystem::encode(shm.path() + QStringLiteral("/note.txt")), "keep");
    EXPECT_FALSE(RecycleBin::canTrash(shm.path() + QStringLiteral("/note.txt")));
    EXPECT_EQ(tree::readAll(FileSystem::encode(path)), "keep");
}

TEST(RecycleBin, AMissingItemIsAFailureWithItsReason) {
    QString reason;
    // A missing item fails with a reason, and an empty path fails too.
    EXPECT_FALSE(RecycleBin::trash(QStringLiteral("/nonexistent/sortivane/file"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(RecycleBin::trash(QString(), &reason));
}

TEST_F(RecycleBinTest, ARecordLeftWithoutItsItemIsTakenOverOnlyForItsOwnPath) {
    // Builds an info record in the trash's format for `path`, with a fixed deletion date.
    const auto recordOf = [](const QByteArray& path) {
        return "[Trash Info]\nPath=" + path.toPercentEncoding("/") +
               "\nDeletionDate=2020-01-01T00:00:00\n";
    };
    // makePath returns 0 on success, including when the folder is already there.
    for (const QByteArray& folder : {trash + "/files", trash + "/info"})
        ASSERT_EQ(FileSystem::makePath(folder), 0);
    // A trash of left.txt cut short after its record; another path's record
    // with no item; an item with no record.
    tree::writeFile(trash + "/info/left.txt.trashinfo", recordOf(root + "/left.txt"));
    tree::writeFile(trash + "/info/theirs.txt.trashinfo", recordOf(root + "/elsewhere.txt"));
    tree::writeFile(trash + "/files/orphan.txt", "orphan item");
    // left.txt's record names this very path, so it is reused and the item takes the plain name.
    // theirs.txt's record names another path and orphan.txt's item has no record, so both new
    // items get ".2" and the old entries stay as they were.
    for (const QByteArray name : {"left.txt", "theirs.txt", "orphan.txt"}) {
        tree::writeFile(root + '/' + name, "mine " + name);
        ASSERT_TRUE(RecycleBin::trash(FileSystem::decode(root + '/' + name), nullptr));
    }
    EXPECT_EQ(tree::readAll(trash + "/files/left.txt"), "mine left.txt");
    EXPECT_EQ(trashedAs(FileSystem::decode(root + "/left.txt")), QList<QByteArray>{"left.txt"});
    EXPECT_EQ(tree::readAll(trash + "/info/theirs.txt.trashinfo"),
              recordOf(root + "/elsewhere.txt"));
    EXPECT_EQ(tree::readAll(trash + "/files/theirs.txt.2"), "mine theirs.txt");
    EXPECT_EQ(tree::readAll(trash + "/files/orphan.txt"), "orphan item");
    EXPECT_EQ(tree::readAll(trash + "/files/orphan.txt.2"), "mine orphan.txt");
    // The item with no record is not given one; the new record belongs to orphan.txt.2.
    EXPECT_FALSE(tree::exists(trash + "/info/orphan.txt.trashinfo"));
    EXPECT_EQ(trashedAs(FileSystem::decode(root + "/orphan.txt")),
              QList<QByteArray>{"orphan.txt.2"});
    // The home trash outlives the test, so every entry made here is removed.
    for (const QByteArray name : {"theirs.txt.trashinfo", "orphan.txt.2.trashinfo",
                                  "theirs.txt.2.trashinfo", "left.txt.trashinfo"})
        ::unlink((trash + "/info/" + name).constData());
    for (const QByteArray name : {"left.txt", "theirs.txt.2", "orphan.txt", "orphan.txt.2"})
        ::unlink((trash + "/files/" + name).constData());
}

TEST(RecycleBin, ADiskOfItsOwnKeepsItsItemsInItsOwnTrashAsTheDesktopChoosesIt) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray top = FileSystem::encode(tmp.path()) + "/disk";
    tree::makeDir(top);
    // LoopDisk gives a file system of its own mounted at `top`. missing() names what is lacking,
    // and the test is then skipped.
    LoopDisk disk(FileSystem::encode(tmp.path()) + "/disk.img", top);
    if (!disk.missing().empty())
        GTEST_SKIP() << disk.missing();
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray shared = top + "/.Trash";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QByteArray trash;
    };
    // A shared ".Trash" is used, through a folder named by the uid, only when it is a real sticky
    // folder. Otherwise, or when it is a link, the disk gets ".Trash-<uid>" at its top.
    const Case cases[] = {
        {"no shared trash", [] {}, top + "/.Trash-" + uid},
        {"a shared trash, sticky", [&] { tree::makeDir(shared, 01777); }, shared + '/' + uid},
        {"a shared trash, not sticky", [&] { tree::makeDir(shared, 0777); },
         top + "/.Trash-" + uid},
        {"a link to a sticky folder",
         [&] {
             tree::makeDir(top + "/elsewhere", 01777);
             ASSERT_EQ(::symlink("elsewhere", shared.constData()), 0);
         },
         top + "/.Trash-" + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything but lost+found is removed, so each row starts from an empty disk.
        for (const QByteArray& name : tree::names(top)) {
            if (name != "lost+found")
                tree::removeAll(top + '/' + name);
        }
        c.arrange();
        tree::makeDir(top + "/dir");
        const QByteArray path = top + "/dir/photo d'été 100%.jpg";
        tree::writeFile(path, "photo");
        ASSERT_TRUE(RecycleBin::canTrash(FileSystem::decode(path)));
        QString reason;
        ASSERT_TRUE(RecycleBin::trash(FileSystem::decode(path), &reason)) << reason.toStdString();
        EXPECT_FALSE(tree::exists(path));
        const QByteArray item = c.trash + "/files/photo d'été 100%.jpg";
        EXPECT_EQ(tree::readAll(item), "photo");
        const QList<QByteArray> record =
            tree::readAll(c.trash + "/info/photo d'été 100%.jpg.trashinfo").split('\n');
        ASSERT_GE(record.size(), 3);
        EXPECT_EQ(record[0], "[Trash Info]");
        // The path is relative to the disk's top and percent-encoded: space as %20, apostrophe as
        // %27, "é" as %C3%A9 in UTF-8, and "%" as %25.
        EXPECT_EQ(record[1], "Path=dir/photo%20d%27%C3%A9t%C3%A9%20100%25.jpg") << "from the top";
        EXPECT_TRUE(record[2].startsWith("DeletionDate=")) << record[2].data();
    }
}

TEST_F(RecycleBinTest, TrashCliListsAndRestoresEachItemWithItsBytes) {
    const QString list = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    const QString restore = QStandardPaths::findExecutable(QStringLiteral("trash-restore"));
    if (list.isEmpty() || restore.isEmpty())
        GTEST_SKIP() << "trash-cli is not installed (package trash-cli)";
    const QByteArray folder = root + "/restored";
    tree::makeDir(folder);
    // The second name holds a byte that is not valid UTF-8 on its own. The contents end in 0xff, a
    // NUL, CR and LF, and the length 4 keeps the NUL.
    const QList<QByteArray> names = {"photo d'été.jpg", "caf\x82.txt", "100% #1 [x].txt"};
    const auto contentOf = [](const QByteArray& name) {
        return "bytes of " + name + QByteArray("\xff\0\r\n", 4);
    };
    for (const QByteArray& name : names) {
        tree::writeFile(folder + '/' + name, contentOf(name), 0640);
        ASSERT_TRUE(RecycleBin::trash(FileSystem::decode(folder + '/' + name), nullptr));
        // One record gives back the very bytes of the name.
        int found = 0;
        for (const QByteArray& info : tree::names(trash + "/info")) {
            // The second line of the record is "Path="; mid(5) drops that prefix, and the decoded
            // bytes must equal the written name byte for byte.
            const QByteArray path = tree::readAll(trash + "/info/" + info).split('\n').value(1);
            found += QByteArray::fromPercentEncoding(path.mid(5)) == folder + '/' + name;
        }
        EXPECT_EQ(found, 1) << name.data();
    }

    QProcess lister;
    // trash-list prints the trashed paths, and every name written must appear in its output.
    lister.start(list, {});
    ASSERT_TRUE(lister.waitForFinished(30000));
    const QString listed = QString::fromUtf8(lister.readAllStandardOutput());
    for (const QByteArray& name : names)
        EXPECT_TRUE(listed.contains(QString::fromUtf8(folder + '/' + name)))
            << listed.toStdString();

    // One trash-restore run per name, started in the folder and given it. "0" is typed at its
    // prompt, and three runs must restore the three items.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QProcess restorer;
        restorer.setWorkingDirectory(FileSystem::decode(folder));
        restorer.start(restore, {FileSystem::decode(folder)});
        restorer.write("0\n");
        restorer.closeWriteChannel();
        ASSERT_TRUE(restorer.waitForFinished(30000));
        EXPECT_EQ(restorer.exitCode(), 0) << restorer.readAllStandardError().data();
    }
    for (const QByteArray& name : names) {
        // This trash-cli reads the record's path as UTF-8, a stray byte
        // becoming U+FFFD: the name it restores is the one it read.
        const QByteArray restored = QString::fromUtf8(name).toUtf8();
        EXPECT_EQ(tree::readAll(folder + '/' + restored), contentOf(name)) << name.data();
    }
    // Their records went with them.
    for (const QByteArray& info : tree::names(trash + "/info")) {
        // No record left in the trash decodes to a path inside the folder.
        const QByteArray path = tree::readAll(trash + "/info/" + info).split('\n').value(1);
        EXPECT_FALSE(QByteArray::fromPercentEncoding(path.mid(5)).startsWith(folder + '/'))
            << info.data();
    }
}
