/*
 * Checks FolderLock, a lock taken on a folder that also covers the tree below it, against holders
 * that are not this lock: LockHolder in another process that can be killed, OtherUserLocks held as
 * another user, and a forked child in its own mount namespace. A take ends in one of three states:
 * held, busy when another holder's tree overlaps, or neither when the path cannot be opened as a
 * folder. The tests show that killing a holder frees its tree, that links and bind mounts lead to
 * the real folders, and that two locks in one process still exclude each other. They also show
 * that a refused take keeps nothing locked. Each test works in a fresh "work" folder under a
 * temporary root, which leaves the root free to be locked from above.
 */
#include "FolderLock.h"

#include "FileSystem.h"
#include "LockHolder.h"
#include "OtherUserLocks.h"
#include "TreeFixture.h"
#include "Unprivileged.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

    // A path under the temporary folder, by its bytes.
    QString at(const QByteArray& relative) const {
        // An empty relative path gives the root itself followed by a slash, which the tree cases
        // use to stand for the folder above "work".
        return FileSystem::decode(root + "/" + relative);
    }
};

} // namespace

TEST_F(FolderLockTest, AnotherProcessHoldsTheFolderUntilItIsKilled) {
    // The holder is a separate process, so its lock is not one this process's FolderLock could
    // share.
    LockHolder other(folder);
    ASSERT_TRUE(other.held());

    const FolderLock refused = FolderLock::take(folder);
    EXPECT_FALSE(refused.held());
    EXPECT_TRUE(refused.busy());
    EXPECT_TRUE(tree::names(root + "/work").isEmpty()) << "no file is left in the folder";

    // The lock is dropped by the system when its process dies, with no call on the holder's side.
    ASSERT_TRUE(other.kill());
    const FolderLock mine = FolderLock::take(folder);
    EXPECT_TRUE(mine.held()) << "the system drops the lock of a killed process";
    EXPECT_FALSE(mine.busy());
}

TEST_F(FolderLockTest, TwoLocksOfOneProcessExcludeEachOtherUntilOneIsDropped) {
    // "link" sits beside "work" and points to it, so one folder has two paths.
    ASSERT_EQ(::symlink("work", (root + "/link").constData()), 0);
    FolderLock first = FolderLock::take(folder);
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(first.holds(folder));
    EXPECT_TRUE(first.holds(FileSystem::decode(root + "/link"))) << "the same folder by a link";
    EXPECT_FALSE(first.holds(tmp.path()));

    // Exclusion applies within a single process too, even when the second take reaches the folder
    // by another path.
    EXPECT_TRUE(FolderLock::take(FileSystem::decode(root + "/link")).busy());
    // A move hands the lock over: the source reports not held, yet the folder stays locked through
    // `moved`.
    FolderLock moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(FolderLock::take(folder).busy()) << "a moved lock is still held";
    // Assigning an empty lock drops the one `moved` held, so the next take succeeds.
    moved = FolderLock();
    EXPECT_TRUE(FolderLock::take(folder).held());
}

TEST_F(FolderLockTest, AFolderThatCannotBeOpenedIsNeitherHeldNorBusy) {
    tree::writeFile(root + "/file", "f");
    // A missing path, a regular file and an empty path cannot be opened as folders, so each gives
    // a lock that is neither held nor busy and holds no path.
    for (const QString& path :
         {FileSystem::decode(root + "/missing"), FileSystem::decode(root + "/file"), QString()}) {
        const FolderLock lock = FolderLock::take(path);
        EXPECT_FALSE(lock.held()) << path.toStdString();
        EXPECT_FALSE(lock.busy()) << path.toStdString();
        EXPECT_FALSE(lock.holds(path));
    }
}

TEST_F(FolderLockTest, AnotherProcessHoldsTheTreeOfItsFolderUntilItIsKilled) {
    for (const char* path : {"work/sub", "work/sub/deep", "work/a", "work/b", "other"})
        tree::makeDir(root + "/" + path);
    ASSERT_EQ(::symlink("work/sub", (root + "/link").constData()), 0);
    struct Case {
        const char* held;
        const char* taken;
        bool busy;
    };
    // In each case another process holds `held` and this one takes `taken`; the take is busy
    // exactly when one folder lies in the other's tree. For example, holding "work/sub" and taking
    // "" (the root) is busy because "work/sub" lies below the root.
    const Case cases[] = {
        {"work", "work/sub", true},
        {"work", "work/sub/deep", true},
        {"work/sub", "work", true},
        {"work/sub/deep", "work", true},
        {"work/sub", "", true},
        // The folders above both are only shared.
        {"work/a", "work/b", false},
        {"work/sub", "work/a", false},
        {"work/sub", "other", false},
        // A link leads to the real tree, whichever side names it.
        {"work", "link", true},
        {"work", "link/deep", true},
        {"link", "work", true},
        {"link/deep", "work/sub", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " held, " + c.taken + " taken");
        const QString taken = at(c.taken);
        LockHolder other(at(c.held));
        ASSERT_TRUE(other.held());

        const FolderLock lock = FolderLock::take(taken);
        EXPECT_EQ(lock.busy(), c.busy);
        EXPECT_EQ(lock.held(), !c.busy);
        EXPECT_EQ(lock.holds(taken), !c.busy);

        // A granted lock and the holder are released as they leave scope at the end of the pass;
        // otherwise the holder is killed and a fresh take must succeed.
        if (lock.held())
            continue;
        ASSERT_TRUE(other.kill());
        // The refused lock is still alive here, so this also shows that it blocks nothing.
        EXPECT_TRUE(FolderLock::take(taken).held()) << "the killed holder's tree is free";
    }
}

// Taking "work/sub" succeeds at its own folder but is refused at "work" above it; the refusal must
// release both the folder itself and the folders above it.
TEST_F(FolderLockTest, ALockRefusedAboveItsFolderHoldsNothing) {
    tree::makeDir(root + "/work/sub");
    const QString sub = at("work/sub");
    LockHolder other(folder);
    ASSERT_TRUE(other.held());
    // Its own folder is free; the folder above it is not.
    const FolderLock refused = FolderLock::take(sub);
    ASSERT_TRUE(refused.busy());
    EXPECT_FALSE(refused.held());
    EXPECT_FALSE(refused.holds(sub));

    ASSERT_TRUE(other.kill());
    LockHolder next(sub);
    EXPECT_TRUE(next.held()) << "the refused lock let go of the folder itself";
    // `next` is killed first so that the following check sees only what the refused lock might
    // still hold above.
    next.kill();
    LockHolder above(tmp.path());
    EXPECT_TRUE(above.held()) << "and of the folders above it";
}

TEST_F(FolderLockTest, AFolderAboveThatTheUserCannotReadStillJoinsTheTree) {
    tree::makeDir(root + "/work/sub");
    tree::makeDir(root + "/work/sub/deep");
    // The working folder can be passed through but not read; the rest is
    // open to all.
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    // Mode 0711 lets the unprivileged user pass through "work" but not list it; `Unprivileged` is
    // given only the deep folder's path.
    ASSERT_EQ(::chmod((root + "/work").constData(), 0711), 0);
    const QString deep = at("work/sub/deep");
    Unprivileged nobody({root + "/work/sub/deep"});
    if (!nobody.ok())
        GTEST_SKIP() << "cannot drop root's permissions";
    // Confirms that the user really cannot open "work" as a folder, so the checks below show that
    // a holder there is still seen.
    ASSERT_LT(::open((root + "/work").constData(), O_RDONLY | O_DIRECTORY), 0);
    for (const char* held : {"work", "work/sub"}) {
        SCOPED_TRACE(held);
        LockHolder other(at(held));
        ASSERT_TRUE(other.held());
        // A holder two levels up or one level up makes the deep take busy; after the kill the same
        // take is held.
        EXPECT_TRUE(FolderLock::take(deep).busy());
        ASSERT_TRUE(other.kill());
        const FolderLock lock = FolderLock::take(deep);
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(lock.busy());
    }
}

TEST_F(FolderLockTest, AnotherUsersLocksOnTheFoldersMakeNothingBusy) {
    // `OtherUserLocks` acts as another user, which needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    // Another user may read the way down to the folder, as on a shared
    // machine, and lock what it reads: the folder and the folder above it.
    // The folders above this test's own are the machine's, where any lock may
    // be taken or refused meanwhile.
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    for (const int operation : {LOCK_EX, LOCK_SH}) {
        SCOPED_TRACE(operation == LOCK_EX ? "exclusive" : "shared");
        // The other user takes the same kind of lock on the temporary root and on "work", once
        // exclusive and once shared.
        OtherUserLocks nobody({{root, operation}, {root + "/work", operation}});
        ASSERT_TRUE(nobody.held());

        const FolderLock lock = FolderLock::take(folder);
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(lock.busy());
        // While `lock` is alive, a second take by this user is still busy, so this user's own
        // locks still exclude each other.
        EXPECT_TRUE(FolderLock::take(folder).busy())
            << "the user's own passes are still kept apart";
    }
}

TEST_F(FolderLockTest, APassThroughABindMountHoldsTheFolderAndTheFoldersBelowIt) {
    // Another process sees the folder through a bind mount elsewhere, in a
    // mount namespace of its own, and holds its lock there.
    tree::makeDir(root + "/work/sub");
    // The view lies in a separate temporary folder, so "work" is reached there by a path unrelated
    // to its own.
    tree::TempDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray view = FileSystem::encode(elsewhere.path()) + "/view";
    tree::makeDir(view);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    // The child unshares its mount namespace, makes "/" private so the bind mount does not
    // propagate out, binds "work" onto the view and locks through it. It then reports 's' when it
    // cannot mount, '1' when the lock is held and '0' otherwise, and pauses forever to keep the
    // lock.
    if (child == 0) {
        ::close(fds[0]);
        const bool mounted =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount((root + "/work").constData(), view.constData(), nullptr, MS_BIND, nullptr) == 0;
        const FolderLock lock = mounted ? FolderLock::take(FileSystem::decode(view)) : FolderLock();
        const char held = !mounted ? 's' : lock.held() ? '1' : '0';
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    char held = '0';
    // The read blocks until the child writes its byte; if the child dies first, the read returns 0
    // and `told` is false.
    const bool told = ::read(fds[0], &held, 1) == 1;
    ::close(fds[0]);
    // The guard kills and reaps the child on every way out, including a failed assertion or a
    // skip, which releases its lock.
    const auto end = qScopeGuard([&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    ASSERT_TRUE(told);
    if (held == 's')
        GTEST_SKIP() << "no mount namespace of its own";
    ASSERT_EQ(held, '1');

    // Seen from outside the namespace, the real path and a folder below it are both busy, because
    // the lock is on the same folders.
    EXPECT_TRUE(FolderLock::take(folder).busy());
    EXPECT_TRUE(FolderLock::take(at("work/sub")).busy());
    // The folders above the mount are those of its own path.
    EXPECT_TRUE(FolderLock::take(tmp.path()).held());
}
