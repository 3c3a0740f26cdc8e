#include "RecycleBin.h"

#include "DialogRecorder.h"
#include "FileSystem.h"
#include "RefusingTrash.h"
#include "TreeFixture.h"
#include "Unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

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
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

    QTemporaryDir tmp;
    QByteArray root;
    QByteArray trash;
};

} // namespace

TEST_F(RecycleBinTest, TrashedFilesCanBeRestoredFromTheTrash) {
    const QString path = tmp.path() + QStringLiteral("/photo d'été.jpg");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
        tree::writeFile(FileSystem::encode(path), content);
        DialogRecorder recorder;
        EXPECT_TRUE(RecycleBin::sendToTrash(path));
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
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first", "second"}));
}

TEST_F(RecycleBinTest, ANameTooLongForTheTrashStaysInPlaceWithABox) {
    const QString path = tmp.path() + QLatin1Char('/') + QString(250, QLatin1Char('x'));
    tree::writeFile(FileSystem::encode(path), "keep");
    DialogRecorder recorder;
    EXPECT_FALSE(RecycleBin::sendToTrash(path));
    EXPECT_EQ(tree::readAll(FileSystem::encode(path)), "keep");
    ASSERT_EQ(recorder.shown.size(), 1);
    const DialogRequest& box = recorder.shown[0];
    EXPECT_EQ(box.caption, "Erreur");
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    const QString head =
        QStringLiteral("Impossible de mettre \"%1\" à la corbeille.\r\n\r\n").arg(path);
    EXPECT_TRUE(box.text.startsWith(head)) << box.text.toStdString();
    EXPECT_GT(box.text.size(), head.size()) << "no reason given";
}

TEST_F(RecycleBinTest, ATrashThatCannotBeMadeLeavesTheFileWithABox) {
    // Put a file where the trash folder belongs.
    ASSERT_TRUE(QDir().mkpath(FileSystem::decode(FileSystem::parentOf(trash))));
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
        RecycleBin::Refusal refusal = RecycleBin::Refusal::Item;
        bool trashed = false;
        {
            std::optional<Unprivileged> nobody;
            if (c.trashWay == Way::FilesNotWritable) {
                nobody.emplace(QList<QByteArray>{root, refusing->handOver()});
                if (!nobody->ok())
                    GTEST_SKIP() << "cannot drop privileges";
            }
            trashed = RecycleBin::trash(path, &reason, &refusal);
        }
        refusing.reset();
        if (c.immutable)
            setImmutable(bytes, false);
        EXPECT_FALSE(trashed);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(refusal, c.refusal) << reason.toStdString();
        EXPECT_EQ(tree::readAll(FileSystem::encode(path)), "keep");
        EXPECT_TRUE(trashedAs(path).isEmpty());
    }
}

TEST(RecycleBin, AFileSystemWithoutTrashLeavesTheFileWithABox) {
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
    EXPECT_FALSE(RecycleBin::trash(QStringLiteral("/nonexistent/sortivane/file"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(RecycleBin::trash(QString(), &reason));
}

TEST_F(RecycleBinTest, TheItemLastTrashedFromAPathGoesBackToItsPlace) {
    const QByteArray path = root + "/photo d'été.jpg";
    // An earlier item of that name, and one of another name.
    for (const QByteArray& name : {QByteArray("photo d'été.jpg"), QByteArray("other.jpg")}) {
        tree::writeFile(root + '/' + name, "earlier " + name);
        ASSERT_TRUE(RecycleBin::trash(FileSystem::decode(root + '/' + name), nullptr));
    }
    ::usleep(20 * 1000);
    struct timespec since {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &since);
    tree::writeFile(path, "last");
    ASSERT_TRUE(RecycleBin::trash(FileSystem::decode(path), nullptr));

    const std::optional<QByteArray> last = RecycleBin::lastTrashedFrom(path, since);
    ASSERT_TRUE(last);
    EXPECT_TRUE(RecycleBin::isTrashedPath(*last)) << last->data();
    EXPECT_EQ(tree::readAll(*last), "last");
    EXPECT_FALSE(RecycleBin::lastTrashedFrom(root + "/never.jpg", since));
    struct timespec later = since;
    later.tv_sec += 60;
    EXPECT_FALSE(RecycleBin::lastTrashedFrom(path, later)) << "nothing trashed since";

    // Never over what stands in its place now.
    tree::writeFile(path, "new");
    EXPECT_EQ(RecycleBin::putBack(*last, path), EEXIST);
    EXPECT_EQ(tree::readAll(path), "new");
    EXPECT_EQ(tree::readAll(*last), "last");
    ASSERT_EQ(::unlink(path.constData()), 0);

    EXPECT_EQ(RecycleBin::putBack(*last, path), 0);
    EXPECT_EQ(tree::readAll(path), "last");
    EXPECT_EQ(trashedAs(FileSystem::decode(path)).size(), 1) << "its record goes with it";
    EXPECT_EQ(trashedAs(FileSystem::decode(root + "/other.jpg")).size(), 1);
}

TEST(RecycleBin, ATrashedPathIsOneInATrashsFilesFolder) {
    struct Case {
        const char* path;
        bool trashed;
    };
    const Case cases[] = {
        {"/home/u/.local/share/Trash/files/a.jpg", true},
        {"/media/u/disk/.Trash-1000/files/a.jpg", true},
        {"/media/u/disk/.Trash/1000/files/a.jpg", true},
        {"/home/u/.local/share/Trash/files/sub/a.jpg", false},
        {"/home/u/.local/share/Trash/info/a.jpg.trashinfo", false},
        {"/media/u/disk/.Trash-u/files/a.jpg", false},
        {"/media/u/disk/Trash/1000/files/a.jpg", false},
        {"/home/u/files/a.jpg", false},
        {"/files/a.jpg", false},
        {"a.jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecycleBin::isTrashedPath(c.path), c.trashed) << c.path;
}
