/*
 * Checks the file routines in tovu_FILE on real files under a temporary folder. Copying and moving
 * must never overwrite, must leave the tree exactly as it was on failure (compared by snapshots)
 * and must handle names that are odd, too long or not UTF-8. Time stamps are day counts from 30
 * December 1899 in local time, so a TimeZone guard pins TZ for a test. Further tests cover moving
 * folders through MoveFileViaShell, counting files in one folder, GetFileDate and
 * FolderHandle::lookAt.
 */
#include "tovu_FILE.h"

#include "DateTimeValue.h"
#include "DialogRecorder.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "FolderHandle.h"
#include "TreeFixture.h"
#include "Unprivileged.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr time_t kSpring2013 = 1368374400; // 2013-05-12 16:00:00 UTC

// Gives each test an empty temporary folder, reached both as a QString and as bytes.
class FileRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        root = FileSystem::encode(dir);
    }
    void TearDown() override { tree::removeAll(root); }

    // Decoding the raw bytes lets names that are not UTF-8 still reach the routines as the same
    // file on disk.
    QString at(const QByteArray& name) const { return dir + '/' + FileSystem::decode(name); }
    QByteArray raw(const QByteArray& name) const { return root + '/' + name; }

    QTemporaryDir tmp;
    QString dir;
    QByteArray root;
};

// Sets TZ for the lifetime of the object.
class TimeZone {
public:
    // Saves both the old value and whether TZ was set at all, so the destructor can unset it
    // rather than leave an empty value. tzset makes the C library's local time pick up the new
    // zone.
    explicit TimeZone(const char* zone)
        : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~TimeZone() {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray previous_;
    bool had_;
};

} // namespace

// Each failing case must leave the whole tree byte for byte as it was, with no partial or
// temporary file.
TEST_F(FileRoutines, CopyFileToKeepsTheSourceAndNeverOverwrites) {
    tree::writeFile(raw("src.txt"), "source", 0640, kSpring2013);
    tree::writeFile(raw("other.txt"), "other");
    tree::makeDir(raw("sub"));
    struct Case {
        const char* source;
        const char* target;
        bool copied;
    };
    const Case cases[] = {
        {"src.txt", "other.txt", false},     // an existing file stays as it is
        {"src.txt", "src.txt", false},       // onto itself
        {"src.txt", "none/dst.txt", false},  // no such folder, and none is made
        {"gone.txt", "sub/gone.txt", false}, // vanished before its copy
        {"sub", "sub2", false},              // a folder is not a file
    };
    const tree::Snapshot before = tree::snapshot(root);
    for (const Case& c : cases) {
        EXPECT_EQ(CopyFileTo(at(c.source), at(c.target)), c.copied) << c.target;
        EXPECT_EQ(tree::snapshot(root), before) << c.target;
    }

    EXPECT_TRUE(CopyFileTo(at("src.txt"), at("sub/dst.txt")));
    const tree::Snapshot after = tree::snapshot(root);
    // The copy keeps the source's content, mode 0640 and write time.
    EXPECT_EQ(after.at("sub/dst.txt"), before.at("src.txt")) << "content, mode and time";
    EXPECT_EQ(after.at("src.txt"), before.at("src.txt"));
    // Only dst.txt is in sub, so the copy left no temporary file behind.
    EXPECT_EQ(tree::names(raw("sub")), QList<QByteArray>{"dst.txt"});
}

TEST_F(FileRoutines, CopyFileToAReadOnlyFolderFails) {
    tree::writeFile(raw("src.txt"), "source");
    tree::makeDir(raw("locked"), 0555);
    Unprivileged user({root});
    if (!user.ok())
        GTEST_SKIP() << "cannot drop privileges";
    EXPECT_FALSE(CopyFileTo(at("src.txt"), at("locked/src.txt")));
    user.restore();
    EXPECT_TRUE(tree::names(raw("locked")).isEmpty());
}

// The names hold a newline, a leading dash, a bare "--", and 255 bytes (251 plus ".txt"). Each is
// copied, then moved, with the source gone afterwards.
TEST_F(FileRoutines, AwkwardNamesAreCopiedAndMovedWhole) {
    tree::makeDir(raw("copies"));
    tree::makeDir(raw("moved"));
    const QByteArray names[] = {"line\nbreak", "-leading dash", "--",
                                QByteArray(251, 'n') + ".txt"};
    for (const QByteArray& name : names) {
        tree::writeFile(raw(name), "data " + name, 0644, kSpring2013);
        EXPECT_TRUE(CopyFileTo(at(name), at("copies/" + name))) << name.size();
        EXPECT_EQ(tree::readAll(raw("copies/" + name)), "data " + name);
        EXPECT_TRUE(MoveFileTo(at(name), at("moved/" + name)));
        EXPECT_EQ(tree::readAll(raw("moved/" + name)), "data " + name);
        EXPECT_FALSE(tree::exists(raw(name)));
    }
    // One byte over the limit: a clear false, and no temporary left behind.
    const QByteArray tooLong(256, 'n');
    EXPECT_FALSE(CopyFileTo(at("moved/--"), at("copies/" + tooLong)));
    EXPECT_FALSE(MoveFileTo(at("moved/--"), at("copies/" + tooLong)));
    // Four entries in each folder means the failed 256-byte name added nothing.
    EXPECT_EQ(tree::names(raw("copies")).size(), 4);
    EXPECT_EQ(tree::names(raw("moved")).size(), 4);
}

// Byte 0xe9 on its own is not valid UTF-8. The name that DirectorySearch returns must still reach
// the same file for reading its time, copying and moving.
TEST_F(FileRoutines, ANameThatIsNotUtf8IsHandledAsItStandsOnDisk) {
    tree::writeFile(raw("caf\xe9.txt"), "latin-1 name", 0644, 1700000000);
    tree::makeDir(raw("sub"));
    // The name as a listing hands it on still spells the file on disk.
    const QList<SearchEntry> found = DirectorySearch::find(dir, QStringLiteral("caf*"), 0);
    ASSERT_EQ(found.size(), 1);
    const QString listed = dir + '/' + found[0].name;
    EXPECT_EQ(GetFileTimeStamp(listed), DateTimeValue::fromDateTime(QDateTime::fromSecsSinceEpoch(
                                            1700000000, Qt::LocalTime)));
    EXPECT_TRUE(CopyFileTo(listed, dir + "/sub/" + found[0].name));
    EXPECT_EQ(tree::readAll(raw("sub/caf\xe9.txt")), "latin-1 name");
    EXPECT_TRUE(MoveFileTo(listed, at("moved.txt")));
    EXPECT_FALSE(tree::exists(raw("caf\xe9.txt")));
    EXPECT_EQ(tree::readAll(raw("moved.txt")), "latin-1 name");
}

// Moving a file onto its own path, spelled directly or through sub/.., succeeds without change.
// Any other existing name, including a hard link to the same file, counts as taken, and a missing
// source or folder fails.
TEST_F(FileRoutines, MoveFileToNeverReplaces) {
    tree::makeDir(raw("sub"));
    tree::writeFile(raw("a.txt"), "a");
    tree::writeFile(raw("b.txt"), "b");
    ASSERT_EQ(::link(raw("a.txt").constData(), raw("hard.txt").constData()), 0);
    struct Case {
        const char* source;
        const char* target;
        bool result;
    };
    const Case cases[] = {
        {"a.txt", "a.txt", true},                                   // already in place
        {"a.txt", "sub/../a.txt", true}, {"a.txt", "b.txt", false}, // taken
        {"a.txt", "hard.txt", false}, // taken by another name of the same file
        {"none.txt", "none.txt", false}, {"none.txt", "c.txt", false},
        {"a.txt", "none/a.txt", false},
    };
    const tree::Snapshot before = tree::snapshot(root);
    for (const Case& c : cases) {
        EXPECT_EQ(MoveFileTo(at(c.source), at(c.target)), c.result) << c.source << " " << c.target;
        EXPECT_EQ(tree::snapshot(root), before) << c.target;
    }
    EXPECT_TRUE(MoveFileTo(at("a.txt"), at("sub/a.txt")));
    EXPECT_FALSE(tree::exists(raw("a.txt")));
    EXPECT_EQ(tree::readAll(raw("sub/a.txt")), "a");
}

// /dev/shm is used as a second file system when its device differs. The move must fail rather than
// copy, leaving the source in place and the target folder empty.
TEST_F(FileRoutines, MoveFileToAnotherFileSystemFails) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
    if (!shm.isValid() || tree::deviceOf(FileSystem::encode(shm.path())) == tree::deviceOf(root))
        GTEST_SKIP() << "no second file system";
    tree::writeFile(raw("a.txt"), "a");
    EXPECT_FALSE(MoveFileTo(at("a.txt"), shm.path() + QStringLiteral("/a.txt")));
    EXPECT_EQ(tree::readAll(raw("a.txt")), "a");
    EXPECT_TRUE(tree::names(FileSystem::encode(shm.path())).isEmpty());
}

// The folder is moved whole, with its inner folder and file, and no box is shown.
TEST_F(FileRoutines, MoveFileViaShellMovesAFolderWithItsContents) {
    tree::makeDir(raw("folder"));
    tree::makeDir(raw("folder/inner"));
    tree::writeFile(raw("folder/inner/f.txt"), "f");
    tree::makeDir(raw("2013"));
    DialogRecorder recorder;
    EXPECT_TRUE(MoveFileViaShell(at("folder"), at("2013/folder")));
    EXPECT_TRUE(recorder.shown.isEmpty());
    EXPECT_EQ(tree::readAll(raw("2013/folder/inner/f.txt")), "f");
    EXPECT_FALSE(tree::exists(raw("folder")));
}

// Only folders are left out, and a link to a folder counts as one. With "*.*" the six counted are
// a.txt, README, .hidden, locked.txt, link-to-file and dangling, so README passes despite having
// no dot. "*.txt" gives a.txt and locked.txt.
TEST_F(FileRoutines, CountFilesInFolderCountsEveryEntryThatIsNoFolder) {
    EXPECT_EQ(CountFilesInFolder(dir, QStringLiteral("*.*")), 0);
    tree::makeDir(raw("sub"));
    tree::writeFile(raw("sub/inner.txt"), "");
    tree::makeDir(raw(".hidden-folder"));
    EXPECT_EQ(CountFilesInFolder(dir, QStringLiteral("*.*")), 0) << "folders only";

    tree::writeFile(raw("a.txt"), "");
    tree::writeFile(raw("README"), "");
    tree::writeFile(raw(".hidden"), "");
    tree::writeFile(raw("locked.txt"), "", 0444);
    ::symlink("a.txt", raw("link-to-file").constData());
    ::symlink("nowhere", raw("dangling").constData());
    ::symlink("sub", raw("link-to-folder").constData());
    EXPECT_EQ(CountFilesInFolder(dir, QStringLiteral("*.*")), 6);
    EXPECT_EQ(CountFilesInFolder(dir + '/', QStringLiteral("*.*")), 6);
    EXPECT_EQ(CountFilesInFolder(dir, QStringLiteral("*.txt")), 2);
    EXPECT_EQ(CountFilesInFolder(dir + QStringLiteral("/none"), QStringLiteral("*.*")), 0);
}

// Under UTC, 2013-05-12 is day 41406. The 123456789 ns set on the file add 123 whole milliseconds,
// so the stamp is 41406 + (16 h in ms + 123) / 86400000.
TEST_F(FileRoutines, GetFileTimeStampReadsTheLocalLastWriteTime) {
    TimeZone utc("UTC0");
    tree::writeFile(raw("file.txt"), "");
    tree::setTime(raw("file.txt"), kSpring2013, 123456789);
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at("file.txt")), 41406.0 + (16 * 3600000.0 + 123) / 86400000);

    tree::writeFile(raw(".hidden"), "");
    tree::setTime(raw(".hidden"), kSpring2013 + 60);
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at(".hidden")), 41406.0 + (16 * 60 + 1) / 1440.0);

    tree::makeDir(raw("folder"));
    tree::writeFile(raw("folder/inner"), "");
    tree::setTime(raw("folder"), kSpring2013 - 16 * 3600);
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at("folder")), 41406.0);
    ::symlink("folder", raw("link").constData());
    // A link to a folder takes the folder's midnight time, while the dangling link below is dated
    // by its own time, 06:00, giving 41406.25.
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at("link")), 41406.0) << "a link is dated by its target";
    ::symlink("nowhere", raw("dangling").constData());
    tree::setTime(raw("dangling"), kSpring2013 - 16 * 3600 + 6 * 3600);
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at("dangling")), 41406.25);

    // A missing or empty path gives 0.0, which DateTimeValue reads as a date in 1899.
    EXPECT_EQ(GetFileTimeStamp(at("missing")), 0.0);
    EXPECT_EQ(GetFileTimeStamp(QString()), 0.0);
    EXPECT_EQ(DateTimeValue::toDateTime(0).date().year(), 1899);
}

// The offset comes from each file's own date. 22:30 UTC in June plus 2 h gives 00:30 on 1 July
// (day 41456), and 23:30 UTC in January plus 1 h gives 00:30 on 16 January (day 41290).
TEST_F(FileRoutines, GetFileTimeStampUsesTheOffsetInForceAtTheFilesDate) {
    // Central European time: UTC+1 in winter, UTC+2 in summer.
    TimeZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
    tree::writeFile(raw("summer"), "");
    tree::setTime(raw("summer"), 1372631400); // 2013-06-30 22:30 UTC
    tree::writeFile(raw("winter"), "");
    tree::setTime(raw("winter"), 1358292600); // 2013-01-15 23:30 UTC
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at("summer")), 41456.0 + 30.0 / 1440) << "1 July, 00:30";
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at("winter")), 41290.0 + 30.0 / 1440) << "16 January, 00:30";
}

// GetFileDate must agree with the date part of GetFileTimeStamp for files, folders, links and
// missing paths. Day zero, 30 December 1899, stands for a missing or empty path.
TEST_F(FileRoutines, GetFileDateIsTheDateOfTheTimeStamp) {
    TimeZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
    tree::writeFile(raw("summer"), "");
    tree::setTime(raw("summer"), 1372631400); // 2013-06-30 22:30 UTC: 1 July in Paris
    tree::writeFile(raw("winter"), "");
    tree::setTime(raw("winter"), 1358292600); // 2013-01-15 23:30 UTC: 16 January
    tree::makeDir(raw("folder"));
    tree::setTime(raw("folder"), 1358200000);
    ::symlink("folder", raw("link").constData());
    ::symlink("nowhere", raw("dangling").constData());
    struct Case {
        QString path;
        QDate date;
    };
    const Case cases[] = {
        {at("summer"), QDate(2013, 7, 1)},    {at("winter"), QDate(2013, 1, 16)},
        {at("folder"), QDate(2013, 1, 14)},   {at("link"), QDate(2013, 1, 14)},
        {at("missing"), QDate(1899, 12, 30)}, {QString(), QDate(1899, 12, 30)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileDate(c.path), c.date) << c.path.toStdString();
        EXPECT_EQ(GetFileDate(c.path), DateTimeValue::toDateTime(GetFileTimeStamp(c.path)).date())
            << c.path.toStdString();
    }
    EXPECT_EQ(GetFileDate(at("dangling")),
              DateTimeValue::toDateTime(GetFileTimeStamp(at("dangling"))).date())
        << "a dangling link is dated by itself";
}

// One lookAt gives a folder id only for a folder or a link to one, and its write seconds give the
// same date as GetFileDate.
TEST_F(FileRoutines, OneLookGivesGetFileDatesDateAndTheFolderItIs) {
    TimeZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
    tree::writeFile(raw("summer"), "");
    tree::setTime(raw("summer"), 1372631400); // 2013-06-30 22:30 UTC: 1 July in Paris
    tree::writeFile(raw("old"), "");
    // Here -3601 s plus 0.5 s is -3600.5 s, which in Paris is half a second before midnight on 31
    // December 1969. Rounding toward zero would instead land on 1 January 1970.
    tree::setTime(raw("old"), -3601, 500000000); // 1969-12-31 23:59:59.5 in Paris
    tree::makeDir(raw("folder"));
    tree::setTime(raw("folder"), 1358200000);
    ::symlink("folder", raw("link").constData());
    ::symlink("nowhere", raw("dangling").constData());
    const std::optional<FolderId> folder = FolderHandle::idOf(at("folder"));
    ASSERT_TRUE(folder);
    struct Case {
        QString path;
        std::optional<FolderId> id;
    };
    const Case cases[] = {
        {at("summer"), {}},   {at("old"), {}},     {at("folder"), folder}, {at("link"), folder},
        {at("dangling"), {}}, {at("missing"), {}}, {QString(), {}},
    };
    for (const Case& c : cases) {
        const EntryLook look = FolderHandle::lookAt(c.path);
        EXPECT_EQ(look.folder, c.id) << c.path.toStdString();
        EXPECT_EQ(FileDateOf(look.lastWriteSeconds), GetFileDate(c.path)) << c.path.toStdString();
    }
    EXPECT_EQ(FileDateOf(FolderHandle::lookAt(at("old")).lastWriteSeconds), QDate(1969, 12, 31));
}

// The name is used literally. "a?b" and "*" match no file, even though aXb and a*b exist.
TEST_F(FileRoutines, GetFileTimeStampTakesWildcardsLiterally) {
    TimeZone utc("UTC0");
    tree::writeFile(raw("a*b"), "");
    tree::setTime(raw("a*b"), kSpring2013 - 16 * 3600);
    tree::writeFile(raw("aXb"), "");
    tree::setTime(raw("aXb"), kSpring2013);
    EXPECT_DOUBLE_EQ(GetFileTimeStamp(at("a*b")), 41406.0);
    EXPECT_EQ(GetFileTimeStamp(at("a?b")), 0.0);
    EXPECT_EQ(GetFileTimeStamp(at("*")), 0.0);
}
