/*
 * Checks FolderWalk, which starts from an open FolderHandle and hands out one folder at a time
 * from `next()`, with its `path()`, `error()` and `folder()`. After each folder the caller picks
 * by name, through `enter()`, the sub-folders to visit. The `walk` helper drives it from a plan
 * keyed by relative path, records each visit as a path and errno, and checks that a folder is open
 * exactly when its error is 0. The tests cover the depth-first order and the errno of names that
 * cannot be opened, a bound on open descriptors at any depth, and how the walk goes on when
 * folders are moved while one is in hand.
 */
#include "FolderWalk.h"

#include "FileSystem.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

namespace {

// One folder as the walk handed it out.
struct Visit {
    QString path;
    int error = 0; // 0: open
    bool operator==(const Visit&) const = default;
};

// gtest calls this to print a Visit in failure messages, instead of its raw bytes.
void PrintTo(const Visit& v, std::ostream* os) {
    *os << '"' << v.path.toStdString() << "\" " << v.error;
}

// Counts the entries of /proc/self/fd, which includes the descriptor used to read it; that extra
// entry appears in every count, so differences between counts are unaffected.
int openDescriptors() {
    return int(tree::names("/proc/self/fd").size());
}

class FolderWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = FileSystem::encode(tmp.path());
    }
    void TearDown() override { tree::removeAll(root); }
    QByteArray at(const QByteArray& relative) const { return root + '/' + relative; }

    // Walks the tree, entering in each folder the sub-folders `plan` names for
    // its path; `during` runs as each folder is handed out.
    std::vector<Visit> walk(const std::map<QString, QStringList>& plan,
                            const std::function<void(const QString&)>& during = {}) {
        // `top` stays open for the whole walk, since every visit reached is reached from it.
        const FolderHandle top = FolderHandle::open(FileSystem::decode(root));
        FolderWalk walk(top);
        std::vector<Visit> visits;
        while (walk.next()) {
            visits.push_back({walk.path(), walk.error()});
            EXPECT_EQ(walk.folder().isOpen(), walk.error() == 0) << walk.path().toStdString();
            if (during)
                during(walk.path());
            // Paths are relative to the root and use "/", with "" for the root itself, matching
            // the plan's keys.
            const auto names = plan.find(walk.path());
            if (names != plan.end())
                walk.enter(names->second);
        }
        return visits;
    }

    tree::TempDir tmp;
    QByteArray root;
};

} // namespace

// Each named child is handed out in the order given, even when it cannot be opened, and a folder's
// whole subtree comes before its next sibling. So "a/file" gives ENOTDIR right after "a/x", and
// "missing" gives ENOENT after "y".
TEST_F(FolderWalkTest, HandsOutTheRootThenEachNamedSubFolderDepthFirst) {
    for (const char* folder : {"a", "a/b", "a/b/c", "a/x", "y", "locked", "locked/in"})
        tree::makeDir(at(folder));
    tree::writeFile(at("a/file"), "f");
    ::chmod(at("locked").constData(), 0);
    // Mode 0 does not stop a privileged user, so whether "locked" opens, and whether "locked/in"
    // is visited, depends on who runs the test.
    const bool privileged = ::access(at("locked").constData(), R_OK) == 0;

    const std::vector<Visit> visits = walk({{"", {"a", "y", "missing", "locked"}},
                                            {"a", {"b", "x", "file"}},
                                            {"a/b", {"c"}},
                                            {"locked", {"in"}}});
    ::chmod(at("locked").constData(), 0755);

    std::vector<Visit> expected{{"", 0},      {"a", 0},           {"a/b", 0},
                                {"a/b/c", 0}, {"a/x", 0},         {"a/file", ENOTDIR},
                                {"y", 0},     {"missing", ENOENT}};
    if (privileged)
        expected.insert(expected.end(), {{"locked", 0}, {"locked/in", 0}});
    else
        expected.push_back({"locked", EACCES});
    EXPECT_EQ(visits, expected);
}

TEST_F(FolderWalkTest, HoldsTwoFoldersOpenAtAnyDepth) {
    constexpr int kLevels = 300;
    std::map<QString, QStringList> plan{{QString(), {"d"}}};
    QByteArray relative = "d";
    // Each level's plan names "d", the deepest level included, though no "d" exists below it: 300
    // folders give 302 visits, the root, each level and one failed name.
    for (int level = 1; level <= kLevels; ++level) {
        tree::makeDir(at(relative));
        plan[FileSystem::decode(relative)] = {"d"};
        relative += "/d";
    }
    const int before = openDescriptors();
    int most = 0;
    const std::vector<Visit> visits =
        walk(plan, [&](const QString&) { most = std::max(most, openDescriptors() - before); });

    ASSERT_EQ(visits.size(), std::size_t(kLevels + 2));
    // The 300th level's path is 300 "d"s joined by 299 slashes, 599 characters.
    EXPECT_EQ(visits[kLevels].path.size(), 2 * kLevels - 1);
    EXPECT_EQ(visits[kLevels].error, 0);
    EXPECT_EQ(visits.back().error, ENOENT) << "the last level has no \"d\"";
    // The count is taken while each folder is in hand, so it covers the deepest point of the walk.
    EXPECT_LE(most, 2) << "the root and the folder in hand";
}

TEST_F(FolderWalkTest, AFolderMovedAwayMeanwhileIsFoundAgainByItsIdentity) {
    struct Case {
        const char* name;
        std::function<void(const QByteArray& root)> change; // while "a/b" is in hand
        std::vector<Visit> expected;
    };
    // In every case "a/b" has no plan of its own, so after the change the walk must go back up to
    // "a" to hand out "a/x".
    const Case cases[] = {
        {"the folder in hand moved out of its parent: its parent is opened again from the root",
         [](const QByteArray& r) {
             ASSERT_EQ(::rename((r + "/a/b").constData(), (r + "/b").constData()), 0);
         },
         {{"", 0}, {"a", 0}, {"a/b", 0}, {"a/x", 0}}},
        {"its parent renamed: still the same folder, walked on",
         [](const QByteArray& r) {
             ASSERT_EQ(::rename((r + "/a").constData(), (r + "/renamed").constData()), 0);
             tree::makeDir(r + "/a");
         },
         {{"", 0}, {"a", 0}, {"a/b", 0}, {"a/x", 0}}},
        {"both gone, another folder in the parent's place: what it had left is unreachable",
         [](const QByteArray& r) {
             ASSERT_EQ(::rename((r + "/a/b").constData(), (r + "/b").constData()), 0);
             ASSERT_EQ(::rename((r + "/a").constData(), (r + "/renamed").constData()), 0);
             tree::makeDir(r + "/a");
             tree::makeDir(r + "/a/x");
         },
         {{"", 0}, {"a", 0}, {"a/b", 0}, {"a/x", ENOENT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty root, since the earlier case left renamed folders behind.
        for (const QByteArray& name : tree::names(root))
            tree::removeAll(at(name));
        for (const char* folder : {"a", "a/b", "a/x"})
            tree::makeDir(at(folder));
        const std::vector<Visit> visits =
            walk({{"", {"a"}}, {"a", {"b", "x"}}}, [&](const QString& path) {
                if (path == "a/b")
                    c.change(root);
            });
        // In the third case a new "a/x" exists, yet ENOENT is expected: the "a" at that path now
        // is a different folder from the one the walk entered.
        EXPECT_EQ(visits, c.expected);
    }
}
