/*
 * Checks that FolderHandle, a handle on an open folder, lists entries and reports attributes
 * exactly as DirectorySearch does by path. It also checks that a handle opens a child only when
 * that child is a real folder and never through a link, that `id` and `idOf` name a folder
 * whatever path reaches it, and that `renameNoReplace` moves an entry across folders without
 * overwriting. The fixture fills a temporary folder with plain, hidden and read-only files, two
 * folders and three links, one of them dangling. Each test opens that folder with
 * `FolderHandle::open` and works relative to the handle. A default-built handle is checked to give
 * an empty listing, -1, no id and EBADF.
 */
#include "FolderHandle.h"

#include "DirectorySearch.h"
#include "FileSystem.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace {

// Maps each entry's name to its attribute and link flag, so two listings compare regardless of
// order; if a name repeats, its last entry wins.
std::map<QString, std::pair<int, bool>> byName(const QList<SearchEntry>& entries) {
    std::map<QString, std::pair<int, bool>> out;
    for (const SearchEntry& e : entries)
        out[e.name] = {e.attr, e.link};
    return out;
}

// A folder with the entries whose attributes differ: plain, hidden and
// read-only files, a folder, a hidden folder, and links to each kind.
class FolderHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The root is kept as bytes because `symlink` and the tree helpers take byte paths; `text`
        // decodes a path back for the QString-based APIs.
        root = FileSystem::encode(tmp.path());
        tree::writeFile(at("photo.JPG"), "p");
        tree::writeFile(at(".hidden"), "h");
        tree::writeFile(at("locked"), "l", 0444);
        tree::makeDir(at("Sub"));
        tree::writeFile(at("Sub/inside"), "i");
        tree::makeDir(at(".git"));
        // Link targets are relative, so "Sub" and "photo.JPG" resolve inside the root; "nowhere"
        // does not exist, which makes "dangling" a link to nothing.
        ASSERT_EQ(::symlink("Sub", at("linkdir").constData()), 0);
        ASSERT_EQ(::symlink("photo.JPG", at("linkfile").constData()), 0);
        ASSERT_EQ(::symlink("nowhere", at("dangling").constData()), 0);
    }
    void TearDown() override { tree::removeAll(root); }
    QByteArray at(const char* name) const { return root + '/' + name; }
    QString text(const char* name) const { return FileSystem::decode(at(name)); }

    tree::TempDir tmp;
    QByteArray root;
};

} // namespace

TEST_F(FolderHandleTest, ListsAndTellsAttributesAsTheDirectorySearchDoes) {
    const FolderHandle folder = FolderHandle::open(FileSystem::decode(root));
    ASSERT_TRUE(folder.isOpen());
    // Each attribute filter, 0 included, is crossed with a mask for every name and a lower-case
    // mask, which photo.JPG's upper-case extension puts to the test; both sides must agree in each
    // combination.
    for (int attr : {faAnyFile, faDirectory, 0}) {
        for (const char* mask : {"*.*", "*.jpg"}) {
            const auto listed = byName(folder.find(mask, attr));
            EXPECT_EQ(listed, byName(DirectorySearch::find(FileSystem::decode(root), mask, attr)))
                << attr << ' ' << mask;
            if (attr == faAnyFile && QByteArray(mask) == "*.*") {
                // 10 is the eight names made at the root plus "." and ".."; "Sub/inside" is not
                // counted, so the listing does not descend.
                EXPECT_EQ(listed.size(), 10u) << "every entry, \".\" and \"..\" included";
            }
        }
    }
    // "none" does not exist, so both sides must also give the same answer for a failed lookup.
    for (const char* name : {"photo.JPG", ".hidden", "locked", "Sub", ".git", "linkdir", "linkfile",
                             "dangling", "none"})
        EXPECT_EQ(folder.fileGetAttr(name), DirectorySearch::fileGetAttr(text(name))) << name;
    EXPECT_EQ(FolderHandle().find("*.*", faAnyFile).size(), 0);
    // Opening a missing folder still yields a handle, and every lookup through it gives -1.
    EXPECT_EQ(FolderHandle::open(text("none")).fileGetAttr("photo.JPG"), -1);
}

TEST_F(FolderHandleTest, AChildIsOpenedOnlyAsAFolderAndNeverThroughALink) {
    const FolderHandle folder = FolderHandle::open(FileSystem::decode(root));
    const FolderHandle sub = folder.openChild("Sub");
    ASSERT_TRUE(sub.isOpen());
    EXPECT_EQ(byName(sub.find("*.*", 0)).count("inside"), 1u);
    // A link to a folder, a file, a missing name and an empty name are all refused as children.
    for (const char* name : {"linkdir", "photo.JPG", "none", ""})
        EXPECT_FALSE(folder.openChild(name).isOpen()) << name;
    EXPECT_FALSE(FolderHandle().openChild("Sub").isOpen());

    // The same folder whatever path leads to it; a file is no folder.
    ASSERT_TRUE(sub.id().has_value());
    // `idOf` follows the link and ignores a trailing slash, reaching the same identity as the open
    // handle.
    EXPECT_EQ(sub.id(), FolderHandle::idOf(text("linkdir")));
    EXPECT_EQ(sub.id(), FolderHandle::idOf(text("Sub") + '/'));
    EXPECT_NE(sub.id(), folder.id());
    EXPECT_FALSE(FolderHandle::idOf(text("photo.JPG")).has_value());
    EXPECT_FALSE(FolderHandle::idOf(text("none")).has_value());
    EXPECT_FALSE(FolderHandle().id().has_value());
}

TEST_F(FolderHandleTest, ARenameIntoAnotherFolderNeverReplaces) {
    const FolderHandle folder = FolderHandle::open(FileSystem::decode(root));
    const FolderHandle sub = folder.openChild("Sub");
    tree::writeFile(at("inside"), "theirs");
    // The result is an errno value and not -1; on EEXIST both files keep their own contents.
    EXPECT_EQ(sub.renameNoReplace("inside", folder, "inside"), EEXIST);
    EXPECT_EQ(tree::readAll(at("inside")), "theirs");
    EXPECT_EQ(tree::readAll(at("Sub/inside")), "i");
    EXPECT_EQ(sub.renameNoReplace("inside", folder, "moved"), 0);
    EXPECT_EQ(tree::readAll(at("moved")), "i");
    EXPECT_FALSE(tree::exists(at("Sub/inside")));
    // A missing source gives ENOENT; a closed source handle gives EBADF before anything is looked
    // up.
    EXPECT_EQ(sub.renameNoReplace("none", folder, "other"), ENOENT);
    EXPECT_EQ(FolderHandle().renameNoReplace("moved", folder, "again"), EBADF);
}
