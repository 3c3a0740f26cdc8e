// A file held from before its copy reads it: another program writing it, now
// or later, is seen, and is let through as soon as it asks.
#include "SourceHold.h"

#include "FileSystem.h"
#include "FileTransfer.h"
#include "OtherWriter.h"
#include "SeamGuard.h"
#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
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
