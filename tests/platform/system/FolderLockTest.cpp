#include "FolderLock.h"

#include "FileSystem.h"
#include "LockHolder.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = FileSystem::encode(tmp.path());
        tree::makeDir(root + "/work");
        folder = FileSystem::decode(root + "/work");
    }
    void TearDown() override { tree::removeAll(root); }

    tree::TempDir tmp;
    QByteArray root;
    QString folder;
};

} // namespace

TEST_F(FolderLockTest, AnotherProcessHoldsTheFolderUntilItIsKilled) {
    LockHolder other(folder);
    ASSERT_TRUE(other.held());

    const FolderLock refused = FolderLock::take(folder);
    EXPECT_FALSE(refused.held());
    EXPECT_TRUE(refused.busy());
    EXPECT_TRUE(tree::names(root + "/work").isEmpty()) << "no file is left in the folder";

    ASSERT_TRUE(other.kill());
    const FolderLock mine = FolderLock::take(folder);
    EXPECT_TRUE(mine.held()) << "the system drops the lock of a killed process";
    EXPECT_FALSE(mine.busy());
}

TEST_F(FolderLockTest, TwoLocksOfOneProcessExcludeEachOtherUntilOneIsDropped) {
    ASSERT_EQ(::symlink("work", (root + "/link").constData()), 0);
    FolderLock first = FolderLock::take(folder);
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(first.holds(folder));
    EXPECT_TRUE(first.holds(FileSystem::decode(root + "/link"))) << "the same folder by a link";
    EXPECT_FALSE(first.holds(tmp.path()));

    EXPECT_TRUE(FolderLock::take(FileSystem::decode(root + "/link")).busy());
    FolderLock moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(FolderLock::take(folder).busy()) << "a moved lock is still held";
    moved = FolderLock();
    EXPECT_TRUE(FolderLock::take(folder).held());
}

TEST_F(FolderLockTest, AFolderThatCannotBeOpenedIsNeitherHeldNorBusy) {
    tree::writeFile(root + "/file", "f");
    for (const QString& path :
         {FileSystem::decode(root + "/missing"), FileSystem::decode(root + "/file"), QString()}) {
        const FolderLock lock = FolderLock::take(path);
        EXPECT_FALSE(lock.held()) << path.toStdString();
        EXPECT_FALSE(lock.busy()) << path.toStdString();
        EXPECT_FALSE(lock.holds(path));
    }
}
