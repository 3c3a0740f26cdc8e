// Copies and renames that never replace anything.
#include "FileTransfer.h"

#include "FileSystem.h"
#include "SeamGuard.h"
#include "SetAside.h"
#include "SourceHold.h"

#include "FileSizeLimit.h"
#include "FuseView.h"
#include "KilledChild.h"
#include "OtherWriter.h"
#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets its own fresh temporary directory; root is that directory's path in the byte
// encoding that FileTransfer takes, and at() builds every path the tests use from it.
class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Paths are encoded once here, so each test below works only with byte arrays and never
        // converts names itself.
        root = FileSystem::encode(tmp.path());
    }
    // TearDown runs before the fixture is destroyed, so tree::removeAll empties root before
    // QTemporaryDir removes the directory.
    void TearDown() override { tree::removeAll(root); }
    // The name may hold a subpath, as in at("target/big"), because it is joined to root with a
    // single slash.
    QByteArray at(const char* name) const { return root + '/' + name; }

    QTemporaryDir tmp;
    QByteArray root;
};

// Content in which no chunk repeats another, so that a chunk copied twice or
// left out shows.
QByteArray patterned(qsizetype size) {
    // The bytes are filled in place below, so leaving them uninitialized costs nothing.
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed is fixed, so two calls with the same size give equal bytes; the tests compare a
    // copy against a second call to patterned or against the source file.
    quint32 x = 12345;
    for (char& c : bytes) {
        // The state advances as a linear congruential step modulo 2^32, using quint32 wraparound.
        x = x * 1103515245u + 12345u;
        // Only the top byte of the state is taken, because the low bits of a power-of-two
        // congruential generator repeat after short periods.
        c = char(x >> 24);
    }
    return bytes;
}

// With null offsets the kernel reads and writes at each descriptor's own file position and moves
// it on, so repeated calls go on where the last one stopped; the result is the byte count, 0 at
// the end of the source, or -1 with errno set.
qint64 kernelCopy(int in, int out, qint64 length) {
    return ::copy_file_range(in, nullptr, out, nullptr, size_t(length), 0);
}

// Stands in for the kernel's copy while it lives; `copy` is also told how
// many times it was called before.
class KernelCopyStandIn {
public:
    using Copy = std::function<qint64(int in, int out, qint64 length, int call)>;
    // copy_ is declared before guard_, so it is already set when guard_ installs the lambda that
    // calls it. The lambda captures this, so the object must stay where it was built while the
    // guard lives.
    explicit KernelCopyStandIn(Copy copy)
        : copy_(std::move(copy)),
          guard_(&FileTransfer::setKernelCopy, [this](int in, int out, qint64 length) {
              // The post-increment passes the count before this call, so the first call sees 0;
              // "refused after a first chunk" relies on this.
              return copy_(in, out, length, calls++);
          }) {}

    // Tests read this afterwards to check how many times the copy asked the kernel, e.g. exactly 2
    // when the second call fails.
    int calls = 0;

private:
    Copy copy_;
    const SeamGuard<FileTransfer::KernelCopy> guard_;
};

// Every call fails with the given errno, so the copy never gets a byte from the kernel and must
// use its buffer or give up.
KernelCopyStandIn::Copy refusing(int error) {
    return [error](int, int, qint64, int) -> qint64 {
        errno = error;
        return -1;
    };
}

// A step of the copy refused with `error`, and what the copy then gives.
struct RefusedStep {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* what;
    int error;
    // The value copyFileNoReplace must return: 0 where the copy goes another way and succeeds,
    // otherwise the refusal itself.
    int result;
};

// Stands in for the system's unnamed files while it lives, refusing to open
// one with `openError`, or to name one with `linkError` (0: as the system does).
class UnnamedFilesStandIn {
public:
    // An error of 0 hands the seam a default-constructed function, which the class comment says
    // leaves the system's behaviour in place.
    explicit UnnamedFilesStandIn(int openError, int linkError = 0)
        : open_(&FileTransfer::setUnnamedOpen,
                openError == 0 ? FileTransfer::UnnamedOpen()
                               : [this, openError](const QByteArray&) {
                                     // The counter grows only on a refused open, so with openError
                                     // 0 it stays at 0.
                                     ++opens;
                                     errno = openError;
                                     return -1;
                                 }),
          link_(&FileTransfer::setUnnamedLink,
                linkError == 0 ? FileTransfer::UnnamedLink()
                               : [this, linkError](int, const QByteArray&) {
                                     // Likewise, links counts only refused attempts to give the
                                     // unnamed file its name.
                                     ++links;
                                     errno = linkError;
                                     return -1;
                                 }) {}

    // The tests check opens == 1 and links == 1, which shows that a refused step is tried once and
    // not retried.
    int opens = 0;
    int links = 0;

private:
    const SeamGuard<FileTransfer::UnnamedOpen> open_;
    const SeamGuard<FileTransfer::UnnamedLink> link_;
};

// Every copy test runs both ways a copy is made: as a file without a name,
// and as a named temporary file where the file system refuses the former.
enum class Copies { Unnamed, Named };

// The Named parameter refuses unnamed opens with EOPNOTSUPP, one of the errors that
// WhereUnnamedFilesAreRefusedTheCopyGoesThroughANamedOne shows leads to a named temporary file.
class FileTransferCopyTest : public FileTransferTest, public ::testing::WithParamInterface<Copies> {
protected:
    void SetUp() override {
        FileTransferTest::SetUp();
        if (GetParam() == Copies::Named)
            noUnnamedFiles = std::make_unique<UnnamedFilesStandIn>(EOPNOTSUPP);
    }
    // It is held by pointer because only the Named run makes one. It lives as long as the fixture,
    // so it covers the whole test body.
    std::unique_ptr<UnnamedFilesStandIn> noUnnamedFiles;
};

// Two large files compared a piece at a time.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // If either open fails, same starts false and the loop never runs.
    const int fa = ::open(a.constData(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> pa(1 << 20);
    std::vector<char> pb(1 << 20);
    bool same = fa >= 0 && fb >= 0;
    // Both files are read at the same offset in 1 MiB windows. A 64 MiB pair takes 64 full
    // windows, then a 65th read returns 0 from both, which still counts as equal, and the loop
    // stops.
    for (off_t at = 0; same; at += off_t(pa.size())) {
        const ssize_t n = ::pread(fa, pa.data(), pa.size(), at);
        const ssize_t m = ::pread(fb, pb.data(), pb.size(), at);
        // A short read on only one side makes n and m differ, so files of different lengths never
        // pass. A read error (n < 0) also fails.
        same = n >= 0 && n == m && std::equal(pa.begin(), pa.begin() + n, pb.begin());
        if (n <= 0)
            break;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

// The figures a copy's progress reported: rising, and ending at `size`.
void expectProgressUpTo(const std::vector<qint64>& reported, qint64 size) {
    // back() below needs at least one figure, so an empty list stops the check here.
    ASSERT_FALSE(reported.empty());
    // greater_equal finds the first pair whose earlier figure is not below the later one, so {4,
    // 4} fails as well as {5, 4}; finding no such pair means the figures rise strictly.
    EXPECT_TRUE(std::adjacent_find(reported.begin(), reported.end(), std::greater_equal<>()) ==
                reported.end());
    EXPECT_EQ(reported.back(), size);
}

} // namespace

// The empty prefix and the name generator make runs read as FileTransferCopyTest.Name/Unnamed and
// /Named.
INSTANTIATE_TEST_SUITE_P(, FileTransferCopyTest, ::testing::Values(Copies::Unnamed, Copies::Named),
                         [](const ::testing::TestParamInfo<Copies>& info) {
                             return info.param == Copies::Unnamed ? "Unnamed" : "Named";
                         });

// Both rename functions must meet the same expectations; each returns 0 or an errno value, not -1.
TEST_F(FileTransferTest, RenameNeverReplacesAFileOrAFolder) {
    int run = 0;
    for (auto rename : {&FileTransfer::renameNoReplace, &FileTransfer::renameByLink}) {
        // Each function gets its own numbered folder, 1 and 2, so the second run starts from the
        // same tree as the first.
        const QByteArray base = root + '/' + QByteArray::number(++run);
        tree::makeDir(base);
        const auto in = [&base](const char* name) {
            return base + '/' + name;
        };
        tree::writeFile(in("a"), "A");
        tree::writeFile(in("b"), "B");
        tree::makeDir(in("d1"));
        tree::writeFile(in("d1/inside"), "I");
        tree::makeDir(in("d2"));
        EXPECT_EQ(rename(in("a"), in("b")), EEXIST);
        EXPECT_EQ(rename(in("d1"), in("d2")), EEXIST); // an empty folder is taken too
        // A file is not put in place of an empty folder either.
        EXPECT_EQ(rename(in("a"), in("d2")), EEXIST);
        EXPECT_EQ(tree::readAll(in("a")), "A");
        EXPECT_EQ(tree::readAll(in("b")), "B");
        // d2 is still empty, so the refused folder rename did not move d1's content into it.
        EXPECT_TRUE(tree::names(in("d2")).isEmpty());

        EXPECT_EQ(rename(in("a"), in("c")), 0);
        EXPECT_FALSE(tree::exists(in("a")));
        EXPECT_EQ(tree::readAll(in("c")), "A");
        EXPECT_EQ(rename(in("d1"), in("d3")), 0);
        EXPECT_EQ(tree::readAll(in("d3/inside")), "I");
        // A dangling link checks that the rename moves the link itself and does not resolve its
        // target.
        ASSERT_EQ(::symlink("nowhere", in("dangling").constData()), 0);
        EXPECT_EQ(rename(in("dangling"), in("moved")), 0);
        // The moved entry still holds the target text "nowhere", so it is still that link.
        EXPECT_EQ(tree::snapshot(base).at("moved").data, "nowhere");
    }
}

TEST_F(FileTransferTest, RenameToAnotherFileSystemIsRefused) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
    // The test is skipped unless /dev/shm gives a valid directory on a device different from
    // root's.
    if (!shm.isValid() || tree::deviceOf(FileSystem::encode(shm.path())) == tree::deviceOf(root))
        GTEST_SKIP() << "no second file system";
    tree::writeFile(at("a"), "A");
    EXPECT_EQ(FileTransfer::renameNoReplace(at("a"), FileSystem::encode(shm.path()) + "/a"), EXDEV);
    // A refused rename leaves the source where it was, with its content.
    EXPECT_EQ(tree::readAll(at("a")), "A");
}

TEST_P(FileTransferCopyTest, CopyKeepsContentPermissionsAndTimeAndLeavesNoTemporary) {
    // A mode of 0640 and a time with nanoseconds make the comparison below check permissions and
    // sub-second time as well as content.
    tree::writeFile(at("src"), "content", 0640);
    tree::setTime(at("src"), 1368374400, 123456789);
    ASSERT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst")), 0);
    const tree::Snapshot files = tree::snapshot(root);
    // Exactly two entries, src and dst, means no temporary file is left beside the copy.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("dst"), files.at("src"));
}

TEST_P(FileTransferCopyTest, CopyOntoAnExistingFileChangesNeither) {
    tree::writeFile(at("src"), "new");
    tree::writeFile(at("dst"), "old");
    ::symlink("nowhere", at("dangling").constData());
    const tree::Snapshot before = tree::snapshot(root);
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst")), EEXIST);
    // Copying a file onto its own name is refused like any other taken name.
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("src")), EEXIST);
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dangling")), EEXIST);
    // The whole tree is unchanged after the three refusals, including the link.
    EXPECT_EQ(tree::snapshot(root), before);
}

TEST_P(FileTransferCopyTest, CopyOfASourceThatGrowsMeanwhileFailsAndLeavesNothing) {
    // 3 MiB is enough for the copy to report progress while it runs, which gives the callback a
    // moment to append.
    tree::writeFile(at("download"), QByteArray(3 << 20, 'd'));
    bool appended = false;
    // Only the first progress call appends four bytes, so the source is larger than when the copy
    // began.
    const int error = FileTransfer::copyFileNoReplace(at("download"), at("copy"), [&](qint64) {
        if (!appended) {
            appended = true;
            const int fd = ::open(at("download").constData(), O_WRONLY | O_APPEND);
            EXPECT_EQ(::write(fd, "more", 4), 4);
            ::close(fd);
        }
        return true;
    });
    EXPECT_EQ(error, FileSystem::SourceChanged);
    // Neither the copy nor any temporary is left, only the source.
    EXPECT_EQ(tree::names(root), QList<QByteArray>{"download"});
    // FileSystem::reason must have text for its own SourceChanged code, not only for errno values.
    EXPECT_FALSE(FileSystem::reason(error).isEmpty());
}

TEST_P(FileTransferCopyTest, CopyCancelledByItsProgressLeavesNothing) {
    tree::writeFile(at("big"), QByteArray(3 << 20, 'b'));
    // A progress callback returning false ends the copy with ECANCELED.
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("big"), at("copy"), [](qint64) { return false; }),
              ECANCELED);
    EXPECT_EQ(tree::names(root), QList<QByteArray>{"big"});
}

TEST_P(FileTransferCopyTest, ALargeCopyReportsItsProgressOnTheWay) {
    // 12 MB, mostly holes, with data at both ends and in the middle.
    const qint64 size = 12 << 20;
    {
        const int fd = ::open(at("sparse").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, "head", 4, 0), 4);
        // 12 << 20 is 12582912 bytes, so "middle" goes at 6291457 and "tail" at 12582908, ending
        // exactly at the file size.
        EXPECT_EQ(::pwrite(fd, "middle", 6, size / 2 + 1), 6);
        EXPECT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
        ::close(fd);
    }
    tree::setTime(at("sparse"), 1368374400, 7);
    std::vector<qint64> reported;
    ASSERT_EQ(FileTransfer::copyFileNoReplace(at("sparse"), at("copy"),
                                              [&](qint64 n) {
                                                  reported.push_back(n);
                                                  return true;
                                              }),
              0);
    // More than one report shows progress came during the copy, not only at its end.
    EXPECT_GT(reported.size(), 1u);
    expectProgressUpTo(reported, size);
    const tree::Snapshot files = tree::snapshot(root);
    ASSERT_EQ(files.size(), 2u);
    // The snapshots compare equal, which covers the data around the holes and the time set with 7
    // nanoseconds.
    EXPECT_EQ(files.at("copy"), files.at("sparse"));
}

TEST_P(FileTransferCopyTest, CopyGoesThroughABufferWhereTheKernelWillNotCopy) {
    // 9 MiB plus 123 bytes is not a whole number of megabytes, so the last piece is short; the
    // patterned content shows any piece copied twice or skipped.
    const QByteArray content = patterned((9 << 20) + 123);
    tree::writeFile(at("src"), content, 0640);
    tree::setTime(at("src"), 1368374400, 5);
    struct Case {
        const char* what;
        KernelCopyStandIn::Copy copy;
    };
    const Case cases[] = {
        {"another file system", refusing(EXDEV)},
        {"not between these files", refusing(EINVAL)},
        {"no such call", refusing(ENOSYS)},
        {"not on this file system", refusing(EOPNOTSUPP)},
        {"not allowed here", refusing(EPERM)},
        {"a pseudo file gives the kernel nothing",
         [](int, int, qint64, int) {
             // 0 from the first call, before any byte is copied, must not be taken as the end of
             // the source; the copy has to read the data through its buffer.
             return 0;
         }},
        {"refused after a first chunk",
         [](int in, int out, qint64 length, int call) {
             // The first call copies for real, so the buffer must go on from where the kernel
             // stopped.
             if (call > 0) {
                 errno = EXDEV;
                 return qint64(-1);
             }
             return kernelCopy(in, out, length);
         }},
        {"interrupted once",
         [](int in, int out, qint64 length, int call) {
             // Only the second call is interrupted; EINTR must lead to another try, and the copy
             // still succeeds.
             if (call == 1) {
                 errno = EINTR;
                 return qint64(-1);
             }
             return kernelCopy(in, out, length);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KernelCopyStandIn standIn(c.copy);
        std::vector<qint64> reported;
        ASSERT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst"),
                                                  [&](qint64 n) {
                                                      reported.push_back(n);
                                                      return true;
                                                  }),
                  0);
        EXPECT_GT(standIn.calls, 0);
        EXPECT_GE(reported.size(), 3u) << "after every few megabytes";
        expectProgressUpTo(reported, content.size());
        const tree::Snapshot files = tree::snapshot(root);
        ASSERT_EQ(files.size(), 2u) << "no temporary left";
        EXPECT_EQ(files.at("dst").data, content);
        EXPECT_EQ(files.at("dst"), files.at("src"));
        // The copy is removed, so the next case's copy does not meet a taken name.
        ASSERT_EQ(::unlink(at("dst").constData()), 0);
    }
}

TEST_P(FileTransferCopyTest, AFailureOfTheKernelsCopyIsNoRefusal) {
    tree::writeFile(at("src"), patterned(9 << 20));
    // Unlike the refusals above, these errors are given back as they are, with no fallback to the
    // buffer.
    for (int error : {ENOSPC, EIO}) {
        KernelCopyStandIn standIn([error](int in, int out, qint64 length, int call) {
            if (call > 0) {
                errno = error;
                return qint64(-1);
            }
            return kernelCopy(in, out, length);
        });
        EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst")), error);
        // Two calls, the good first one and the failing second, show no retry.
        EXPECT_EQ(standIn.calls, 2);
        // Whatever was written before the failure is gone with the temporary.
        EXPECT_EQ(tree::names(root), QList<QByteArray>{"src"});
    }
}

TEST_P(FileTransferCopyTest, CopyOntoAFullDiskFailsAndLeavesNothing) {
    tree::writeFile(at("big"), patterned(3 << 20));
    for (bool inKernel : {true, false}) {
        SCOPED_TRACE(inKernel);
        KernelCopyStandIn standIn(
            inKernel ? KernelCopyStandIn::Copy([](int in, int out, qint64 length, int) {
                return kernelCopy(in, out, length);
            })
                     : refusing(EXDEV));
        // With the limit at 1 MiB in place, writing the 3 MiB source must fail with EFBIG.
        FileSizeLimit limit(1 << 20);
        EXPECT_EQ(FileTransfer::copyFileNoReplace(at("big"), at("copy")), EFBIG);
        EXPECT_EQ(tree::names(root), QList<QByteArray>{"big"});
    }
}

TEST_P(FileTransferCopyTest, CopyFromAnotherFileSystem) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-test-XXXXXX"));
    // The source lives on /dev/shm, so this copy crosses from another file system into root.
    if (!shm.isValid() || tree::deviceOf(FileSystem::encode(shm.path())) == tree::deviceOf(root))
        GTEST_SKIP() << "no second file system";
    const QByteArray source = FileSystem::encode(shm.path()) + "/src";
    const QByteArray content = patterned((5 << 20) + 1);
    tree::writeFile(source, content, 0600);
    tree::setTime(source, 1368374400, 9);
    ASSERT_EQ(FileTransfer::copyFileNoReplace(source, at("dst")), 0);
    const tree::Snapshot copied = tree::snapshot(root);
    // root holds only dst; the source is in the other directory.
    ASSERT_EQ(copied.size(), 1u);
    // The copy's snapshot equals the source's in its own folder, which includes the 0600 mode and
    // the time.
    EXPECT_EQ(copied.at("dst"), tree::snapshot(FileSystem::encode(shm.path())).at("src"));
}

TEST_P(FileTransferCopyTest, OnlyRegularFilesAreCopied) {
    tree::makeDir(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").constData(), 0644), 0);
    // A folder is refused with EISDIR and a named pipe with EINVAL; neither is read.
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("folder"), at("c1")), EISDIR);
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("pipe"), at("c2")), EINVAL); // and does not wait
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("missing"), at("c3")), ENOENT);
    // Only the folder and the pipe are present, so none of the three refused copies left a name.
    EXPECT_EQ(tree::names(root).size(), 2);
}

TEST_P(FileTransferCopyTest, UntilItIsWholeACopyHasNoNameOrOnlyAHiddenOne) {
    tree::writeFile(at("big"), patterned(9 << 20));
    tree::makeDir(at("target"));
    std::vector<QList<QByteArray>> seen;
    ASSERT_EQ(FileTransfer::copyFileNoReplace(at("big"), at("target/big"),
                                              [&](qint64) {
                                                  // Each progress call records what the target folder
                                                  // shows at that moment.
                                                  seen.push_back(tree::names(at("target")));
                                                  return true;
                                              }),
              0);
    ASSERT_FALSE(seen.empty());
    for (const QList<QByteArray>& names : seen) {
        if (GetParam() == Copies::Unnamed) {
            // On the unnamed route the copy has no entry at all until it is whole.
            EXPECT_TRUE(names.isEmpty()) << names.value(0).data();
        } else {
            ASSERT_EQ(names.size(), 1);
            // On the named route the only entry is a temporary name that isLeftoverName
            // recognises.
            EXPECT_TRUE(FileTransfer::isLeftoverName(names[0])) << names[0].data();
        }
    }
    // At the end, the copy has its final name and no temporary is left.
    EXPECT_EQ(tree::names(at("target")), QList<QByteArray>{"big"});
}

TEST_P(FileTransferCopyTest, ANameTakenWhileTheCopyRunsIsNotReplaced) {
    tree::writeFile(at("src"), patterned(5 << 20));
    bool taken = false;
    EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst"),
                                              [&](qint64) {
                                                  // The name is taken once, during the first progress
                                                  // call, after the copy has started and before it is
                                                  // named.
                                                  if (!taken)
                                                      tree::writeFile(at("dst"), "theirs");
                                                  taken = true;
                                                  return true;
                                              }),
              EEXIST);
    // The other writer's file keeps its content: the finished copy did not replace it.
    EXPECT_EQ(tree::readAll(at("dst")), "theirs");
    // Two entries, src and the other writer's dst, means the discarded copy's temporary is gone
    // too.
    EXPECT_EQ(tree::snapshot(root).size(), 2u) << "no temporary left";
}

TEST_P(FileTransferCopyTest, TheKernelIsAskedForTheSizeHeldAndNoFurther) {
    // Three whole chunks of the kernel's copy.
    const qint64 size = 12 << 20;
    tree::writeFile(at("src"), patterned(size));
    for (const bool grows : {false, true}) {
        SCOPED_TRACE(grows ? "grows during its copy" : "unchanged");
        // On its first call, the grows case appends four bytes to the source.
        KernelCopyStandIn standIn([&](int in, int out, qint64 length, int call) {
            if (grows && call == 0) {
                const int fd = ::open(at("src").constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                EXPECT_EQ(::write(fd, "more", 4), 4);
                ::close(fd);
            }
            return kernelCopy(in, out, length);
        });
        EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst")),
                  grows ? FileSystem::SourceChanged : 0);
        // Three calls for 12 MiB means the copy stops once it has the size it started with; it
        // makes no fourth call just to be told it reached the end.
        EXPECT_EQ(standIn.calls, 3) << "no call only to find the end";
        // When the source grows, the copy is discarded and only src is left; otherwise src and dst
        // are both there.
        EXPECT_EQ(tree::names(root).size(), grows ? 1 : 2);
        ::unlink(at("dst").constData());
    }
}

TEST_P(FileTransferCopyTest, AHeldFileMeetsATakenNameByItsLinkAndChangesNothing) {
    // Small: the name is found taken once the copy is made; large: before.
    tree::writeFile(at("small"), "small");
    tree::writeFile(at("large"), patterned((4 << 20) + 1));
    tree::writeFile(at("file"), "theirs");
    tree::makeDir(at("folder"));
    ::symlink("nowhere", at("dangling").constData());
    const tree::Snapshot before = tree::snapshot(root);
    for (const char* source : {"small", "large"}) {
        // The source is held through SourceHold and copied from the hold, not reopened by name.
        SourceHold hold = SourceHold::take(at(source));
        ASSERT_EQ(hold.taken(), SourceHold::Taken::Held);
        // The targets are a file, a folder, a dangling link and the source's own name, and each
        // counts as taken.
        for (const char* target : {"file", "folder", "dangling", source}) {
            SCOPED_TRACE(testing::Message() << source << " onto " << target);
            FileCheck::State made;
            EXPECT_EQ(FileTransfer::copyFileNoReplace(hold, at(target), {}, &made), EEXIST);
            // On refusal, the state passed out stays default-constructed.
            EXPECT_EQ(made, FileCheck::State()) << "no copy, no state";
            EXPECT_EQ(tree::snapshot(root), before);
        }
        // The state given is the copy's under its name, once named.
        FileCheck::State made;
        ASSERT_EQ(FileTransfer::copyFileNoReplace(hold, at("copy"), {}, &made), 0);
        // The state given is that of the entry now at "copy", read again through its name.
        EXPECT_EQ(made, FileCheck::entryStateOf(FileSystem::decode(at("copy"))));
        EXPECT_EQ(tree::readAll(at("copy")), tree::readAll(at(source)));
        ::unlink(at("copy").constData());
    }
}

TEST_F(FileTransferTest, ACopyKilledMidwayLeavesNothingInItsFolder) {
    // 12 MiB is three chunks, so the progress call after the first chunk comes with more still to
    // copy.
    tree::writeFile(at("big"), patterned(12 << 20));
    tree::makeDir(at("target"));
    for (bool inKernel : {true, false}) {
        SCOPED_TRACE(inKernel ? "copied in the kernel" : "copied through a buffer");
        KernelCopyStandIn standIn(
            inKernel ? KernelCopyStandIn::Copy([](int in, int out, qint64 length, int) {
                return kernelCopy(in, out, length);
            })
                     : refusing(EXDEV));
        // The copy runs through killed::inChild with killed::afterFirstChunk as its progress, and
        // the folder must be empty afterwards.
        ASSERT_TRUE(killed::inChild([&] {
            FileTransfer::copyFileNoReplace(at("big"), at("target/big"), killed::afterFirstChunk);
        }));
        EXPECT_TRUE(tree::names(at("target")).isEmpty())
            << tree::names(at("target")).value(0).data();
    }
}

TEST_F(FileTransferTest, WhereUnnamedFilesAreRefusedTheCopyGoesThroughANamedOne) {
    tree::writeFile(at("src"), "content", 0640);
    tree::setTime(at("src"), 1368374400, 3);
    const tree::Snapshot source = tree::snapshot(root);
    const RefusedStep cases[] = {
        {"not on this file system", EOPNOTSUPP, 0},
        {"a kernel without unnamed files", EISDIR, 0},
        {"an unknown flag", EINVAL, 0},
        {"no right to write in the folder", EACCES, EACCES},
        {"a full disk", ENOSPC, ENOSPC},
    };
    for (const RefusedStep& c : cases) {
        SCOPED_TRACE(c.what);
        UnnamedFilesStandIn standIn(c.error);
        EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst")), c.result);
        // One refused open per copy: the named route does not try the unnamed one again.
        EXPECT_EQ(standIn.opens, 1);
        tree::Snapshot expected = source;
        // The expected tree is the source alone, plus a dst equal to src when the copy succeeds.
        if (c.result == 0)
            expected["dst"] = source.at("src");
        EXPECT_EQ(tree::snapshot(root), expected);
        ::unlink(at("dst").constData());
    }
}

TEST_F(FileTransferTest, ACopyThatCannotBeNamedIsMadeAgainUnderATemporaryName) {
    const QByteArray content = patterned((9 << 20) + 5);
    tree::writeFile(at("src"), content, 0600);
    tree::setTime(at("src"), 1368374400, 11);
    const tree::Snapshot source = tree::snapshot(root);
    const RefusedStep cases[] = {
        {"no hard links on this file system", EPERM, 0},
        {"no /proc, no right to link by descriptor", ENOENT, 0},
        {"a full disk", ENOSPC, ENOSPC},
    };
    for (const RefusedStep& c : cases) {
        SCOPED_TRACE(c.what);
        UnnamedFilesStandIn standIn(0, c.error);
        std::vector<qint64> reported;
        EXPECT_EQ(FileTransfer::copyFileNoReplace(at("src"), at("dst"),
                                                  [&](qint64 n) {
                                                      reported.push_back(n);
                                                      return true;
                                                  }),
                  c.result);
        // The unnamed file is named only once before the copy either starts over or gives up.
        EXPECT_EQ(standIn.links, 1);
        tree::Snapshot expected = source;
        if (c.result == 0) {
            expected["dst"] = source.at("src");
            // The full size is reported once for each pass, so exactly twice.
            EXPECT_EQ(std::count(reported.begin(), reported.end(), content.size()), 2)
                << "the progress starts over";
        }
        EXPECT_EQ(tree::snapshot(root), expected);
        ::unlink(at("dst").constData());
    }
}

TEST_P(FileTransferCopyTest, AFileWithHolesIsCopiedWithItsHoles) {
    // 64 MiB holding 4 KiB of data at two places, the second half one hole.
    const qint64 size = 64 << 20;
    const QByteArray data = patterned(4096);
    {
        const int fd = ::open(at("disk.img").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        // 4 KiB is written at 1 MiB and at 9 MiB, and ftruncate extends the file to 64 MiB,
        // leaving everything after 9 MiB plus 4 KiB as one hole.
        EXPECT_EQ(::pwrite(fd, data.constData(), 4096, 1 << 20), 4096);
        EXPECT_EQ(::pwrite(fd, data.constData(), 4096, 9 << 20), 4096);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    tree::setTime(at("disk.img"), 1368374400, 13);
    struct stat source {};
    ASSERT_EQ(::stat(at("disk.img").constData(), &source), 0);
    // st_blocks counts 512-byte units, so blocks covering the whole size mean the file system
    // filled the holes, and the test cannot check them.
    if (source.st_blocks * 512 >= size)
        GTEST_SKIP() << "this file system keeps no holes";
    struct Case {
        const char* what;
        KernelCopyStandIn::Copy copy;
    };
    const Case cases[] = {
        {"copied in the kernel",
         [](int in, int out, qint64 length, int) {
             return kernelCopy(in, out, length);
         }},
        {"through a buffer", refusing(EXDEV)},
        {"the kernel refusing after a first extent",
         [](int in, int out, qint64 length, int call) {
             // After one kernel call, the buffer must continue the copy and still keep the holes
             // that follow.
             if (call > 0) {
                 errno = EXDEV;
                 return qint64(-1);
             }
             return kernelCopy(in, out, length);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KernelCopyStandIn standIn(c.copy);
        std::vector<qint64> reported;
        ASSERT_EQ(FileTransfer::copyFileNoReplace(at("disk.img"), at("copy.img"),
                                                  [&](qint64 n) {
                                                      reported.push_back(n);
                                                      return true;
                                                  }),
                  0);
        expectProgressUpTo(reported, size);
        struct stat copy {};
        ASSERT_EQ(::stat(at("copy.img").constData(), &copy), 0);
        // The copy takes no more blocks than the source, so the holes were not written out as
        // zeros.
        EXPECT_LE(copy.st_blocks, source.st_blocks);
        EXPECT_EQ(copy.st_size, size);
        EXPECT_EQ(copy.st_mode, source.st_mode);
        // Only the nanoseconds are checked, which shows the sub-second part of the source's time
        // was kept.
        EXPECT_EQ(copy.st_mtim.tv_nsec, 13);
        // The size alone cannot show data written at the wrong offset; a full comparison of the
        // bytes can.
        EXPECT_TRUE(sameBytes(at("copy.img"), at("disk.img")));
        EXPECT_EQ(tree::names(root).size(), 2) << "no temporary left";
        ASSERT_EQ(::unlink(at("copy.img").constData()), 0);
    }
}

TEST_P(FileTransferCopyTest, ASourceWithHolesThatChangesMeanwhileFails) {
    const qint64 size = 16 << 20;
    {
        const int fd = ::open(at("disk.img").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        // Four bytes at 1 MiB in a 16 MiB file leave a hole at 8 MiB for the late write below.
        EXPECT_EQ(::pwrite(fd, "data", 4, 1 << 20), 4);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    struct stat source {};
    ASSERT_EQ(::stat(at("disk.img").constData(), &source), 0);
    if (source.st_blocks * 512 >= size)
        GTEST_SKIP() << "this file system keeps no holes";
    bool written = false;
    EXPECT_EQ(FileTransfer::copyFileNoReplace(
                  at("disk.img"), at("copy.img"),
                  [&](qint64) {
                      // Data lands in a hole not yet reached.
                      if (!std::exchange(written, true)) {
                          const int fd = ::open(at("disk.img").constData(), O_WRONLY);
                          // The late write lands at 8 MiB, inside the hole, so the file's size
                          // does not change and only a check beyond the size can notice it.
                          EXPECT_EQ(::pwrite(fd, "late", 4, 8 << 20), 4);
                          ::close(fd);
                      }
                      return true;
                  }),
              FileSystem::SourceChanged);
    // The changed source leaves no copy and no temporary behind.
    EXPECT_EQ(tree::names(root), QList<QByteArray>{"disk.img"});
}

TEST_P(FileTransferCopyTest, ACopyKeepsSetIdBitsOnlyUnderTheSourcesOwners) {
    // Only root can make files owned by nobody and then own the copies of them.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can copy another user's file and own the copy";
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        // The mode the copy must have: set-ID bits survive only for a root-owned source. For
        // example, 07750 owned by nobody loses 06000 and becomes 01750, keeping the sticky bit.
        mode_t copied;
    };
    const Case cases[] = {
        {"nobody-setuid", kNobody, 04755, 0755},
        {"nobody-setgid", kNobody, 02755, 0755},
        {"nobody-both-sticky", kNobody, 07750, 01750},
        {"root-setuid", 0, 04755, 04755},
        {"root-both", 0, 06750, 06750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray source = at(c.name);
        tree::writeFile(source, c.name);
        // chown clears set-ID bits: the mode goes last.
        ASSERT_EQ(::chown(source.constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(source.constData(), c.mode), 0);
        const QByteArray copy = source + ".copy";
        ASSERT_EQ(FileTransfer::copyFileNoReplace(source, copy), 0);
        struct stat st {};
        ASSERT_EQ(::stat(copy.constData(), &st), 0);
        // The copy is owned by the user who ran the copy, root, not by the source's owner.
        EXPECT_EQ(st.st_uid, 0u);
        // Masking with 07777 leaves only permission, set-ID and sticky bits, and they are printed
        // in octal on failure.
        EXPECT_EQ(st.st_mode & 07777, c.copied) << std::oct << (st.st_mode & 07777);
    }
}

// Temporary names of the copy's own shape: the check is the start of the
// SHA-256 of what precedes it (as `sha256sum` gives it).
const char* const kTempName = ".sortivane-0123456789abcdef-2ec2f57f";
// Both names are expected to be leftovers; below they also name a link and a folder that
// removeLeftovers must keep.
const char* const kOtherTempName = ".sortivane-k3v9x0qmt2b7zz41-06b1f4a6";

// Only the exact shape with a matching lowercase check is a leftover; every other case differs
// from it in one way.
TEST_F(FileTransferTest, OnlyTheCopysOwnTemporaryNamesAreTakenForLeftovers) {
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {kTempName, true},
        {kOtherTempName, true},
        // A user's names, and those of the shape that mkostemp once made,
        // which nothing tells apart from a user's.
        {".sortivane-backup", false},
        {".sortivane-config", false},
        {".sortivane-latest", false},
        {".sortivane-notes", false},
        {".sortivane-t5DSB6", false},
        {".sortivane-000000", false},
        // The shape without its check.
        {".sortivane-0123456789abcdef-2ec2f57e", false},
        {".sortivane-0123456789abcdef-00000000", false},
        {".sortivane-0123456789abcdef-06b1f4a6", false},
        {".sortivane-0123456789abcdef-2EC2F57F", false},
        {".sortivane-K3V9X0QMT2B7ZZ41-63a95e18", false}, // a check that matches, in capitals
        // Near misses of the shape.
        {".sortivane-0123456789abcdef.2ec2f57f", false},
        {".sortivane-0123456789abcdef-2ec2f57", false},
        {".sortivane-0123456789abcdef-2ec2f57f0", false},
        {".sortivane-0123456789abcdef-2ec2f57f.tmp", false},
        {"sortivane-0123456789abcdef-2ec2f57f", false},
        {".Sortivane-0123456789abcdef-2ec2f57f", false},
        {"", false},
    };
    // The name is shown with a failure, so the case that failed is clear.
    for (const auto& c : cases)
        EXPECT_EQ(FileTransfer::isLeftoverName(c.name), c.leftover) << c.name;
}

TEST_F(FileTransferTest, LeftoversOfACopyKilledOnTheNamedRouteAreRemovedAndNothingElse) {
    tree::writeFile(at("big"), patterned(12 << 20));
    tree::makeDir(at("target"));
    // The copy is killed on the named route, because unnamed files are refused inside the child.
    ASSERT_TRUE(killed::inChild([&] {
        UnnamedFilesStandIn named(EOPNOTSUPP);
        FileTransfer::copyFileNoReplace(at("big"), at("target/big"), killed::afterFirstChunk);
    }));
    const QList<QByteArray> left = tree::names(at("target"));
    // Exactly one leftover is left, and it has the copy's own shape.
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(FileTransfer::isLeftoverName(left[0])) << left[0].data();

    // The user's own files of like names, with a check that does not match or
    // none, and a link and a folder of the copy's own shape.
    for (const char* name :
         {".sortivane-backup", ".sortivane-config", ".sortivane-latest", ".sortivane-notes",
          ".sortivane-t5DSB6", ".sortivane-0123456789abcdef-2ec2f57e"})
        tree::writeFile(at("target/") + name, QByteArray("mine: ") + name);
    tree::writeFile(at("target/photo.jpg"), "photo");
    tree::writeFile(at("elsewhere"), "outside");
    // The link points outside the folder, so removing what it points to would change "elsewhere".
    ASSERT_EQ(::symlink("../elsewhere", (at("target/") + kTempName).constData()), 0);
    tree::makeDir(at("target/") + kOtherTempName);
    // What must remain is everything in the folder except the one real leftover.
    tree::Snapshot expected = tree::snapshot(at("target"));
    expected.erase(left[0]);

    // 0 means the pass succeeded, even though other names of the same shape are kept.
    EXPECT_EQ(FileTransfer::removeLeftovers(at("target")), 0);
    EXPECT_EQ(tree::snapshot(at("target")), expected);
    // The link's target is untouched, so the link was neither followed nor removed through its
    // target.
    EXPECT_EQ(tree::readAll(at("elsewhere")), "outside");
    // A folder that does not exist gives ENOENT.
    EXPECT_EQ(FileTransfer::removeLeftovers(at("missing")), ENOENT);
}

TEST_F(FileTransferTest, OnAFuseViewARenameKeepsAFileSavedAnewBetweenItsSteps) {
    // bindfs refuses the no-replace flag: the rename is made in steps, and
    // another program saves the file anew between them.
    tree::makeDir(at("far"));
    tree::makeDir(at("view"));
    FuseView view(at("far"), at("view"));
    // When missing() is not empty, it names what the view needs, and the test is skipped with that
    // message.
    if (!view.missing().empty())
        GTEST_SKIP() << view.missing();
    const QByteArray from = at("view/a");
    tree::writeFile(from, "old a");
    int saves = 0;
    // saves grows only for calls about `from`, because && stops before saves++ otherwise; the
    // other writer saves the file anew only on the first such call.
    const SeamGuard watch(&SetAside::setStepWatch, [&](const QByteArray& path) {
        if (path == from && saves++ == 0)
            OtherWriter::saveAnew(from, "new a");
    });
    // The rename still succeeds and returns 0, though the file at its old name was replaced during
    // it.
    EXPECT_EQ(FileTransfer::renameNoReplace(from, at("view/b")), 0);
    // Exactly one step was watched for `from`.
    EXPECT_EQ(saves, 1);
    // b holds the content the rename started with, not the new save.
    EXPECT_EQ(tree::readAll(at("view/b")), "old a");
    EXPECT_EQ(tree::readAll(from), "new a") << "the new save is lost";
    // Two entries, a and b, means nothing set aside during the steps is left in the view.
    EXPECT_EQ(tree::names(at("view")).size(), 2) << "nothing left aside";
}
