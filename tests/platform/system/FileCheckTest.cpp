/*
 * Tests FileCheck, which records a file's State so that later states can show whether a file, or
 * the entry under a name, is still the one seen before. stateOf works on a path or an open
 * descriptor and gives nothing for a missing file, while entryStateOf describes the entry at a
 * name. removeIfUnchanged deletes only while the entry matches a saved state. copyOf decides
 * whether a path holds a separate copy of an open original. The tree helpers set mode and
 * modification time, so size and time can be held equal while the content changes.
 */
#include "FileCheck.h"

#include "FileSystem.h"
#include "TreeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const char* name) const { return tmp.path() + "/" + name; }
    QByteArray bytes(const char* name) const { return FileSystem::encode(path(name)); }

    QTemporaryDir tmp;
};

TEST_F(FileCheckTest, AStateChangesWithEveryWriteEvenWhenTheTimeIsPutBack) {
    tree::writeFile(bytes("f"), "abc", 0644, 1700000000);
    const std::optional<FileCheck::State> before = FileCheck::stateOf(path("f"));
    ASSERT_TRUE(before);
    EXPECT_EQ(tree::readAll(bytes("f")), "abc");
    EXPECT_EQ(FileCheck::stateOf(path("f")), before) << "a read changes nothing";

    // Same size, and the last-write time set back as it was.
    const int fd = ::open(bytes("f").constData(), O_WRONLY);
    // One byte is overwritten in place and the time is put back. Size and modifiedSeconds then
    // match, yet the states differ, so State holds more than those two fields.
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
    tree::setTime(bytes("f"), 1700000000);
    const std::optional<FileCheck::State> after = FileCheck::stateOf(path("f"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->modifiedSeconds, before->modifiedSeconds);
    EXPECT_NE(after, before);
    EXPECT_FALSE(FileCheck::stateOf(path("missing")));
}

TEST_F(FileCheckTest, RemovesAnEntryOnlyWhileItIsUnchanged) {
    tree::writeFile(bytes("kept"), "abc");
    const FileCheck::State kept = *FileCheck::entryStateOf(path("kept"));
    // The file grows by one byte after its state was taken, so the removal is refused and the new
    // content stays.
    tree::writeFile(bytes("kept"), "abcd");
    EXPECT_FALSE(FileCheck::removeIfUnchanged(path("kept"), kept));
    EXPECT_EQ(tree::readAll(bytes("kept")), "abcd");

    // Another file put under the name since.
    tree::writeFile(bytes("other"), "abc");
    const FileCheck::State first = *FileCheck::entryStateOf(path("other"));
    ASSERT_EQ(::unlink(bytes("other").constData()), 0);
    tree::writeFile(bytes("new"), "abc");
    // A different file now sits under the old name with the same bytes. It is not the entry that
    // was recorded, so the removal is refused.
    ASSERT_EQ(::rename(bytes("new").constData(), bytes("other").constData()), 0);
    EXPECT_FALSE(FileCheck::removeIfUnchanged(path("other"), first));
    EXPECT_TRUE(tree::exists(bytes("other")));

    tree::writeFile(bytes("gone"), "abc");
    EXPECT_TRUE(FileCheck::removeIfUnchanged(path("gone"), *FileCheck::entryStateOf(path("gone"))));
    EXPECT_FALSE(tree::exists(bytes("gone")));
}

TEST_F(FileCheckTest, ACopyIsAnotherFileWithTheSameBytesAndTime) {
    const time_t noon = 1700000000;
    tree::writeFile(bytes("original"), "bytes", 0644, noon);
    const int original = ::open(bytes("original").constData(), O_RDONLY);
    ASSERT_GE(original, 0);
    // The state is read from the open descriptor. Each case below builds a candidate at its own
    // path and asks copyOf about it.
    const FileCheck::State originalState = *FileCheck::stateOf(original);
    struct Case {
        const char* name;
        std::function<void(const QByteArray& copy)> make;
        bool copy;
    };
    // Only the first case counts as a copy: the mode may differ, but bytes, size and time must
    // match and the file must be a different one. A hard link is the same file, a symbolic link is
    // refused even when its target matches, and a folder or an absent path is refused.
    const Case cases[] = {
        {"same bytes and time",
         [&](const QByteArray& p) { tree::writeFile(p, "bytes", 0600, noon); }, true},
        {"another time", [&](const QByteArray& p) { tree::writeFile(p, "bytes", 0644, noon + 1); },
         false},
        {"other bytes", [&](const QByteArray& p) { tree::writeFile(p, "bytex", 0644, noon); },
         false},
        {"more bytes", [&](const QByteArray& p) { tree::writeFile(p, "bytes!", 0644, noon); },
         false},
        {"a hard link",
         [&](const QByteArray& p) {
             ASSERT_EQ(::link(bytes("original").constData(), p.constData()), 0);
         },
         false},
        {"a link to a copy",
         [&](const QByteArray& p) {
             tree::writeFile(p + "-target", "bytes", 0644, noon);
             ASSERT_EQ(::symlink((p + "-target").constData(), p.constData()), 0);
         },
         false},
        {"a folder", [&](const QByteArray& p) { tree::makeDir(p); }, false},
        {"nothing", [](const QByteArray&) {}, false},
    };
    for (const Case& c : cases) {
        const QString copy = tmp.path() + "/" + c.name;
        c.make(FileSystem::encode(copy));
        const std::optional<FileCheck::State> state =
            FileCheck::copyOf(copy, original, originalState);
        EXPECT_EQ(bool(state), c.copy) << c.name;
        if (state) {
            // For an accepted copy, the returned state equals the entry state at its path.
            EXPECT_EQ(state, FileCheck::entryStateOf(copy)) << c.name;
        }
    }
    EXPECT_FALSE(FileCheck::copyOf(path("original"), original, originalState)) << "itself";

    // The original changed since it was looked at: no copy of what was held.
    tree::writeFile(bytes("copy"), "bytes", 0644, noon);
    // The original is changed in place and its time restored. It no longer matches the held state,
    // so even a copy identical to the old bytes is refused.
    const int fd = ::open(bytes("original").constData(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "b", 1, 0), 1);
    ::close(fd);
    tree::setTime(bytes("original"), noon);
    EXPECT_FALSE(FileCheck::copyOf(path("copy"), original, originalState));
    ::close(original);
}

} // namespace
