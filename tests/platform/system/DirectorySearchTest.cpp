/*
 * Tests DirectorySearch's wildcard matching and its listing of a folder with attribute bits. The
 * fixture builds a temporary folder holding an upper-case file, a plain file, a dot file, a
 * folder, a dot folder, and symbolic links to the folder, to the file and to a missing target.
 * find is called with different attribute filters, and the result is reduced to a map from name to
 * value. fileGetAttr is checked on the same tree and gives -1 for paths that do not resolve.
 */
#include "DirectorySearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Keying by name makes the order of the listing irrelevant. A repeated name would keep only the
// last entry's value.
std::map<QString, int> byName(const QList<SearchEntry>& entries) {
    std::map<QString, int> out;
    for (const SearchEntry& e : entries)
        out[e.name] = e.attr;
    return out;
}

class DirectorySearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        touch(root + "/photo.JPG");
        touch(root + "/README");
        touch(root + "/.hidden");
        QDir(root).mkdir("Sub");
        QDir(root).mkdir(".git");
        // These are symbolic links; the third points to a path that is never created, so it
        // dangles.
        QFile::link(root + "/Sub", root + "/linkdir");
        QFile::link(root + "/README", root + "/linkfile");
        QFile::link(root + "/nowhere", root + "/dangling");
    }
    QTemporaryDir tmp;
    QString root;
};

} // namespace

// Matching ignores case: "*.*" matches names without a dot and the empty name, "abc.*" matches
// "abc", brackets are literal, and an empty mask matches nothing.
TEST(DirectorySearchMask, FollowsWindowsWildcardRules) {
    struct Case {
        const char* name;
        const char* mask;
        bool expected;
    };
    const Case cases[] = {
        {"photo.jpg", "*.*", true},
        {"README", "*.*", true},
        {".hidden", "*.*", true},
        {"photo.jpg", "*.JPG", true},
        {"photo.jpeg", "*.jpg", false},
        {"a.b.c", "*.c", true},
        {"abc", "abc.*", true},
        {"abc", "a?c", true},
        {"abcd", "a?c", false},
        {"photo[1].jpg", "photo[1].*", true},
        {"", "*.*", true},
        {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            DirectorySearch::maskMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)),
            c.expected)
            << c.name << " ~ " << c.mask;
}

TEST_F(DirectorySearchTest, AllEntriesFilterYieldsEverythingWithAttributes) {
    const auto entries = byName(DirectorySearch::find(root, "*.*", faAnyFile));
    ASSERT_EQ(entries.size(), 10u); // 8 entries plus "." and ".."
    EXPECT_EQ(entries.at("."), faDirectory);
    EXPECT_EQ(entries.at(".."), faDirectory);
    EXPECT_EQ(entries.at("photo.JPG"), 0);
    // A leading dot gives faHidden, so .git carries both faDirectory and faHidden.
    EXPECT_EQ(entries.at(".hidden"), faHidden);
    EXPECT_EQ(entries.at("Sub"), faDirectory);
    EXPECT_EQ(entries.at(".git"), faDirectory | faHidden);
    // Links report what they point to: linkdir shows as a folder. The dangling link is listed with
    // 0 here, while fileGetAttr gives it -1.
    EXPECT_EQ(entries.at("linkdir"), faDirectory);
    EXPECT_EQ(entries.at("linkfile"), 0);
    EXPECT_EQ(entries.at("dangling"), 0);
}

TEST_F(DirectorySearchTest, FolderFilterLeavesOutHiddenButKeepsPlainFiles) {
    // With faDirectory, hidden entries are dropped while plain files still appear. The filter adds
    // folders to the result rather than restricting the result to them.
    const auto entries = byName(DirectorySearch::find(root, "*.*", faDirectory));
    EXPECT_EQ(entries.count(".hidden"), 0u);
    EXPECT_EQ(entries.count(".git"), 0u);
    EXPECT_EQ(entries.count("Sub"), 1u);
    EXPECT_EQ(entries.count("linkdir"), 1u);
    EXPECT_EQ(entries.count("README"), 1u);
}

TEST_F(DirectorySearchTest, PlainFilterYieldsVisibleFilesOnly) {
    // The trailing slash on the folder is accepted. Filter 0 yields no folders, no dot entries and
    // no hidden names.
    const auto entries = byName(DirectorySearch::find(root + "/", "*.*", 0));
    std::map<QString, int> expected{
        {"photo.JPG", 0}, {"README", 0}, {"linkfile", 0}, {"dangling", 0}};
    EXPECT_EQ(entries, expected);
}

TEST_F(DirectorySearchTest, MissingFolderYieldsNothing) {
    EXPECT_TRUE(DirectorySearch::find(root + "/none", "*.*", faAnyFile).isEmpty());
}

TEST_F(DirectorySearchTest, AttributesFollowLinksAndReportMissingPaths) {
    EXPECT_EQ(DirectorySearch::fileGetAttr(root + "/Sub"), faDirectory);
    EXPECT_EQ(DirectorySearch::fileGetAttr(root + "/Sub/"), faDirectory);
    EXPECT_EQ(DirectorySearch::fileGetAttr(root + "/linkdir"), faDirectory);
    EXPECT_EQ(DirectorySearch::fileGetAttr(root + "/linkfile"), 0);
    EXPECT_EQ(DirectorySearch::fileGetAttr(root + "/.hidden"), faHidden);
    EXPECT_EQ(DirectorySearch::fileGetAttr(root + "/dangling"), -1);
    EXPECT_EQ(DirectorySearch::fileGetAttr(root + "/none"), -1);
    EXPECT_EQ(DirectorySearch::fileGetAttr(QString()), -1);
}

TEST_F(DirectorySearchTest, ReadOnlyFileCarriesReadOnlyBit) {
    const QString path = root + "/locked.txt";
    touch(path);
    // Removing every write permission yields faReadOnly and no other bit.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_EQ(DirectorySearch::fileGetAttr(path), faReadOnly);
}

TEST_F(DirectorySearchTest, EntriesTellWhetherTheyAreLinks) {
    std::map<QString, bool> links;
    for (const SearchEntry& e : DirectorySearch::find(root, "*.*", faAnyFile))
        links[e.name] = e.link;
    EXPECT_TRUE(links.at("linkdir"));
    EXPECT_TRUE(links.at("linkfile"));
    EXPECT_TRUE(links.at("dangling"));
    EXPECT_FALSE(links.at("Sub"));
    EXPECT_FALSE(links.at("README"));
    EXPECT_FALSE(links.at("."));
}
