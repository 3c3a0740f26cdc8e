// Files set aside in a hidden folder of their own, and found again.
#include "SetAside.h"

#include "FileSystem.h"

#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Each test gets its own temporary folder; root holds its path as bytes, the form that the tree::
// helpers and the SetAside calls here take.
class SetAsideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = FileSystem::encode(tmp.path());
    }
    // Removes the whole tree by its byte path before the QTemporaryDir member is destroyed.
    void TearDown() override { tree::removeAll(root); }

    QTemporaryDir tmp;
    QByteArray root;
};

} // namespace

// Only the first two names are accepted. Each other case breaks one part of that shape: the last
// part's digits, its letter case, the letter case of the middle part, the separator, an extra
// trailing character, the leading dot, a missing check part, a different prefix, or an empty name.
TEST_F(SetAsideTest, OnlyTheProgramsOwnFolderNamesAreTakenForItsOwn) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {".sortivane-aside-0123456789ab-f444faab", true},
        {".sortivane-aside-k3v9x0qmt2b7-bb39f6d7", true},
        // A user's names, and the shape without its check.
        {".sortivane-aside-notes", false},
        {".sortivane-aside-0123456789ab", false},
        {".sortivane-aside-0123456789ab-f444faac", false},
        {".sortivane-aside-0123456789ab-F444FAAB", false},
        {".sortivane-aside-K3V9X0QMT2B7-bb39f6d7", false},
        // Near misses of the shape, and a copy's temporary name.
        {".sortivane-aside-0123456789ab.f444faab", false},
        {".sortivane-aside-0123456789ab-f444faab0", false},
        {"sortivane-aside-0123456789ab-f444faab", false},
        {".sortivane-0123456789abcdef-2ec2f57f", false},
        {"", false},
    };
    // Streaming the name makes a failed expectation say which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(SetAside::isFolderName(c.name), c.own) << c.name;
}

TEST_F(SetAsideTest, AFileSetAsideIsFoundAgainAndNothingOfTheUsersIsTouched) {
    tree::writeFile(root + "/photo.jpg", "photo");
    tree::writeFile(root + "/other.jpg", "other");
    // The inode is taken before take() so the later checks can show that the very same file was
    // moved aside rather than copied.
    struct stat held {};
    ASSERT_EQ(::stat((root + "/photo.jpg").constData(), &held), 0);
    // A user's folders of names like the program's, and one of the program's
    // that a process left empty.
    tree::makeDir(root + "/.sortivane-aside-notes");
    tree::writeFile(root + "/.sortivane-aside-notes/photo.jpg", "theirs");
    tree::makeDir(root + "/.sortivane-aside-0123456789ab-f444faac");
    tree::makeDir(root + "/.sortivane-aside-k3v9x0qmt2b7-bb39f6d7");

    SetAside aside;
    // take() returns 0 on success; the original name is gone afterwards.
    ASSERT_EQ(aside.take(AT_FDCWD, root + "/photo.jpg"), 0);
    EXPECT_FALSE(tree::exists(root + "/photo.jpg"));
    struct stat st {};
    // look() fills st for the set-aside file; the inode recorded at 59 matching it is what shows a
    // rename rather than a copy.
    ASSERT_EQ(aside.look(&st), 0);
    EXPECT_EQ(st.st_ino, held.st_ino);
    EXPECT_EQ(tree::readAll(aside.path()), "photo");

    // Of the three folders with the program's prefix, foundIn() reports only the one holding the
    // set-aside file. The empty one with a valid name is removed, the one whose check does not
    // match is kept as the user's, and the "notes" folder keeps its file.
    const QList<SetAside> found = SetAside::foundIn(root);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].path(), aside.path());
    EXPECT_EQ(found[0].original(), root + "/photo.jpg");
    // Four names: other.jpg, the "notes" folder, the folder with the wrong check, and the hidden
    // folder now holding photo.jpg.
    EXPECT_EQ(tree::names(root).size(), 4) << "the empty one of the program's goes";
    EXPECT_FALSE(tree::exists(root + "/.sortivane-aside-k3v9x0qmt2b7-bb39f6d7"));
    EXPECT_EQ(tree::readAll(root + "/.sortivane-aside-notes/photo.jpg"), "theirs");
    EXPECT_TRUE(tree::exists(root + "/.sortivane-aside-0123456789ab-f444faac"));

    // Back under its name, never over a name taken since.
    tree::writeFile(root + "/photo.jpg", "new");
    // putBack() reports EEXIST rather than replacing a file saved under the name since take().
    EXPECT_EQ(aside.putBack(), EEXIST);
    EXPECT_EQ(tree::readAll(root + "/photo.jpg"), "new");
    ASSERT_EQ(::unlink((root + "/photo.jpg").constData()), 0);
    EXPECT_EQ(aside.putBack(), 0);
    EXPECT_EQ(tree::readAll(root + "/photo.jpg"), "photo");
    EXPECT_TRUE(SetAside::foundIn(root).isEmpty());
    // photo.jpg is back and the hidden folder is gone, so the count is four again: photo.jpg,
    // other.jpg and the two folders that are not the program's.
    EXPECT_EQ(tree::names(root).size(), 4) << "its hidden folder goes with it";

    // Removed only while it is the file named.
    EXPECT_FALSE(
        SetAside::removeIfSame(AT_FDCWD, root + "/photo.jpg", held.st_dev, held.st_ino + 1));
    EXPECT_EQ(tree::readAll(root + "/photo.jpg"), "photo");
    EXPECT_TRUE(SetAside::removeIfSame(AT_FDCWD, root + "/photo.jpg", held.st_dev, held.st_ino));
    EXPECT_FALSE(tree::exists(root + "/photo.jpg"));
    // Three names are left: other.jpg and the two folders that are not the program's.
    EXPECT_EQ(tree::names(root).size(), 3);
}
