// A file held from before its copy reads it: another program writing it, now
// or later, is seen, and is let through as soon as it asks.
#include "SourceHold.h"

#include "FileSystem.h"
#include "FileTransfer.h"
#include "FuseView.h"
#include "OtherWriter.h"
#include "SeamGuard.h"
#include "TreeFixture.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SourceHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = FileSystem::encode(tmp.path());
    }
    QByteArray at(const char* name) const { return root + '/' + name; }

    QTemporaryDir tmp;
    QByteArray root;
};

// A FUSE view (<tmp>/view) of a folder (<tmp>/far) whose files other programs
// write on the far side.
class SourceHoldViewTest : public SourceHoldTest {
protected:
    void SetUp() override {
        SourceHoldTest::SetUp();
        ASSERT_EQ(::mkdir(at("far").constData(), 0755), 0);
        ASSERT_EQ(::mkdir(at("view").constData(), 0755), 0);
        view.emplace(at("far"), at("view"));
        if (!view->missing().empty())
            GTEST_SKIP() << view->missing();
    }
    void TearDown() override { view.reset(); }

    QByteArray far(const char* name) const { return at("far") + '/' + name; }
    QByteArray seen(const char* name) const { return at("view") + '/' + name; }

    std::optional<FuseView> view;
};

void waitFor(int milliseconds) {
    ::usleep(useconds_t(milliseconds) * 1000);
}

} // namespace

TEST_F(SourceHoldTest, AFileOpenForWritingIsInUseHoweverIdleItsWriter) {
    tree::writeFile(at("file"), "abc");
    {
        // Opened by another program, which has written nothing for a while.
        OtherWriter writer(at("file"));
        EXPECT_EQ(SourceHold::take(at("file")).taken(), SourceHold::Taken::InUse);
    }
    const int own = ::open(at("file").constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    EXPECT_EQ(SourceHold::take(at("file")).taken(), SourceHold::Taken::InUse)
        << "this program's own writer counts too";
    ::close(own);

    SourceHold hold = SourceHold::take(at("file"));
    EXPECT_EQ(hold.taken(), SourceHold::Taken::Held);
    EXPECT_TRUE(hold.leased());
    EXPECT_EQ(hold.state(), FileCheck::stateOf(tmp.path() + "/file"));
    EXPECT_EQ(hold.look(at("file")), FileCheck::Look::Same);
    EXPECT_EQ(SourceHold::take(at("missing")).taken(), SourceHold::Taken::Gone);
}

TEST_F(SourceHoldTest, AWriterThatComesDuringTheCopyIsLetThroughWithinOneChunk) {
    constexpr qint64 kChunk = 1 << 20;
    const QByteArray bytes(16 * kChunk, 'b');
    tree::writeFile(at("big"), bytes);
    SourceHold hold = SourceHold::take(at("big"));
    ASSERT_EQ(hold.taken(), SourceHold::Taken::Held);
    ASSERT_TRUE(hold.leased());

    // The kernel copies in small chunks; another program opens the file for
    // writing during the third.
    std::optional<OtherWriter> writer;
    int chunks = 0;
    const SeamGuard kernel(&FileTransfer::setKernelCopy, [&](int in, int out, qint64) -> qint64 {
        if (++chunks == 3)
            writer.emplace(OtherWriter::appendOnce(at("big"), "more"));
        return ::copy_file_range(in, nullptr, out, nullptr, size_t(kChunk), 0);
    });
    EXPECT_EQ(FileTransfer::copyFileNoReplace(hold, at("copy")), FileSystem::SourceChanged);
    EXPECT_EQ(chunks, 3) << "the copy gives way after the chunk in which the writer came";
    EXPECT_TRUE(hold.broken());
    EXPECT_EQ(hold.look(at("big")), FileCheck::Look::Changed);
    EXPECT_FALSE(tree::exists(at("copy")));

    // The lease was let go at once, not after the system's break time.
    ASSERT_TRUE(writer);
    writer->close();
    EXPECT_LT(writer->openMs(), 5000);
    EXPECT_EQ(tree::readAll(at("big")), bytes + "more");
}

TEST_F(SourceHoldTest, WhatIsNoRegularFileIsHeldWithoutALeaseAndRefusedByTheCopy) {
    ASSERT_EQ(::mkfifo(at("pipe").constData(), 0644), 0);
    ASSERT_EQ(::mkdir(at("folder").constData(), 0755), 0);
    struct Case {
        const char* name;
        int copyError;
    };
    for (const Case& c : {Case{"pipe", EINVAL}, Case{"folder", EISDIR}}) {
        SCOPED_TRACE(c.name);
        // A pipe without a writer is held at once, not waited for.
        SourceHold hold = SourceHold::take(at(c.name));
        ASSERT_EQ(hold.taken(), SourceHold::Taken::Held);
        EXPECT_FALSE(hold.leased());
        EXPECT_EQ(hold.state(), FileCheck::stateOf(tmp.path() + "/" + c.name));
        EXPECT_EQ(FileTransfer::copyFileNoReplace(hold, at("copy")), c.copyError);
        EXPECT_FALSE(tree::exists(at("copy")));
    }
}

TEST(SourceHoldTypeTest, OnlyALocalDiskOrMemoryFileSystemSeesEveryOpen) {
    struct Case {
        const char* name;
        std::uint32_t type;
        bool seesEveryOpen;
    };
    const Case cases[] = {
        {"ext2, ext3, ext4", 0xEF53, true},
        {"tmpfs", 0x01021994, true},
        {"xfs", 0x58465342, true},
        {"btrfs", 0x9123683E, true},
        {"vfat", 0x4d44, true},
        {"exfat", 0x2011BAB0, true},
        {"ntfs3", 0x7366746e, true},
        {"fuse and fuseblk", FuseView::kFuseType, false},
        {"nfs", 0x6969, false},
        {"cifs", 0xFF534D42, false},
        {"smb2", 0xFE534D42, false},
        {"smb", 0x517B, false},
        {"9p", 0x01021997, false},
        {"ceph", 0x00c36400, false},
        {"overlay", 0x794c7630, false},
        {"ecryptfs, stacked on another", 0xf15f, false},
        {"a type not known", 0x12345678, false},
        {"none", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceHold::seesEveryOpen(c.type), c.seesEveryOpen) << c.name;
}

TEST_F(SourceHoldViewTest, AFileWrittenOnTheFarSideIsInUseThroughTheViewWhileItsWriterPauses) {
    // A download on the far side: open all along, written in parts.
    OtherWriter writer(far("file"));
    writer.write("first part, ");
    // The system would grant a lease through the view: it does not see that
    // writer.
    EXPECT_EQ(SourceHold::take(seen("file")).taken(), SourceHold::Taken::InUse);

    // Idle for longer than five seconds now.
    waitFor(5500);
    EXPECT_EQ(SourceHold::take(seen("file")).taken(), SourceHold::Taken::InUse);
    writer.write("second part");
    writer.close();
    EXPECT_EQ(tree::readAll(far("file")), "first part, second part");
    EXPECT_EQ(SourceHold::take(seen("file")).taken(), SourceHold::Taken::InUse)
        << "changed just now";
}

TEST_F(SourceHoldViewTest, AFileQuietForTenSecondsIsHeldThroughTheViewItsLeaseKept) {
    tree::writeFile(far("quiet"), "done");
    waitFor(10300);
    SourceHold hold = SourceHold::take(seen("quiet"));
    ASSERT_EQ(hold.taken(), SourceHold::Taken::Held);
    EXPECT_EQ(hold.state(), FileCheck::stateOf(tmp.path() + "/view/quiet"));
    // The lease still sees a writer that comes through the view, as on a
    // local disk, and lets it through at once.
    ASSERT_TRUE(hold.leased());
    std::optional<OtherWriter> writer(OtherWriter::appendOnce(seen("quiet"), " and more"));
    EXPECT_TRUE(hold.broken());
    EXPECT_EQ(hold.look(seen("quiet")), FileCheck::Look::Changed);
    writer->close();
    EXPECT_LT(writer->openMs(), 5000);
    writer.reset();
    hold.release();
    EXPECT_EQ(tree::readAll(far("quiet")), "done and more");
}

// The answer for a device is the system's once it is in use no more: the
// device number of a memory file system, let go, goes to the next mount.
TEST_F(SourceHoldTest, ADeviceNumberPassedOnToAFuseViewIsAskedAbout) {
    ASSERT_EQ(::mkdir(at("spot").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(at("far").constData(), 0755), 0);
    if (::mount("tmpfs", at("spot").constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs may be mounted here (errno " << errno << ")";
    const auto detach = qScopeGuard([&] { ::umount2(at("spot").constData(), MNT_DETACH); });
    tree::writeFile(at("spot/file"), "local");
    dev_t memory = 0;
    {
        SourceHold hold = SourceHold::take(at("spot/file"));
        ASSERT_EQ(hold.taken(), SourceHold::Taken::Held) << "a lease on a file just written";
        ASSERT_TRUE(hold.leased());
        memory = hold.status().st_dev;
    }
    ASSERT_EQ(::umount(at("spot").constData()), 0) << "errno " << errno;

    FuseView view(at("far"), at("spot"));
    if (!view.missing().empty())
        GTEST_SKIP() << view.missing();
    OtherWriter writer(at("far/file"));
    writer.write("far");
    struct stat st {};
    ASSERT_EQ(::stat(at("spot/file").constData(), &st), 0);
    if (st.st_dev != memory)
        GTEST_SKIP() << "the view was given another device number than the tmpfs";
    EXPECT_EQ(SourceHold::take(at("spot/file")).taken(), SourceHold::Taken::InUse);
}

TEST_F(SourceHoldTest, AFileLetGoIsTakenAgainOnlyAsItWasHeld) {
    struct Case {
        const char* name;
        std::function<void(const QByteArray& path)> meanwhile;
        SourceHold::Taken again;
    };
    const Case cases[] = {
        {"left alone", [](const QByteArray&) {}, SourceHold::Taken::Held},
        {"written", [](const QByteArray& path) { OtherWriter::appendOnce(path, "+").close(); },
         SourceHold::Taken::InUse},
        {"saved anew", [](const QByteArray& path) { OtherWriter::saveAnew(path, "abc"); },
         SourceHold::Taken::InUse},
        {"removed", [](const QByteArray& path) { ::unlink(path.constData()); },
         SourceHold::Taken::Gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree::writeFile(at(c.name), "abc");
        SourceHold hold = SourceHold::take(at(c.name));
        ASSERT_EQ(hold.taken(), SourceHold::Taken::Held);
        const FileCheck::State held = hold.state();
        EXPECT_TRUE(hold.takeAgain(at(c.name))) << "still held: nothing to take";
        hold.release();
        c.meanwhile(at(c.name));
        EXPECT_EQ(hold.takeAgain(at(c.name)), c.again == SourceHold::Taken::Held);
        EXPECT_EQ(hold.taken(), c.again);
        if (c.again == SourceHold::Taken::Held)
            EXPECT_EQ(hold.state(), held);
        else
            EXPECT_LT(hold.descriptor(), 0) << "nothing stays open";
    }
}
