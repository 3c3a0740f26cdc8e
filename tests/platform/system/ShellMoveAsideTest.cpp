// A move across file systems sets each file aside before it removes it: what
// another program saves meanwhile, a process killed meanwhile and a file that
// cannot be set aside.
#include "ShellMove.h"

#include "DialogRecorder.h"
#include "FileSystem.h"
#include "FuseView.h"
#include "KilledChild.h"
#include "OtherWriter.h"
#include "SeamGuard.h"
#include "SetAside.h"
#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace {

constexpr time_t kSpring2013 = 1368374400; // 2013-05-12 16:00 UTC
constexpr time_t kSummer2019 = 1563105600; // 2019-07-14 12:00 UTC

bool move(const QByteArray& from, const QByteArray& to) {
    return ShellMove::move(FileSystem::decode(from), FileSystem::decode(to));
}

QString shown(const QByteArray& path) {
    return FileSystem::displayName(FileSystem::decode(path));
}

// A folder of five small files, each holding its own name.
void buildFlat(const QByteArray& base) {
    tree::makeDir(base);
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
        tree::writeFile(base + '/' + name, name, 0644, kSpring2013);
}

// Runs `work` in a forked child whose system refuses random bytes
// (getrandom fails with ENOSYS, as on a kernel without it), and waits for it;
// true when the child ran to its end.
bool inChildWithoutRandom(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(2);
        work();
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ShellMoveAsideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk.isValid());
        root = FileSystem::encode(disk.path());
        ShellMove::setProgressDelay(60 * 1000);
    }
    void TearDown() override {
        tree::removeAll(root);
        if (shm)
            tree::removeAll(FileSystem::encode(shm->path()));
        ShellMove::setProgressDelay(1000);
    }

    // A folder on another file system, or empty when there is none.
    QByteArray otherFileSystem() {
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
        if (!shm->isValid())
            return {};
        const QByteArray path = FileSystem::encode(shm->path());
        return tree::deviceOf(path) == tree::deviceOf(root) ? QByteArray() : path;
    }

    QTemporaryDir disk;
    std::unique_ptr<QTemporaryDir> shm;
    QByteArray root;
};

} // namespace

TEST_F(ShellMoveAsideTest, OnAFuseViewAFileSavedAnewWhileItIsSetAsideStaysInPlace) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    // The working folder is a FUSE view, which refuses the no-replace flag;
    // another program saves f.txt anew while the move sets it aside.
    tree::makeDir(root + "/far");
    tree::makeDir(root + "/view");
    FuseView view(root + "/far", root + "/view");
    if (!view.missing().empty())
        GTEST_SKIP() << view.missing();
    const QByteArray source = root + "/view/Vacances";
    const QByteArray target = other + "/Vacances";
    tree::makeDir(source);
    tree::writeFile(source + "/f.txt", "f", 0644, kSpring2013);
    tree::writeFile(source + "/g.txt", "g", 0644, kSpring2013);
    // On a FUSE view a file changed in the last ten seconds counts as in use.
    ::usleep(10500 * 1000);
    int saves = 0;
    const SeamGuard watch(&SetAside::setStepWatch, [&](const QByteArray& path) {
        if (path == source + "/f.txt" && saves++ == 0)
            OtherWriter::saveAnew(path, "new f");
    });
    DialogRecorder recorder;
    EXPECT_FALSE(move(source, target));
    EXPECT_EQ(saves, 1);

    EXPECT_EQ(tree::readAll(source + "/f.txt"), "new f") << "the new save is lost";
    EXPECT_EQ(tree::names(source), QList<QByteArray>{"f.txt"}) << "nothing left aside";
    EXPECT_EQ(tree::readAll(target + "/f.txt"), "f");
    EXPECT_EQ(tree::readAll(target + "/g.txt"), "g");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].text.contains(
        QStringLiteral("\"%1\" : un autre programme a modifié ce fichier")
            .arg(shown(source + "/f.txt"))))
        << recorder.shown[0].text.toStdString();
}

TEST_F(ShellMoveAsideTest, AMoveKilledOnceAFileIsSetAsideIsFinishedByTheNextOne) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    struct Case {
        const char* name;
        // Whether another program saves the first file to go anew just
        // before it is set aside: then no whole copy of what was set aside
        // stands at the target.
        bool savedAnew;
    };
    for (const Case& c : {Case{"as copied", false}, Case{"saved anew", true}}) {
        SCOPED_TRACE(c.name);
        const QByteArray source = root + "/" + c.name + "/Vacances";
        const QByteArray target = other + "/" + c.name + "/Vacances";
        tree::makeDir(root + "/" + c.name);
        tree::makeDir(other + "/" + c.name);
        tree::makeDir(source);
        for (int i = 1; i <= 4; ++i) {
            const QByteArray name = "p" + QByteArray::number(i) + ".jpg";
            tree::writeFile(source + '/' + name, QByteArray(64 << 10, char('0' + i)), 0644,
                            kSummer2019 + i);
        }
        tree::setTime(source, kSummer2019, 250);
        const tree::Snapshot before = tree::snapshot(source);

        ASSERT_TRUE(killed::inChild([&] {
            const SeamGuard save(&ShellMove::setRemovalWatch, [&](const QByteArray& path) {
                if (c.savedAnew)
                    OtherWriter::saveAnew(path, "new");
            });
            const SeamGuard kill(&ShellMove::setAsideWatch,
                                 [](const QByteArray&) { ::raise(SIGKILL); });
            move(source, target);
        }));
        // Another program's save changes the folder's date, the move does not.
        struct stat folder {};
        ASSERT_EQ(::stat(source.constData(), &folder), 0);
        if (!c.savedAnew) {
            EXPECT_EQ(folder.st_mtim.tv_sec, kSummer2019) << "the folder's date changed";
            EXPECT_EQ(folder.st_mtim.tv_nsec, 250);
        }
        EXPECT_EQ(tree::names(source).size(), 4);
        EXPECT_EQ(tree::names(target).size(), 4);

        DialogRecorder recorder;
        recorder.answer(mrYes);
        EXPECT_EQ(move(source, target), !c.savedAnew);
        EXPECT_EQ(recorder.shown.size(), c.savedAnew ? 2 : 1);
        EXPECT_EQ(tree::snapshot(target), before) << "each file once, as it was";
        if (!c.savedAnew) {
            EXPECT_FALSE(tree::exists(source));
            continue;
        }
        // The new save goes back under its name, which its old copy holds at
        // the target: it stays.
        const QList<QByteArray> left = tree::names(source);
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(left[0].startsWith("p")) << left[0].data();
        EXPECT_EQ(tree::readAll(source + '/' + left[0]), "new");
    }
}

TEST_F(ShellMoveAsideTest, AFileThatCannotBeSetAsideForWantOfARandomNameStaysInPlace) {
    const QByteArray other = otherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QByteArray source = root + "/source";
    const QByteArray target = other + "/source";
    buildFlat(source);
    const tree::Snapshot before = tree::snapshot(source);
    ASSERT_TRUE(inChildWithoutRandom([&] {
        DialogRecorder recorder;
        const bool moved = move(source, target);
        QByteArray told = moved ? "moved" : "kept";
        for (const DialogRequest& box : recorder.shown)
            told += '\n' + box.text.toUtf8();
        tree::writeFile(root + "/told", told);
    }));

    EXPECT_EQ(tree::snapshot(source), before) << "a duplicate, never a loss";
    EXPECT_EQ(tree::snapshot(target), before);
    const QString told = QString::fromUtf8(tree::readAll(root + "/told"));
    EXPECT_TRUE(told.startsWith(QStringLiteral("kept\n"))) << told.toStdString();
    EXPECT_TRUE(told.contains(
        QStringLiteral("\"%1\" : %2")
            .arg(shown(source + "/1.txt"), FileSystem::reason(FileSystem::NoRandomName))))
        << told.toStdString();
}
