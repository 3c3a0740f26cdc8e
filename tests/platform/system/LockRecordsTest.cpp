/*
 * Checks where LockRecords::openIn puts its lock records. They go in the first listed runtime
 * folder that is the user's own private directory. Otherwise they go in a per-user folder inside
 * the shared sticky folder, and nowhere when that folder is not the user's private one. Each case
 * builds its own tree under a numbered folder and opens the records. It then takes and removes the
 * record of FolderId{7, 9}, checking its file "7-9" and the 0700 mode of the folder holding it.
 * Cases that hand folders to another user need root and are skipped otherwise.
 */
#include "LockRecords.h"

#include "TreeFixture.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LockRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toUtf8();
    }
    void TearDown() override { tree::removeAll(root); }

    tree::TempDir tmp;
    QByteArray root;
};

// Returns the permission bits of the path itself, sticky and set-id bits included, without
// following a final link. It returns 0 when lstat fails, so a missing folder fails the 0700 check
// instead of matching it.
mode_t modeOf(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST_F(LockRecordsTest, TheRecordsAreKeptOnlyInAFolderNoOtherUserCanReach) {
    const bool asRoot = ::geteuid() == 0;
    // Name of the user's folder expected inside the shared one; for example, effective uid 1000
    // gives "sortivane-1000".
    const QByteArray own = "sortivane-" + QByteArray::number(::geteuid());
    // lchown changes a link itself rather than its target. An ASSERT inside this lambda ends only
    // the lambda, not the case.
    const auto handToNobody = [](const QByteArray& path) {
        ASSERT_EQ(::lchown(path.constData(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
    };
    struct Case {
        const char* name;
        bool needsRoot;
        // Makes the folders of the case below `at`, beside the shared "shared".
        std::function<void(const QByteArray& at)> make;
        QList<QByteArray> runtime; // below `at`; empty for an unset variable
        // Where the records go below `at`: "shared" for the user's own folder
        // in the shared one, empty for no records at all.
        const char* records;
    };
    const Case cases[] = {
        {"the runtime folder",
         false,
         [](const QByteArray& at) { tree::makeDir(at + "/run", 0700); },
         {"run"},
         "run/sortivane/locks"},
        {"no runtime folder", false, [](const QByteArray&) {}, {""}, "shared"},
        {"a missing runtime folder", false, [](const QByteArray&) {}, {"missing"}, "shared"},
        {"a runtime folder others may enter",
         false,
         [](const QByteArray& at) { tree::makeDir(at + "/run", 0755); },
         {"run"},
         "shared"},
        {"a link to a private folder",
         false,
         [](const QByteArray& at) {
             // The candidate is a link to a good private folder, yet the records go to the shared
             // folder: a link is not taken as the runtime folder.
             tree::makeDir(at + "/run", 0700);
             ASSERT_EQ(::symlink("run", (at + "/link").constData()), 0);
         },
         {"link"},
         "shared"},
        {"the first private one",
         false,
         [](const QByteArray& at) {
             // The first candidate may be entered by others, so the second, private one is chosen.
             tree::makeDir(at + "/open", 0755);
             tree::makeDir(at + "/run", 0700);
         },
         {"open", "run"},
         "run/sortivane/locks"},
        {"a runtime folder whose own folder others may enter",
         false,
         [](const QByteArray& at) {
             tree::makeDir(at + "/run", 0700);
             tree::makeDir(at + "/run/sortivane", 0755);
         },
         {"run"},
         "shared"},
        {"another user's runtime folder",
         true,
         [&](const QByteArray& at) {
             tree::makeDir(at + "/run", 0700);
             handToNobody(at + "/run");
         },
         {"run"},
         "shared"},
        {"a shared folder made first by another user",
         true,
         [&](const QByteArray& at) {
             // The per-user folder already exists but belongs to another user, so no records are
             // opened at all rather than sharing it.
             tree::makeDir(at + "/shared/" + own, 0700);
             handToNobody(at + "/shared/" + own);
         },
         {""},
         ""},
        {"a shared folder others may enter",
         false,
         [&](const QByteArray& at) { tree::makeDir(at + "/shared/" + own, 0755); },
         {""},
         ""},
        {"a shared folder that is a link",
         false,
         [&](const QByteArray& at) {
             tree::makeDir(at + "/mine", 0700);
             ASSERT_EQ(::symlink("../mine", (at + "/shared/" + own).constData()), 0);
         },
         {""},
         ""},
    };
    // Counts only the cases that run, so each run case gets a fresh folder of its own.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !asRoot)
            continue;
        const QByteArray at = root + "/" + QByteArray::number(++index);
        tree::makeDir(at);
        // World-writable with the sticky bit, as a shared temporary folder is.
        tree::makeDir(at + "/shared", 01777);
        c.make(at);
        QList<QByteArray> runtime;
        // An empty entry becomes a null QByteArray, standing for an unset runtime variable; the
        // others become absolute paths below `at`.
        for (const QByteArray& folder : c.runtime)
            runtime << (folder.isEmpty() ? QByteArray() : at + "/" + folder);

        const LockRecords records = LockRecords::openIn(runtime, at + "/shared");
        // "shared" expands to the per-user folder, e.g. "shared/sortivane-1000/locks" for uid
        // 1000. Other values are used as given, and empty means no records.
        const QByteArray where =
            QByteArray(c.records) == "shared" ? "shared/" + own + "/locks" : QByteArray(c.records);
        if (where.isEmpty()) {
            EXPECT_FALSE(records.isOpen());
            continue;
        }
        ASSERT_TRUE(records.isOpen());
        int fd = -1;
        // take fills fd, and the same fd is handed back to remove below.
        ASSERT_EQ(records.take(FolderId{7, 9}, true, fd), LockRecords::Hold::Taken);
        EXPECT_TRUE(tree::exists(at + "/" + where + "/7-9")) << where.toStdString();
        // The folder holding the records must be private whatever modes the case gave its parents.
        EXPECT_EQ(modeOf(at + "/" + where), 0700u);
        records.remove(FolderId{7, 9}, fd);
        EXPECT_FALSE(tree::exists(at + "/" + where + "/7-9"));
    }
}
