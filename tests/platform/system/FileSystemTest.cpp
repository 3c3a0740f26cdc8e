/*
 * Tests FileSystem's no-replace rename and copy on byte paths in a temporary folder that TearDown
 * empties. renameNoReplace and renameByLink must both refuse any existing target with EEXIST.
 * copyFileNoReplace must keep content, mode and time, refuse existing targets and accept only
 * regular files. When the source changes or the copy is cancelled, it must leave no partial or
 * temporary file. Snapshots and name lists taken before and after show that nothing else changed.
 * Results are errno values or FileSystem::SourceChanged, with 0 for success.
 */
#include "FileSystem.h"

#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = FileSystem::encode(tmp.path());
    }
    void TearDown() override { tree::removeAll(root); }
    // Joins a name to the root's bytes with no text decoding in between.
    QByteArray at(const char* name) const { return root + '/' + name; }

    QTemporaryDir tmp;
    QByteArray root;
};

} // namespace

TEST(FileSystemPaths, ParentAndNameOfAPath) {
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
    };
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"}, {"/a/b/", "/a", "b"}, {"/top", "/", "top"},
        {"bare", ".", "bare"},           {"/", "/", ""},
    };
    // A bare name's parent is ".", and the root gives itself as parent with an empty name.
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystem::parentOf(c.path), QByteArray(c.parent)) << c.path;
        EXPECT_EQ(FileSystem::nameOf(c.path), QByteArray(c.name)) << c.path;
    }
}

TEST_F(FileSystemTest, RenameNeverReplacesAFileOrAFolder) {
    int run = 0;
    // Both functions run the same checks, each in its own numbered subfolder so their files never
    // meet.
    for (auto rename : {&FileSystem::renameNoReplace, &FileSystem::renameByLink}) {
        const QByteArray base = root + '/' + QByteArray::number(++run);
        tree::makeDir(base);
        const auto in = [&base](const char* name) {
            return base + '/' + name;
        };
        tree::writeFile(in("a"), "A");
        tree::writeFile(in("b"), "B");
        tree::makeDir(in("d1"));
        tree::writeFile(in("d1/inside"), "I");
        tree::makeDir(in("d2"));
        EXPECT_EQ(rename(in("a"), in("b")), EEXIST);
        EXPECT_EQ(rename(in("d1"), in("d2")), EEXIST); // an empty folder is taken too
        // A file cannot take a folder's name either. After all three refusals, every source and
        // target is unchanged.
        EXPECT_EQ(rename(in("a"), in("d2")), EEXIST);
        EXPECT_EQ(tree::readAll(in("a")), "A");
        EXPECT_EQ(tree::readAll(in("b")), "B");
        EXPECT_TRUE(tree::names(in("d2")).isEmpty());

        EXPECT_EQ(rename(in("a"), in("c")), 0);
        EXPECT_FALSE(tree::exists(in("a")));
        EXPECT_EQ(tree::readAll(in("c")), "A");
        EXPECT_EQ(rename(in("d1"), in("d3")), 0);
        EXPECT_EQ(tree::readAll(in("d3/inside")), "I");
        // A dangling symbolic link is moved as a link, and its stored target text stays "nowhere".
        ASSERT_EQ(::symlink("nowhere", in("dangling").constData()), 0);
        EXPECT_EQ(rename(in("dangling"), in("moved")), 0);
        EXPECT_EQ(tree::snapshot(base).at("moved").data, "nowhere");
    }
}

TEST_F(FileSystemTest, RenameToAnotherFileSystemIsRefused) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
    // The test is skipped when /dev/shm is unusable or sits on the same device as the root,
    // because EXDEV needs two file systems.
    if (!shm.isValid() || tree::deviceOf(FileSystem::encode(shm.path())) == tree::deviceOf(root))
        GTEST_SKIP() << "no second file system";
    tree::writeFile(at("a"), "A");
    EXPECT_EQ(FileSystem::renameNoReplace(at("a"), FileSystem::encode(shm.path()) + "/a"), EXDEV);
    EXPECT_EQ(tree::readAll(at("a")), "A");
}

TEST_F(FileSystemTest, CopyKeepsContentPermissionsAndTimeAndLeavesNoTemporary) {
    tree::writeFile(at("src"), "content", 0640);
    // The time is set in seconds and nanoseconds. Comparing snapshots shows that the copy keeps
    // time, mode and content, and that only two names exist afterwards.
    tree::setTime(at("src"), 1368374400, 123456789);
    ASSERT_EQ(FileSystem::copyFileNoReplace(at("src"), at("dst")), 0);
    const tree::Snapshot files = tree::snapshot(root);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("dst"), files.at("src"));
}

TEST_F(FileSystemTest, CopyOntoAnExistingFileChangesNeither) {
    tree::writeFile(at("src"), "new");
    tree::writeFile(at("dst"), "old");
    ::symlink("nowhere", at("dangling").constData());
    const tree::Snapshot before = tree::snapshot(root);
    EXPECT_EQ(FileSystem::copyFileNoReplace(at("src"), at("dst")), EEXIST);
    // Copying a file onto itself is refused as an existing target too.
    EXPECT_EQ(FileSystem::copyFileNoReplace(at("src"), at("src")), EEXIST);
    EXPECT_EQ(FileSystem::copyFileNoReplace(at("src"), at("dangling")), EEXIST);
    EXPECT_EQ(tree::snapshot(root), before);
}

TEST_F(FileSystemTest, CopyOfASourceThatGrowsMeanwhileFailsAndLeavesNothing) {
    // The source is 3 << 20 bytes. The first progress call appends four bytes to it and lets the
    // copy go on.
    tree::writeFile(at("download"), QByteArray(3 << 20, 'd'));
    bool appended = false;
    const int error = FileSystem::copyFileNoReplace(at("download"), at("copy"), [&](qint64) {
        if (!appended) {
            appended = true;
            const int fd = ::open(at("download").constData(), O_WRONLY | O_APPEND);
            EXPECT_EQ(::write(fd, "more", 4), 4);
            ::close(fd);
        }
        return true;
    });
    // The growth is detected and reported as SourceChanged, which reason() can describe, and the
    // partial copy is gone.
    EXPECT_EQ(error, FileSystem::SourceChanged);
    EXPECT_EQ(tree::names(root), QList<QByteArray>{"download"});
    EXPECT_FALSE(FileSystem::reason(error).isEmpty());
}

TEST_F(FileSystemTest, CopyCancelledByItsProgressLeavesNothing) {
    tree::writeFile(at("big"), QByteArray(3 << 20, 'b'));
    // A callback that returns false cancels the copy; ECANCELED comes back and only the source
    // remains.
    EXPECT_EQ(FileSystem::copyFileNoReplace(at("big"), at("copy"), [](qint64) { return false; }),
              ECANCELED);
    EXPECT_EQ(tree::names(root), QList<QByteArray>{"big"});
}

TEST_F(FileSystemTest, OnlyRegularFilesAreCopied) {
    tree::makeDir(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").constData(), 0644), 0);
    // A folder gives EISDIR, a FIFO gives EINVAL and a missing source gives ENOENT. None of the c
    // targets is created, so only the two prepared entries remain.
    EXPECT_EQ(FileSystem::copyFileNoReplace(at("folder"), at("c1")), EISDIR);
    EXPECT_EQ(FileSystem::copyFileNoReplace(at("pipe"), at("c2")), EINVAL); // and does not wait
    EXPECT_EQ(FileSystem::copyFileNoReplace(at("missing"), at("c3")), ENOENT);
    EXPECT_EQ(tree::names(root).size(), 2);
}

TEST_F(FileSystemTest, SameEntryMeansOneNameInOneFolder) {
    tree::makeDir(at("dir"));
    tree::writeFile(at("dir/f"), "x");
    ASSERT_EQ(::link(at("dir/f").constData(), at("dir/hard").constData()), 0);
    ASSERT_EQ(::symlink("dir", at("alias").constData()), 0);
    EXPECT_TRUE(FileSystem::sameEntry(at("dir/f"), at("dir/f")));
    EXPECT_TRUE(FileSystem::sameEntry(at("dir/f"), at("dir/./f")));
    EXPECT_TRUE(FileSystem::sameEntry(at("dir/f"), at("alias/f")));
    // dir/./f and alias/f resolve to the same folder and name. dir/hard is the same file under
    // another name, so it is not the same entry.
    EXPECT_FALSE(FileSystem::sameEntry(at("dir/f"), at("dir/hard")));
    EXPECT_FALSE(FileSystem::sameEntry(at("dir/f"), at("dir/none")));
}
