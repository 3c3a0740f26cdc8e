/*
 * Drives ShellMove::move end to end on real folders in a temporary directory, and on a second file
 * system under /dev/shm when there is one, and checks the results with tree::snapshot and the
 * boxes that DialogRecorder captures. The cases cover a rename within one file system, a copy and
 * then a removal across file systems, merges that never replace, refusals that change nothing, and
 * files that another program changes, holds or removes during the move. ProgressWatcher takes the
 * progress window's place through ProgressReport's factory and runs a test's action at each
 * update; this is how tests cancel the move or change a file at a chosen moment. Moves that are
 * meant to be cut short run in a child that killed::inChild runs and kills, and the parent then
 * checks what they left behind.
 */
#include "ShellMove.h"

#include "DialogRecorder.h"
#include "FileSizeLimit.h"
#include "FileSystem.h"
#include "FileTransfer.h"
#include "KilledChild.h"
#include "OtherWriter.h"
#include "ProgressReport.h"
#include "SeamGuard.h"
#include "TreeFixture.h"
#include "Unprivileged.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace {

constexpr time_t kSpring2013 = 1368374400; // 2013-05-12 16:00 UTC
// A second fixed time, distinct from kSpring2013, so the sample's items carry two different times
// and a time swapped between items would show in a snapshot.
constexpr time_t kNewYear2020 = 1577836800;

// A tree with the names that trouble file tools, permissions, times, links
// (one of them a loop) and a file larger than one copy chunk.
void buildSample(const QByteArray& base) {
    tree::makeDir(base);
    tree::writeFile(base + "/a.txt", "alpha", 0640, kSpring2013);
    tree::writeFile(base + "/-leading dash", "dash", 0644, kSpring2013);
    tree::writeFile(base + "/line\nbreak", "newline", 0600, kSpring2013);
    // 251 bytes plus ".txt" make a 255-byte name, the longest that Linux file systems commonly
    // allow in one path component, so any temporary name built by adding to it would be too long.
    tree::writeFile(base + '/' + QByteArray(251, 'n') + ".txt", "long", 0644, kSpring2013);
    // The lone high byte is not valid UTF-8, so the name only comes through unchanged if paths are
    // handled as bytes from end to end.
    tree::writeFile(base + "/caf\xe9-latin1", "not utf-8", 0444, kSpring2013);
    tree::writeFile(base + "/.hidden", "h", 0644, kSpring2013);
    tree::makeDir(base + "/sub");
    // The extra 17 bytes leave the size off any round chunk boundary, so the last chunk of the
    // copy is a partial one.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    // Bytes that vary along the file, so a chunk written at the wrong offset changes the data that
    // the snapshot compares.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    tree::writeFile(base + "/sub/big.bin", big, 0644, kNewYear2020);
    tree::makeDir(base + "/sub/deep");
    tree::writeFile(base + "/sub/deep/c.txt", "gamma", 0644, kNewYear2020);
    tree::makeDir(base + "/empty");
    // A relative link: the snapshot after a move checks that it arrives as a link with the same
    // target, not as a copy of a.txt.
    ASSERT_EQ(::symlink("a.txt", (base + "/link").constData()), 0);
    // A link to its own folder, so a walk that followed links would never end.
    ASSERT_EQ(::symlink(".", (base + "/sub/loop").constData()), 0);
    // A named pipe: opening it to read would block until a writer came, so a copy must not open it
    // as a file.
    ASSERT_EQ(::mkfifo((base + "/pipe").constData(), 0640), 0);
    // Folder times last: making entries changes them.
    ::chmod((base + "/sub/deep").constData(), 0750);
    // A nanosecond part, so snapshots also check the sub-second part of times.
    tree::setTime(base + "/sub/deep", kSpring2013, 500);
    tree::setTime(base + "/sub", kSpring2013);
    tree::setTime(base + "/empty", kNewYear2020);
}

QByteArray encode(const QString& path) {
    return FileSystem::encode(path);
}

bool move(const QByteArray& from, const QByteArray& to) {
    return ShellMove::move(FileSystem::decode(from), FileSystem::decode(to));
}

// Boxes name paths in native form; tests build the text they expect with this so that it matches.
QString shown(const QByteArray& path) {
    return QDir::toNativeSeparators(FileSystem::decode(path));
}

// Gives each test a temporary folder and, on request, a second one on another file system; both
// trees are removed by bytes in TearDown.
class ShellMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk.isValid());
        root = encode(disk.path());
        // A long delay keeps the progress window from opening in tests that do not watch it; those
        // that do set it to 0 themselves.
        ShellMove::setProgressDelay(60 * 1000);
    }
    void TearDown() override {
        // Qt cannot name every entry these tests make: clean up by bytes.
        tree::removeAll(root);
        if (shm)
            tree::removeAll(encode(shm->path()));
        // Puts the delay back to 1000 so that the next test starts from the same setting.
        ShellMove::setProgressDelay(1000);
    }

    // A folder on another file system, or empty when there is none.
    QByteArray otherFileSystem() {
        // /dev/shm is usually a tmpfs mount. When it shares a device with root, no crossing can be
        // made and tests that need one skip.
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
        if (!shm->isValid())
            return {};
        const QByteArray path = encode(shm->path());
        return tree::deviceOf(path) == tree::deviceOf(root) ? QByteArray() : path;
    }

    QTemporaryDir disk;
    std::unique_ptr<QTemporaryDir> shm;
    QByteArray root;
};

// Stands in for the progress window while it lives: records what the move
// shows and runs `action` at each update until it returns true. cancel()
// answers as the window's cancel button would.
class ProgressWatcher {
public:
    // Installs a factory for the lifetime of this object, so any progress window the move opens
    // reports to this watcher instead.
    explicit ProgressWatcher(std::function<bool(ProgressWatcher&)> action)
        : action_(std::move(action)) {
        previous_ = ProgressReport::setFactory([this](const QString& title, const QString& cancel) {
            // seen stays true once a window has been made; open turns false again only when the
            // Report is destroyed, which is what the test at 906 relies on.
            seen = true;
            open = true;
            this->title = title;
            cancelCaption = cancel;
            // The Report refers back to this watcher, so the watcher must outlive every window
            // that the move opens.
            return std::make_unique<Report>(*this);
        });
    }
    // Restores the previous factory so that watchers nest and nothing outlives the test.
    ~ProgressWatcher() { ProgressReport::setFactory(std::move(previous_)); }
    ProgressWatcher(const ProgressWatcher&) = delete;
    ProgressWatcher& operator=(const ProgressWatcher&) = delete;

    QString labelText() const { return label_; }
    int figure() const { return figure_; }
    void cancel() { cancelled_ = true; }

    bool seen = false;
    bool open = false;
    QString title;
    QString cancelCaption;
    // Public so tests can read the last label directly, as the test at 900 does.
    QString label_;

private:
    int figure_ = 0;
    class Report : public ProgressReport {
    public:
        explicit Report(ProgressWatcher& watcher) : watcher_(watcher) {}
        ~Report() override { watcher_.open = false; }
        // Records each update, then runs the action until it first returns true; from then on
        // done_ stops further calls, so a one-time change is made only once.
        void show(const QString& label, int figure) override {
            watcher_.label_ = label;
            watcher_.figure_ = figure;
            if (!watcher_.done_)
                watcher_.done_ = watcher_.action_(watcher_);
        }
        // The move polls this; cancel() sets the flag that makes it report true.
        bool cancelled() const override { return watcher_.cancelled_; }

    private:
        ProgressWatcher& watcher_;
    };

    std::function<bool(ProgressWatcher&)> action_;
    ProgressReport::Factory previous_;
    // Set once action_ returns true, after which updates are only recorded.
    bool done_ = false;
    bool cancelled_ = false;
};

// What a download still being written does to a file: another program adds
// a byte, as soon as the move lets go of the file if it holds it.
OtherWriter growByOneByte(const QByteArray& path) {
    // The writer it returns must be closed by the caller; the byte may land only then if the move
    // still holds the file.
    return OtherWriter::appendOnce(path, "+");
}

// Rewritten in place by another program, its size kept and its last-write
// time put back: only its change time tells.
void rewriteInPlace(const QByteArray& path) {
    // The original times are read first so they can be written back after the change.
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << errno;
    // One byte at offset 0 changes the content without changing the size; buildFlat's files start
    // with a digit, so 'X' differs.
    ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
    ::close(fd);
    // utimensat takes access time then modification time. Setting them back still updates the
    // change time, as the write did.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

// The names of `folder` in the order a walk of it meets them.
QList<QByteArray> walkOrder(const QByteArray& folder) {
    // Names in readdir order, which depends on the file system and is not sorted; tests rely on
    // the move meeting names in this same order when they pick its first or last file.
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    return names;
}

// A folder of five small files, each holding its own name.
void buildFlat(const QByteArray& base) {
    tree::makeDir(base);
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
        tree::writeFile(base + '/' + name, name, 0644, kSpring2013);
}

} // namespace

// Within one device no box is shown, the source is gone, and the moved tree matches the original
// down to links, the pipe and folder times.
TEST_F(ShellMoveTest, WithinOneFileSystemAFolderIsRenamedWhole) {
    const QByteArray source = root + "/source";
    buildSample(source);
    tree::makeDir(root + "/2013");
    const tree::Snapshot before = tree::snapshot(source);
    DialogRecorder recorder;
    EXPECT_TRUE(move(source, root + "/2013/source"));
    EXPECT_TRUE(recorder.shown.isEmpty());
    EXPECT_FALSE(tree::exists(source));
    EXPECT_EQ(tree::snapshot(root + "/2013/source"), before);
}

// The callback passed to move is asked only when the target's parent folder is missing; its return
// value says whether the folder now exists.
TEST_F(ShellMoveTest, ATargetFolderFoundMissingIsAskedForOnce) {
    struct Case {
        const char* name;
        bool folderStands;
        bool made; // the answer of the one asked to make it
        int asked;
        bool moved;
        int boxes;
    };
    // Standing folder: never asked, no box. Missing and made: asked once, moved silently. Missing
    // and refused: asked once, not moved, one box naming the folder.
    const Case cases[] = {
        {"standing", true, true, 0, true, 0},
        {"made again", false, true, 1, true, 0},
        {"not made", false, false, 1, false, 1},
    };
    for (const Case& c : cases) {
        const QByteArray base = root + '/' + c.name;
        tree::makeDir(base);
        buildSample(base + "/source");
        const tree::Snapshot before = tree::snapshot(base + "/source");
        const QByteArray folder = base + "/2013";
        if (c.folderStands)
            tree::makeDir(folder);
        int asked = 0;
        DialogRecorder recorder;
        const bool moved = ShellMove::move(FileSystem::decode(base + "/source"),
                                           FileSystem::decode(folder + "/source"), [&] {
                                               ++asked;
                                               if (c.made)
                                                   tree::makeDir(folder);
                                               return c.made;
                                           });
        EXPECT_EQ(moved, c.moved) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(recorder.shown.size(), c.boxes) << c.name;
        // A moved tree is compared at its target; an unmoved one must still be intact at its
        // source.
        EXPECT_EQ(tree::snapshot(c.moved ? folder + "/source" : base + "/source"), before)
            << c.name;
        if (!c.moved) {
            EXPECT_TRUE(recorder.shown.value(0).text.contains('"' + shown(folder) + "\" : "))
                << c.name;
        }
    }
}

TEST_F(ShellMoveTest, AcrossFileSystemsTheWholeTreeIsCopiedThenRemoved) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    // There and back again, so both directions are crossed.
    const QByteArray places[][2] = {{root + "/tree", other + "/tree"},
                                    {other + "/tree", root + "/back"}};
    buildSample(places[0][0]);
    const tree::Snapshot before = tree::snapshot(places[0][0]);
    for (const auto& place : places) {
        DialogRecorder recorder;
        EXPECT_TRUE(move(place[0], place[1]));
        EXPECT_TRUE(recorder.shown.isEmpty());
        EXPECT_FALSE(tree::exists(place[0]));
        EXPECT_EQ(tree::snapshot(place[1]), before);
    }
    // Both moves together must leave nothing, such as temporary copies, on the second file system.
    EXPECT_EQ(tree::names(other), QList<QByteArray>()) << "nothing may be left behind";
}

TEST_F(ShellMoveTest, AFolderClashAnsweredNoLeavesBothAlone) {
    buildSample(root + "/source");
    tree::makeDir(root + "/target");
    const tree::Snapshot before = tree::snapshot(root);
    // Nothing is changed by a refusal, so the snapshot of the whole root, target included, is
    // unchanged.
    DialogRecorder recorder; // answers like Escape: "Non"
    EXPECT_FALSE(move(root + "/source", root + "/target"));
    EXPECT_EQ(tree::snapshot(root), before);

    ASSERT_EQ(recorder.shown.size(), 1);
    const DialogRequest& question = recorder.shown[0];
    EXPECT_EQ(question.caption, "Confirmer");
    EXPECT_EQ(question.buttons, QStringList({"Oui", "Non"}));
    EXPECT_EQ(question.defaultButton, "Oui");
    EXPECT_EQ(question.escapeButton, "Non");
    // The %2 in the text comes first, but arg() fills the placeholders by number, so source goes
    // to %1 and target to %2.
    EXPECT_EQ(question.text,
              QStringLiteral("Le dossier \"%2\" existe déjà.\r\n\r\n"
                             "Voulez-vous y ajouter le contenu de \"%1\" ?\r\n\r\n"
                             "Aucun fichier déjà présent n'est remplacé : un fichier dont le nom "
                             "est déjà pris reste dans \"%1\".")
                  .arg(shown(root + "/source"), shown(root + "/target")));
}

// Both folders hold "same.txt" and "sub/same.txt"; the source also holds items
// of its own. A "yes" moves those and leaves the two clashing files.
void checkMergeKeepsTakenNames(const QByteArray& source, const QByteArray& target) {
    // Each folder holds its own same.txt and sub/same.txt; everything else in the source has a
    // free name at the target.
    tree::makeDir(source);
    tree::writeFile(source + "/same.txt", "from source");
    tree::writeFile(source + "/own.txt", "own", 0600, kSpring2013);
    tree::makeDir(source + "/sub");
    tree::writeFile(source + "/sub/same.txt", "from source too");
    tree::writeFile(source + "/sub/new.txt", "new");
    tree::makeDir(source + "/fresh");
    tree::writeFile(source + "/fresh/f.txt", "f");
    tree::makeDir(target);
    tree::writeFile(target + "/same.txt", "already there");
    tree::makeDir(target + "/sub");
    tree::writeFile(target + "/sub/same.txt", "already there too");
    const tree::Snapshot sourceBefore = tree::snapshot(source);
    const tree::Snapshot targetBefore = tree::snapshot(target);

    DialogRecorder recorder;
    recorder.answer(mrYes);
    // The move reports false because two items could not go.
    EXPECT_FALSE(move(source, target));

    // The target ends as it was plus the four items moved in; sub keeps its place but its time
    // changes when new.txt arrives, so that time is taken from the result.
    tree::Snapshot expectedTarget = targetBefore;
    for (const char* moved : {"own.txt", "sub/new.txt", "fresh", "fresh/f.txt"})
        expectedTarget[moved] = sourceBefore.at(moved);
    expectedTarget["sub"].mtimeNs = tree::snapshot(target).at("sub").mtimeNs;
    EXPECT_EQ(tree::snapshot(target), expectedTarget);
    const tree::Snapshot sourceAfter = tree::snapshot(source);
    // Three entries stay: same.txt, sub and sub/same.txt, which keeps sub in place.
    EXPECT_EQ(sourceAfter.size(), 3u);
    EXPECT_EQ(sourceAfter.at("same.txt"), sourceBefore.at("same.txt"));
    EXPECT_EQ(sourceAfter.at("sub/same.txt"), sourceBefore.at("sub/same.txt"));

    ASSERT_EQ(recorder.shown.size(), 2);
    EXPECT_EQ(recorder.shown[0].caption, "Confirmer");
    const DialogRequest& report = recorder.shown[1];
    EXPECT_EQ(report.caption, "Avertissement");
    EXPECT_EQ(report.buttons, QStringList{"OK"});
    // The source folder itself was not added: it stays, holding what was kept.
    const QString header =
        QStringLiteral("Le contenu de \"%1\" a été ajouté à \"%2\", sauf ces éléments, dont le nom "
                       "y est déjà pris : ils n'ont pas été remplacés et restent dans \"%1\" :"
                       "\r\n\r\n")
            .arg(shown(source), shown(target));
    ASSERT_TRUE(report.text.startsWith(header)) << report.text.toStdString();
    // The order in which kept items are listed is not fixed, so the lines are sorted before they
    // are compared.
    QStringList kept = report.text.mid(header.size()).split(QStringLiteral("\r\n"));
    kept.sort();
    EXPECT_EQ(kept, QStringList({shown(source + "/same.txt"), shown(source + "/sub/same.txt")}));
}

// Within one file system the merge moves items by name.
TEST_F(ShellMoveTest, AFolderClashAnsweredYesMergesWithoutReplacing) {
    checkMergeKeepsTakenNames(root + "/source", root + "/target");
}

// The same merge across file systems, where each moved item is copied and then removed.
TEST_F(ShellMoveTest, AcrossFileSystemsAMergeAlsoNeverReplaces) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    checkMergeKeepsTakenNames(root + "/source", other + "/target");
}

// With no taken names the only box is the confirmation, and the merge returns true.
TEST_F(ShellMoveTest, AMergeIntoAnEmptyFolderMovesEverything) {
    buildSample(root + "/source");
    tree::makeDir(root + "/target");
    const tree::Snapshot before = tree::snapshot(root + "/source");
    DialogRecorder recorder;
    recorder.answer(mrYes);
    EXPECT_TRUE(move(root + "/source", root + "/target"));
    EXPECT_EQ(recorder.shown.size(), 1);
    EXPECT_FALSE(tree::exists(root + "/source"));
    EXPECT_EQ(tree::snapshot(root + "/target"), before);
}

TEST_F(ShellMoveTest, RefusedMovesSayWhyAndChangeNothing) {
    buildSample(root + "/folder");
    tree::writeFile(root + "/file.txt", "file");
    tree::writeFile(root + "/other.txt", "other");
    struct Case {
        const char* from;
        const char* to;
        // Empty when the box names only the two given paths.
        QByteArray culprit; // the path the box must name besides the two given
        QString detail;
    };
    // Cases: a missing source; a missing parent of the target; a target name already taken, by a
    // folder or a file; a file moved onto itself; and a folder moved into itself, directly or
    // through a link.
    const Case cases[] = {
        {"/missing", "/x", root + "/missing", FileSystem::reason(ENOENT)},
        {"/folder", "/no/such/folder", root + "/no/such", FileSystem::reason(ENOENT)},
        {"/folder", "/file.txt", {}, QStringLiteral("existe déjà et ne sera pas remplacé.")},
        {"/file.txt", "/other.txt", {}, QStringLiteral("existe déjà et ne sera pas remplacé.")},
        {"/file.txt", "/file.txt", {}, QStringLiteral("le même élément.")},
        {"/folder", "/folder/sub/folder", {}, QStringLiteral("dans le dossier à déplacer.")},
        {"/folder", "/inside/sub/folder", {}, QStringLiteral("dans le dossier à déplacer.")},
    };
    // The same target reached through a link.
    ASSERT_EQ(::symlink("folder", (root + "/inside").constData()), 0);
    // The snapshot covers root, link included, so any trace of a refused move shows.
    const tree::Snapshot before = tree::snapshot(root);
    for (const Case& c : cases) {
        DialogRecorder recorder;
        EXPECT_FALSE(move(root + c.from, root + c.to)) << c.from;
        EXPECT_EQ(tree::snapshot(root), before) << c.from;
        ASSERT_EQ(recorder.shown.size(), 1) << c.from;
        const DialogRequest& box = recorder.shown[0];
        EXPECT_EQ(box.caption, "Erreur");
        EXPECT_EQ(box.buttons, QStringList{"OK"});
        const QString text = box.text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Impossible de déplacer \"%1\" vers \"%2\".")
                                        .arg(shown(root + c.from), shown(root + c.to))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.detail)) << text.toStdString();
        if (!c.culprit.isEmpty()) {
            // A culprit is named in quotes followed by " : " and its reason.
            EXPECT_TRUE(text.contains('"' + shown(c.culprit) + "\" : ")) << text.toStdString();
        }
        EXPECT_TRUE(text.endsWith(QStringLiteral("Rien n'a été déplacé."))) << text.toStdString();
    }
}

// The locked folder is tried on each file system at hand, with a file and with a folder as the
// item.
TEST_F(ShellMoveTest, AReadOnlyTargetFolderRefusesTheMove) {
    const QByteArray other = otherFileSystem();
    QList<QByteArray> targets{root + "/locked"};
    if (!other.isEmpty())
        targets << other + "/locked";
    tree::writeFile(root + "/a.txt", "a");
    tree::makeDir(root + "/source");
    tree::writeFile(root + "/source/b.txt", "b");
    for (const QByteArray& locked : targets)
        tree::makeDir(locked, 0555);
    const tree::Snapshot before = tree::snapshot(root);

    QList<QByteArray> roots{root};
    if (!other.isEmpty())
        roots << other;
    // Permission bits do not stop a privileged user, so the moves run without privileges; tree
    // roots are passed in so the unprivileged user can work in them.
    Unprivileged user(roots);
    if (!user.ok())
        GTEST_SKIP() << "cannot drop privileges";
    for (const QByteArray& locked : targets) {
        for (const char* item : {"/a.txt", "/source"}) {
            DialogRecorder recorder;
            EXPECT_FALSE(move(root + item, locked + item)) << locked.toStdString() << item;
            ASSERT_EQ(recorder.shown.size(), 1);
            // The part between the first and second blank-line separators is the detail, which
            // must name the locked folder and end with the access-denied reason.
            const QString detail = recorder.shown[0].text.section(QStringLiteral("\r\n\r\n"), 1, 1);
            EXPECT_TRUE(detail.contains(shown(locked))) << detail.toStdString();
            EXPECT_TRUE(detail.endsWith(FileSystem::reason(EACCES))) << detail.toStdString();
        }
        EXPECT_TRUE(tree::names(locked).isEmpty());
    }
    user.restore();
    EXPECT_EQ(tree::snapshot(root), before);
}

// The fixed folder is read-only, so its f.txt cannot be removed by the unprivileged user. The move
// must find this before it copies anything.
TEST_F(ShellMoveTest, ASourceThatCouldNotBeRemovedIsNotCopied) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    tree::makeDir(root + "/source");
    tree::makeDir(root + "/source/fixed");
    tree::writeFile(root + "/source/fixed/f.txt", "f");
    ::chmod((root + "/source/fixed").constData(), 0555);
    tree::writeFile(root + "/source/g.txt", "g");
    const tree::Snapshot before = tree::snapshot(root);
    Unprivileged user({root, other});
    if (!user.ok())
        GTEST_SKIP() << "cannot drop privileges";
    DialogRecorder recorder;
    EXPECT_FALSE(move(root + "/source", other + "/source"));
    user.restore();
    // Nothing was copied to the other file system, not even g.txt, which could have been removed.
    EXPECT_TRUE(tree::names(other).isEmpty());
    EXPECT_EQ(tree::snapshot(root), before);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].text.contains('"' + shown(root + "/source/fixed") + "\" : "));
}

TEST_F(ShellMoveTest, AFailedCopyIsUndoneAndLeavesTheTargetAsItWas) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/source";
    const QByteArray target = other + "/source";
    buildSample(source);
    // The target already holds items of its own, so the move is a merge, and undoing it must
    // remove only what the move added.
    tree::makeDir(target);
    tree::writeFile(target + "/a.txt", "already there");
    tree::makeDir(target + "/sub");
    tree::writeFile(target + "/sub/mine.txt", "mine");
    const tree::Snapshot sourceBefore = tree::snapshot(source);
    const tree::Snapshot targetBefore = tree::snapshot(target);

    // The big file grows while it is copied, as a download still being written:
    // its copy is under way once the progress rises while its name is shown.
    ShellMove::setProgressDelay(0);
    const QByteArray big = source + "/sub/big.bin";
    int lastFigure = -1;
    std::optional<OtherWriter> writer;
    // Two updates with the big file's name and a rising figure mean that its copy is under way;
    // only then does another program append one byte, once.
    ProgressWatcher watcher([&big, &lastFigure, &writer](ProgressWatcher& dialog) {
        if (!dialog.labelText().contains(QStringLiteral("big.bin")))
            return false;
        const bool rising = lastFigure >= 0 && dialog.figure() > lastFigure;
        lastFigure = dialog.figure();
        if (!rising)
            return false;
        writer.emplace(growByOneByte(big));
        return true;
    });
    DialogRecorder recorder;
    recorder.answer(mrYes);
    EXPECT_FALSE(move(source, target));
    // The writer was created, so the change did come during the copy.
    ASSERT_TRUE(writer);
    // Closing the writer lets its byte land if the move still held the file.
    writer->close();

    EXPECT_EQ(tree::snapshot(target), targetBefore);
    tree::Snapshot sourceAfter = tree::snapshot(source);
    // The only change to the source is the byte the other program added; after that entry is set
    // back, everything else must match.
    ASSERT_EQ(sourceAfter.at("sub/big.bin").data.size(),
              sourceBefore.at("sub/big.bin").data.size() + 1);
    sourceAfter["sub/big.bin"] = sourceBefore.at("sub/big.bin");
    EXPECT_EQ(sourceAfter, sourceBefore);

    // Two boxes: the merge confirmation, then the error.
    ASSERT_EQ(recorder.shown.size(), 2);
    const QString text = recorder.shown[1].text;
    EXPECT_EQ(recorder.shown[1].caption, "Erreur");
    EXPECT_TRUE(text.contains(QStringLiteral("Copie de \"%1\" vers \"%2\" : %3")
                                  .arg(shown(big), shown(target + "/sub/big.bin"),
                                       FileSystem::reason(FileSystem::SourceChanged))))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Rien n'a été déplacé.")));
}

TEST_F(ShellMoveTest, AMoveKilledDuringACopyLeavesOnlyWholeCopiesBehind) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/source";
    const QByteArray target = other + "/source";
    buildSample(source);
    const tree::Snapshot sourceBefore = tree::snapshot(source);

    // The process ends once the big file's copy is under way.
    ASSERT_TRUE(killed::inChild([&] {
        // Set in the child, where the move runs.
        ShellMove::setProgressDelay(0);
        int lastFigure = -1;
        ProgressWatcher watcher([&lastFigure](ProgressWatcher& dialog) {
            if (!dialog.labelText().contains(QStringLiteral("big.bin")))
                return false;
            // Kills the child on the big file's second rising update, in the middle of its copy.
            if (lastFigure >= 0 && dialog.figure() > lastFigure)
                ::raise(SIGKILL);
            lastFigure = dialog.figure();
            return false;
        });
        move(source, target);
    }));

    // A move killed during a copy has not yet removed anything from the source.
    EXPECT_EQ(tree::snapshot(source), sourceBefore);
    const tree::Snapshot copied = tree::snapshot(target);
    // No entry for the big file at all, not even a partial one under its name.
    EXPECT_FALSE(copied.contains("sub/big.bin"));
    // Every entry at the target, which includes any temporary name, must be a source path with its
    // full content.
    for (const auto& [path, entry] : copied) {
        ASSERT_TRUE(sourceBefore.contains(path)) << path.data() << " is no copy";
        EXPECT_EQ(entry.data, sourceBefore.at(path).data) << path.data();
    }
}

TEST_F(ShellMoveTest, ALongMoveShowsItsProgressAndCanBeCancelled) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/source";
    buildSample(source);
    const tree::Snapshot before = tree::snapshot(source);
    ShellMove::setProgressDelay(0);
    int turns = 0;
    // Cancels at the third update and stops the action from running again.
    ProgressWatcher watcher([&turns](ProgressWatcher& dialog) {
        if (++turns < 3)
            return false;
        EXPECT_EQ(dialog.cancelCaption, "Annuler");
        dialog.cancel();
        return true;
    });
    DialogRecorder recorder;
    EXPECT_FALSE(move(source, other + "/source"));
    EXPECT_TRUE(watcher.seen);
    EXPECT_EQ(watcher.title, QStringLiteral("Déplacement"));
    EXPECT_TRUE(watcher.label_.startsWith(QStringLiteral("Déplacement de \"%1\"\nvers \"%2\"")
                                              .arg(shown(source), shown(other + "/source"))))
        << watcher.label_.toStdString();
    // A cancelled move shows no box, copies nothing to the other file system and leaves the source
    // whole.
    EXPECT_TRUE(recorder.shown.isEmpty()) << "a cancel needs no box";
    EXPECT_TRUE(tree::names(other).isEmpty());
    EXPECT_EQ(tree::snapshot(source), before);
    // Each progress window must be destroyed by the time move returns.
    EXPECT_FALSE(watcher.open) << "the progress window stayed open";
}

TEST_F(ShellMoveTest, AFileThatChangedSinceItWasCopiedStaysInTheSource) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    struct Case {
        const char* name;
        std::function<void(const QByteArray& path)> change;
    };
    // Two changes: a byte appended, or a rewrite that keeps the size and last-write time, so only
    // the change time shows it.
    const Case cases[] = {
        {"grown by a byte",
         [](const QByteArray& path) {
             growByOneByte(path).close();
         }},
        {"rewritten, same size, time put back", rewriteInPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray source = root + "/" + c.name;
        const QByteArray target = other + "/" + c.name;
        buildFlat(source);
        // The first file the walk copies changes when the walk reaches the
        // last, long after its own copy.
        const QList<QByteArray> order = walkOrder(source);
        // The first file the move meets is changed when the progress label names the last file,
        // long after its own copy.
        const QByteArray changed = source + '/' + order.first();
        const QByteArray before = tree::readAll(changed);
        ShellMove::setProgressDelay(0);
        ProgressWatcher watcher([&](ProgressWatcher& dialog) {
            if (!dialog.labelText().endsWith(shown(source + '/' + order.last())))
                return false;
            c.change(changed);
            return true;
        });
        DialogRecorder recorder;
        EXPECT_FALSE(move(source, target));

        // Everything else went; the changed file and the folder holding it stay.
        EXPECT_EQ(tree::names(source), QList<QByteArray>{order.first()});
        EXPECT_NE(tree::readAll(changed), before);
        // The target keeps the copy taken before the change.
        EXPECT_EQ(tree::readAll(target + '/' + order.first()), before);
        // All five copies stay at the target; only the changed file's source is kept.
        EXPECT_EQ(tree::names(target).size(), 5);
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_EQ(recorder.shown[0].caption, "Erreur");
        const QString text = recorder.shown[0].text;
        EXPECT_TRUE(text.contains(
            QStringLiteral("\"%1\" : un autre programme a modifié ce fichier, ou l'a ouvert "
                           "pour l'écrire, pendant le déplacement ; il reste en place")
                .arg(shown(changed))))
            << text.toStdString();
        // The folder is kept because a listed file stays in it, so it gets no line of its own.
        EXPECT_FALSE(text.contains(shown(source) + "\" :"))
            << "a folder kept for a listed item needs no line";
    }
}

TEST_F(ShellMoveTest, AFileThatAnotherProgramIsWritingIsNotMoved) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/source";
    buildFlat(source);
    // Opened for writing a while ago, idle since.
    OtherWriter writer(source + "/3.txt");
    const tree::Snapshot before = tree::snapshot(source);
    DialogRecorder recorder;
    EXPECT_FALSE(move(source, other + "/source"));
    writer.close();

    // One file in use stops the whole move before anything is copied.
    EXPECT_EQ(tree::snapshot(source), before);
    EXPECT_TRUE(tree::names(other).isEmpty());
    ASSERT_EQ(recorder.shown.size(), 1);
    const QString text = recorder.shown[0].text;
    EXPECT_TRUE(text.contains(FileSystem::reason(FileSystem::SourceInUse))) << text.toStdString();
    EXPECT_TRUE(text.contains(shown(source + "/3.txt"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Rien n'a été déplacé."))) << text.toStdString();
}

TEST_F(ShellMoveTest, AnUndoneMoveKeepsTheCopyOfAFileWhoseSourceHasGone) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/source";
    const QByteArray target = other + "/source";
    buildFlat(source);
    // Once a file is copied, another program takes it away; then the move
    // fails on the file it is about to copy, whose name has been taken.
    const QList<QByteArray> order = walkOrder(source);
    // The first file the move meets; it is removed from the source after its copy.
    const QByteArray taken = source + '/' + order[0];
    ShellMove::setProgressDelay(0);
    ProgressWatcher watcher([&](ProgressWatcher& dialog) {
        // Acts when the label names the second file: the first file's source disappears and the
        // second file's name is taken at the target, so its copy fails and the move is undone.
        if (!dialog.labelText().endsWith(shown(source + '/' + order[1])))
            return false;
        EXPECT_EQ(::rename(taken.constData(), (root + "/elsewhere").constData()), 0);
        ::unlink((root + "/elsewhere").constData());
        tree::writeFile(target + '/' + order[1], "theirs");
        return true;
    });
    DialogRecorder recorder;
    EXPECT_FALSE(move(source, target));

    // Undoing must not remove this copy, since its source is gone.
    EXPECT_EQ(tree::readAll(target + '/' + order[0]), order[0]) << "it may be the only copy left";
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].text.endsWith(
        QStringLiteral("Le déplacement n'a pas pu être entièrement défait : vérifiez \"%1\" et "
                       "\"%2\".")
            .arg(shown(source), shown(target))))
        << recorder.shown[0].text.toStdString();
    // Four files stay: the undone move put back what it could, and the first file's source is
    // gone.
    EXPECT_EQ(tree::names(source).size(), 4);
}

TEST_F(ShellMoveTest, ACancelledMergePutsEverythingBack) {
    buildSample(root + "/source");
    tree::makeDir(root + "/target");
    tree::writeFile(root + "/target/a.txt", "already there");
    // Sets a known time on the target folder, so the snapshot shows whether the merge puts that
    // time back after the cancel.
    tree::setTime(root + "/target", kNewYear2020);
    const tree::Snapshot before = tree::snapshot(root);
    ShellMove::setProgressDelay(0);
    int turns = 0;
    // Cancels at the fourth update, which falls during the merge.
    ProgressWatcher watcher([&turns](ProgressWatcher& dialog) {
        if (++turns < 4)
            return false;
        dialog.cancel();
        return true;
    });
    DialogRecorder recorder;
    recorder.answer(mrYes);
    EXPECT_FALSE(move(root + "/source", root + "/target"));
    // The action stops after it returns true, so exactly four updates show both that the merge was
    // reached and that it was cancelled once.
    EXPECT_EQ(turns, 4) << "the merge should have been under way";
    // Only the confirmation is shown; a cancel adds no box.
    EXPECT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(tree::snapshot(root), before) << "folder times included";
}

TEST_F(ShellMoveTest, AMoveCutShortAcrossFileSystemsIsFinishedByTheNextOne) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/Vacances";
    const QByteArray target = other + "/Vacances";
    tree::makeDir(source);
    for (int i = 1; i <= 4; ++i) {
        // File i holds i MiB of its digit, so each copy takes several updates.
        QByteArray content(qsizetype(i) << 20, char('0' + i));
        tree::writeFile(source + "/photo" + QByteArray::number(i) + ".bin", content, 0644,
                        kSpring2013 + i);
    }
    tree::makeDir(source + "/sub");
    tree::writeFile(source + "/sub/notes.bin", "notes", 0600, kSpring2013);
    const tree::Snapshot sourceBefore = tree::snapshot(source);

    // Where the file system has no unnamed files, and killed once the third
    // file's copy is under way.
    ASSERT_TRUE(killed::inChild([&] {
        // Copies then go through named temporary files, which is what leaves a leftover when the
        // child is killed.
        const SeamGuard named(&FileTransfer::setUnnamedOpen, killed::noUnnamedFiles());
        ShellMove::setProgressDelay(0);
        std::set<QString> files;
        QString last;
        // A label seen again means that file's copy is under way; the kill comes on the third
        // distinct file's second update, so two copies are whole and the third is cut off.
        ProgressWatcher watcher([&](ProgressWatcher& dialog) {
            const QString label = dialog.labelText();
            if (!label.endsWith(QStringLiteral(".bin")))
                return false;
            if (label == last && files.size() == 3)
                ::raise(SIGKILL);
            files.insert(label);
            last = label;
            return false;
        });
        move(source, target);
    }));
    ASSERT_EQ(tree::snapshot(source), sourceBefore);
    int whole = 0;
    int leftovers = 0;
    for (const auto& [path, entry] : tree::snapshot(target)) {
        // Counts target files whose content matches the source's file of the same path.
        whole += sourceBefore.contains(path) && entry.type == 'f' &&
                 entry.data == sourceBefore.at(path).data;
        // Tests only the last path part, since the leftover check looks at a name alone.
        leftovers += FileTransfer::isLeftoverName(path.mid(path.lastIndexOf('/') + 1));
    }
    // Two whole copies and one leftover from the third.
    ASSERT_EQ(whole, 2);
    ASSERT_EQ(leftovers, 1);

    DialogRecorder recorder;
    recorder.answer(mrYes);
    // The next move confirms the merge, keeps the whole copies, clears the leftover and finishes
    // with true.
    EXPECT_TRUE(move(source, target));
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, "Confirmer");
    EXPECT_FALSE(tree::exists(source));
    const tree::Snapshot moved = tree::snapshot(target);
    // Same count as the source, so no copy is doubled and no leftover stays.
    ASSERT_EQ(moved.size(), sourceBefore.size()) << "no duplicate, no leftover";
    for (const auto& [path, entry] : sourceBefore) {
        ASSERT_TRUE(moved.contains(path)) << path.data();
        // Folders are made anew at the target, so their times are not compared.
        if (entry.type != 'd') {
            EXPECT_EQ(moved.at(path), entry) << path.data();
        }
    }
}

TEST_F(ShellMoveTest, AcrossFileSystemsSetIdBitsStayOnlyUnderTheSourcesOwners) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    // Only root can set other owners on the source and own the copies.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can copy another user's items and own the copies";
    const QByteArray source = root + "/shared";
    tree::makeDir(source);
    tree::makeDir(source + "/theirs");
    tree::writeFile(source + "/theirs/tool", "tool");
    tree::makeDir(source + "/ours");
    tree::writeFile(source + "/ours/tool", "tool");
    // theirs and its tool belong to nobody; ours stays with root, which makes the copies.
    for (const char* item : {"/theirs", "/theirs/tool"})
        ASSERT_EQ(
            ::chown((source + item).constData(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
    // chown clears set-ID bits: the modes go last.
    ASSERT_EQ(::chmod((source + "/theirs/tool").constData(), 04755), 0);
    ASSERT_EQ(::chmod((source + "/ours/tool").constData(), 06755), 0);
    ASSERT_EQ(::chmod((source + "/theirs").constData(), 02775), 0);
    ASSERT_EQ(::chmod((source + "/ours").constData(), 03775), 0);

    DialogRecorder recorder;
    ASSERT_TRUE(move(source, other + "/shared"));
    const tree::Snapshot moved = tree::snapshot(other + "/shared");
    // Under the other user's items, set-user-ID and set-group-ID are dropped and only the
    // permission bits stay; under the items root owns, all bits stay, the sticky bit included.
    EXPECT_EQ(moved.at("theirs/tool").mode, 0755u);
    EXPECT_EQ(moved.at("theirs").mode, 0775u);
    EXPECT_EQ(moved.at("ours/tool").mode, 06755u);
    EXPECT_EQ(moved.at("ours").mode, 03775u);
}

TEST_F(ShellMoveTest, AWriterThatComesJustBeforeASourceIsRemovedKeepsItsBytesInPlace) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    struct Case {
        const char* name;
        // What another program does to f.txt once the move has found it as
        // copied and is about to remove it.
        std::function<void(const QByteArray& path, std::optional<OtherWriter>& writer)> write;
        QByteArray expected;
    };
    // Two writers who come at the removal: one appends to the file the move holds, the other saves
    // a new file under the name.
    const Case cases[] = {
        // Its open waits on the move's hold, and its bytes come once let go.
        {"append",
         [](const QByteArray& path, std::optional<OtherWriter>& writer) {
             writer.emplace(OtherWriter::appendOnce(path, "+"));
         },
         "f+"},
        // A new file under the name, which a removal by name would take.
        {"save",
         [](const QByteArray& path, std::optional<OtherWriter>&) {
             OtherWriter::saveAnew(path, "new f");
         },
         "new f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray source = root + "/" + c.name;
        const QByteArray target = other + "/" + c.name;
        tree::makeDir(source);
        tree::writeFile(source + "/f.txt", "f");
        tree::writeFile(source + "/g.txt", "g");
        std::optional<OtherWriter> writer;
        // Runs when the move has found f.txt as copied and is about to remove it.
        const SeamGuard watch(&ShellMove::setRemovalWatch, [&](const QByteArray& path) {
            if (path == source + "/f.txt")
                c.write(path, writer);
        });
        DialogRecorder recorder;
        EXPECT_FALSE(move(source, target));
        // Closing the writer after the move lets its append land before the content is read.
        if (writer)
            writer->close();

        // f.txt stays in its folder, and no hidden folder is left.
        EXPECT_EQ(tree::names(source), QList<QByteArray>{"f.txt"}) << "nothing left aside";
        EXPECT_EQ(tree::readAll(source + "/f.txt"), c.expected);
        // The target keeps the copy made before the write; g.txt went as usual.
        EXPECT_EQ(tree::readAll(target + "/f.txt"), "f");
        EXPECT_EQ(tree::readAll(target + "/g.txt"), "g");
        ASSERT_EQ(recorder.shown.size(), 1);
        EXPECT_TRUE(recorder.shown[0].text.contains(
            QStringLiteral("\"%1\" : un autre programme a modifié ce fichier, ou l'a ouvert pour "
                           "l'écrire, pendant le déplacement ; il reste en place")
                .arg(shown(source + "/f.txt"))))
            << recorder.shown[0].text.toStdString();
    }
}

TEST_F(ShellMoveTest, NoFileIsHeldWhileAMoveShowsABox) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/source";
    tree::makeDir(source);
    tree::writeFile(source + "/big.txt", QByteArray(64 << 10, 'b'));
    DialogRecorder recorder;
    QList<QByteArray> held;
    // Each time a box is shown, asks whether a writer would have to wait on the file.
    recorder.onShown = [&](const DialogRequest&) {
        held << OtherWriter::wouldWait({source + "/big.txt"});
    };
    {
        // The copy fails as on a full disk, with the file held.
        const FileSizeLimit full(16 << 10);
        EXPECT_FALSE(move(source, other + "/source"));
    }
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].text.contains(FileSystem::reason(EFBIG)))
        << recorder.shown[0].text.toStdString();
    // An empty list means the file was let go before every box.
    EXPECT_TRUE(held.isEmpty()) << "a writer waits on the file while the box waits";
    // The failed copy leaves the source file at its full size.
    EXPECT_EQ(tree::readAll(source + "/big.txt").size(), 64 << 10);
}
