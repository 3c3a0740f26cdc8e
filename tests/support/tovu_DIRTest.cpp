/*
 * Checks the folder routines in tovu_DIR against real files in a temporary folder. It covers
 * creating nested folders and reporting failures in a plain OK box, telling folders from files
 * through links, flag tests, and counting matching files across a tree while an hourglass cursor
 * is shown and a terminate request is honoured. DialogRecorder captures each box instead of
 * showing it, so a test can check the exact text and buttons. Each FolderRoutines test gets a
 * fresh folder, reached both as a QString path and as encoded bytes for raw file system calls.
 */
#include "tovu_DIR.h"

#include "AppControl.h"
#include "DialogRecorder.h"
#include "FileSystem.h"
#include "TreeFixture.h"
#include "Unprivileged.h"

#include <QGuiApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Gives each test an empty temporary folder, and clears it and the application's terminate state
// afterwards.
class FolderRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        // The byte form is what ::symlink and the tree helpers take, so both forms must name the
        // same folder.
        root = FileSystem::encode(dir);
    }
    void TearDown() override {
        tree::removeAll(root);
        // TheTerminateRequestCutsTheCountShort leaves a terminate request behind, and a later
        // count would stop early without this reset.
        AppControl::resetTerminated();
    }

    // at builds the path that the routines under test receive, and raw builds the same path as
    // bytes for setting up the tree.
    QString at(const char* name) const { return dir + '/' + QString::fromUtf8(name); }
    QByteArray raw(const char* name) const { return root + '/' + name; }

    QTemporaryDir tmp;
    QString dir;
    QByteArray root;
};

// This is the exact failure text, with CR LF line breaks and the folder quoted just as the caller
// passed it, trailing slash included.
QString failureText(const QString& folder) {
    return QStringLiteral("Echec de création du dossier \r\n\r\nDOSSIER=\"%1\"").arg(folder);
}

} // namespace

// Covers an existing folder, a trailing slash, three missing levels made in one call, and a link
// to an existing folder accepted as already there, all without a box.
TEST_F(FolderRoutines, CreateDirMakesEveryMissingLevelSilently) {
    DialogRecorder recorder;
    EXPECT_TRUE(CreateDir(dir));
    EXPECT_TRUE(CreateDir(dir + '/'));
    EXPECT_TRUE(CreateDir(at("2013/05/12")));
    EXPECT_TRUE(IsFolder(at("2013/05/12")));
    EXPECT_TRUE(CreateDir(at("2014/01/")));
    EXPECT_TRUE(IsFolder(at("2014/01")));
    ::symlink("2013", raw("alias").constData());
    EXPECT_TRUE(CreateDir(at("alias")));
    EXPECT_TRUE(recorder.shown.isEmpty());
}

// The three cases are a name taken by a file, a path below a file, and a dangling link. Each must
// give exactly one plain box with only OK, and must leave the file untouched.
TEST_F(FolderRoutines, CreateDirTellsItsFailuresInAPlainBox) {
    tree::writeFile(raw("taken"), "a file");
    ::symlink("nowhere", raw("dangling").constData());
    const QString cases[] = {at("taken"), at("taken/below"), at("dangling")};
    for (const QString& folder : cases) {
        DialogRecorder recorder;
        EXPECT_FALSE(CreateDir(folder));
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_TRUE(recorder.shown[0].plain);
        EXPECT_EQ(recorder.shown[0].buttons, QStringList{"OK"});
        EXPECT_EQ(recorder.shown[0].text, failureText(folder));
    }
    EXPECT_EQ(tree::readAll(raw("taken")), "a file");

    DialogRecorder recorder;
    // An empty name gets its own message rather than failureText.
    EXPECT_FALSE(CreateDir(QString()));
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].plain);
    EXPECT_EQ(recorder.shown[0].text,
              QStringLiteral("TOVU_DIR : CreateDir \r\nLe nom de dossier ne peut êre vide"));
}

// CreateDirNoLink refuses a final name that is a link, even one to a real folder, and never
// creates the target of a dangling link.
TEST_F(FolderRoutines, CreateDirNoLinkTakesNoLinkForTheFolder) {
    tree::makeDir(raw("elsewhere"));
    tree::writeFile(raw("elsewhere/kept"), "x");
    tree::makeDir(raw("real"));
    tree::writeFile(raw("taken"), "a file");
    ASSERT_EQ(::symlink("elsewhere", raw("alias").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", raw("dangling").constData()), 0);
    // This snapshot lets the test prove that the only change under elsewhere is the folder made
    // through alias/logs.
    const tree::Snapshot elsewhere = tree::snapshot(raw("elsewhere"));

    struct Case {
        const char* folder;
        bool made;
    };
    // Only the last name is never followed: the names above it may be links.
    const Case cases[] = {
        {"alias", false}, {"alias/", false},       {"dangling", false},  {"taken", false},
        {"real", true},   {"new/and/below", true}, {"alias/logs", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        DialogRecorder recorder;
        EXPECT_EQ(CreateDirNoLink(at(c.folder)), c.made);
        if (c.made) {
            EXPECT_TRUE(recorder.shown.isEmpty());
            EXPECT_TRUE(IsFolder(at(c.folder)));
        } else {
            ASSERT_EQ(recorder.shown.size(), 1);
            EXPECT_EQ(recorder.shown[0].text, failureText(at(c.folder)));
        }
    }
    EXPECT_EQ(tree::readAll(raw("taken")), "a file");
    // The dangling link was not followed, so its target was never created.
    EXPECT_FALSE(tree::exists(raw("nowhere")));
    tree::Snapshot now = tree::snapshot(raw("elsewhere"));
    EXPECT_EQ(now.erase("logs"), 1u) << "made below a link to a folder above";
    EXPECT_EQ(now, elsewhere);
}

// The folder is made with mode 0555, and the call runs with dropped privileges so the permission
// bits are enforced.
TEST_F(FolderRoutines, CreateDirInAReadOnlyFolderFails) {
    tree::makeDir(raw("locked"), 0555);
    Unprivileged user({root});
    if (!user.ok())
        GTEST_SKIP() << "cannot drop privileges";
    DialogRecorder recorder;
    EXPECT_FALSE(CreateDir(at("locked/new")));
    // Rights come back right after the call under test, so only CreateDir runs unprivileged.
    user.restore();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text, failureText(at("locked/new")));
    EXPECT_TRUE(tree::names(raw("locked")).isEmpty());
}

// A link is judged by its target and a trailing slash still names a folder. A dangling link, a
// missing name and an empty string are neither a folder nor a file.
TEST_F(FolderRoutines, IsFolderAndIsFileJudgeALinkByItsTarget) {
    tree::makeDir(raw("folder"));
    tree::writeFile(raw("file"), "");
    tree::writeFile(raw(".hidden"), "");
    ::symlink("folder", raw("to-folder").constData());
    ::symlink("file", raw("to-file").constData());
    ::symlink("nowhere", raw("dangling").constData());
    struct Case {
        QString path;
        bool folder;
        bool file;
    };
    const Case cases[] = {
        {at("folder"), true, false},    {at("folder/"), true, false},
        {at("file"), false, true},      {at(".hidden"), false, true},
        {at("to-folder"), true, false}, {at("to-file"), false, true},
        {at("dangling"), false, false}, {at("missing"), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFolder(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(IsFile(c.path), c.file) << c.path.toStdString();
    }
}

// The result is true only when every bit of flags is set in value. For example, 0x13 holds 0x10,
// but 0x10 lacks the 0x02 of 0x12, and flags of 0 always pass.
TEST(FolderFlags, HasAllFlagsWantsEveryBit) {
    struct Case {
        int value;
        int flags;
        bool result;
    };
    const Case cases[] = {{0x13, 0x10, true}, {0x3, 0x10, false}, {0x3, 0, true},
                          {0, 0, true},       {0x12, 0x12, true}, {0x10, 0x12, false}};
    for (const Case& c : cases)
        EXPECT_EQ(HasAllFlags(c.value, c.flags), c.result) << c.value << " " << c.flags;
}

namespace {

// root: 3 files (one hidden, one read-only), two links to files;
// sub: 2 files; sub/deeper: 1 file; .hidden-folder: 2 files (not entered);
// sub/loop: a link back to root; outside: a link to a folder elsewhere.
void buildCountTree(const QByteArray& root, const QByteArray& elsewhere) {
    tree::writeFile(root + "/a.txt", "");
    tree::writeFile(root + "/.h", "");
    tree::writeFile(root + "/ro.log", "", 0444);
    ::symlink("a.txt", (root + "/to-file").constData());
    ::symlink("nowhere", (root + "/dangling").constData());
    tree::makeDir(root + "/sub");
    tree::writeFile(root + "/sub/b.txt", "");
    tree::writeFile(root + "/sub/c.log", "");
    tree::makeDir(root + "/sub/deeper");
    tree::writeFile(root + "/sub/deeper/d.txt", "");
    tree::makeDir(root + "/.hidden-folder");
    tree::writeFile(root + "/.hidden-folder/e.txt", "");
    tree::writeFile(root + "/.hidden-folder/f.txt", "");
    ::symlink("..", (root + "/sub/loop").constData());
    tree::makeDir(elsewhere);
    tree::writeFile(elsewhere + "/g.txt", "");
    ::symlink(elsewhere.constData(), (root + "/outside").constData());
}

} // namespace

// The count is added to rather than reset, so starting from 5 it ends at 13. The files are five at
// the top (links to files and the dangling link included), two in sub and one in deeper. Links to
// folders are neither counted nor entered.
TEST_F(FolderRoutines, CountTreeMatchesAddsTheTreesFilesWithoutFollowingLinks) {
    const QByteArray tree = raw("tree");
    tree::makeDir(tree);
    buildCountTree(tree, raw("elsewhere"));
    const QString folder = FileSystem::decode(tree) + '/';

    int count = 5;
    EXPECT_TRUE(CountTreeMatches(folder, QStringLiteral("*.*"), count));
    EXPECT_EQ(count, 5 + 5 + 2 + 1);

    count = 0;
    // The link to-file is left out even though its target is a.txt, because the pattern is matched
    // against the link's own name.
    EXPECT_TRUE(CountTreeMatches(folder, QStringLiteral("*.txt"), count));
    EXPECT_EQ(count, 3) << "a.txt, b.txt, d.txt";

    count = 0;
    // Called directly on an opened handle of the top folder, it also reaches 8 when it starts from
    // zero.
    EXPECT_TRUE(CountLevelMatches(FolderHandle::open(folder), QStringLiteral("*.*"), count));
    EXPECT_EQ(count, 8);
}

// Both a tree with only folders and a missing folder succeed without changing the count.
TEST_F(FolderRoutines, CountTreeMatchesOnATreeWithoutFiles) {
    tree::makeDir(raw("empty"));
    tree::makeDir(raw("empty/a"));
    tree::makeDir(raw("empty/a/b"));
    int count = 2;
    EXPECT_TRUE(CountTreeMatches(at("empty/"), QStringLiteral("*.*"), count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(CountTreeMatches(at("missing/"), QStringLiteral("*.*"), count));
    EXPECT_EQ(count, 2);
}

// The single-shot timer fires while the count runs and samples the cursor. After the count
// returns, no override cursor is left, even when the caller had pushed two hourglasses of its own.
TEST_F(FolderRoutines, CountTreeMatchesShowsTheHourglassAndClearsIt) {
    tree::makeDir(raw("tree"));
    buildCountTree(raw("tree"), raw("elsewhere"));
    for (int callerHourglasses : {0, 2}) {
        for (int i = 0; i < callerHourglasses; ++i)
            AppControl::setCursor(crHourGlass);
        QObject context;
        TCursor during = crDefault;
        QTimer::singleShot(0, &context, [&during] { during = AppControl::cursor(); });
        int count = 0;
        EXPECT_TRUE(CountTreeMatches(at("tree/"), QStringLiteral("*.*"), count));
        EXPECT_EQ(during, crHourGlass);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << callerHourglasses;
    }
}

// The timer's terminate request lands after the first folder is read, so the count stops at that
// folder's five files, returns false and still clears the cursor.
TEST_F(FolderRoutines, TheTerminateRequestCutsTheCountShort) {
    tree::makeDir(raw("tree"));
    buildCountTree(raw("tree"), raw("elsewhere"));
    QObject context;
    QTimer::singleShot(0, &context, [] { AppControl::terminate(); });
    int count = 0;
    EXPECT_FALSE(CountTreeMatches(at("tree/"), QStringLiteral("*.*"), count));
    EXPECT_EQ(count, 5) << "the first folder's files, and no folder below";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
