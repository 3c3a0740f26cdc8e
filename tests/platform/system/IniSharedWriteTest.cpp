// Two programs writing one INI file at the same moment, each a real process:
// what one wrote since the other read the file is never lost, and the lock
// that keeps them apart is one no mere reader of the file can hold.
#include "IniProfile.h"

#include "IniWriters.h"
#include "LockedFile.h"
#include "QtPrinters.h"
#include "SeamGuard.h"
#include "TextFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace textfiles;

namespace {

// The keys prefix0 .. prefix<count-1> that `section` of the file lacks or
// holds with another value than their number.
QStringList missingKeys(const QString& path, const QString& section, const QString& prefix,
                        int count) {
    QList<IniEntry> keys;
    for (int i = 0; i < count; ++i)
        keys.append({section, prefix + QString::number(i), QString()});
    const QList<std::optional<QString>> values = IniProfile::readStrings(path, keys);
    QStringList missing;
    for (int i = 0; i < count; ++i) {
        if (values[i] != QString::number(i))
            missing.append(keys[i].key);
    }
    return missing;
}

struct SharedCase {
    const char* what;
    bool log; // as the sort logs are written, else as the settings are
    const char* first;
    const char* second;
    int count;
};

TEST(IniSharedWriteTest, TwoProgramsWritingOneFileAtOnceLoseNoKey) {
    const SharedCase cases[] = {
        {"each a new key of an earlier section: every write a rewrite", true, "A", "B", 300},
        {"rewrites beside appends to the last section", true, "A", "Z", 300},
        {"the settings file, flushed", false, "A", "B", 60},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString path = tmp.path() + "/_JOURNAL.LOG";
        ASSERT_TRUE(writeBytes(path, "[A]\r\nx=1\r\n[B]\r\nx=1\r\n[Z]\r\nx=1\r\n"));
        IniWriters others;
        others.addWriter(path, c.first, "one", c.count, c.log);
        others.addWriter(path, c.second, "two", c.count, c.log);
        EXPECT_TRUE(others.awaitWriters());
        EXPECT_EQ(missingKeys(path, c.first, "one", c.count), QStringList());
        EXPECT_EQ(missingKeys(path, c.second, "two", c.count), QStringList());
        EXPECT_EQ(IniProfile::readString(path, "Z", "x", ""), "1");
        EXPECT_EQ(entriesOf(tmp.path()), QStringList{"_JOURNAL.LOG"});
    }
}

TEST(IniSharedWriteTest, TwoProgramsMakingOneNewFileAtOnceLoseNoKey) {
    // No lock can be taken on a file not there yet: the second to make it
    // must find the first one's file, never replace it. A few trials, as
    // the two makings meet only now and then.
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString path = tmp.path() + "/_JOURNAL.LOG";
        IniWriters others;
        others.addWriter(path, "A", "one", 1, true);
        others.addWriter(path, "B", "two", 1, true);
        ASSERT_TRUE(others.awaitWriters());
        ASSERT_EQ(missingKeys(path, "A", "one", 1), QStringList());
        ASSERT_EQ(missingKeys(path, "B", "two", 1), QStringList());
    }
}

class LockHeldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        path = tmp.path() + "/_TRACE.LOG";
        ASSERT_TRUE(writeBytes(path, before));
    }

    bool write(const QString& section, QString* error = nullptr) const {
        return IniProfile::writeString(path, section, "k", "v", error, IniDurability::Written,
                                       LinkRule::NotAtFileNorFolder);
    }

    QTemporaryDir tmp;
    QString path;
    const QByteArray before = "[A]\r\nx=1\r\n[B]\r\nx=1\r\n";
};

TEST_F(LockHeldTest, AWriterHoldingTheLockIsWaitedForOnceAtMostThePatienceThenNoMore) {
    const SeamGuard patience(&LockedFile::setPatience, 400);
    IniWriters others;
    ASSERT_TRUE(others.addHolder(path, false));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(write("A")) << "a rewrite goes on without the lock";
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_LT(clock.elapsed(), 10000);
    clock.restart();
    EXPECT_TRUE(write("C")) << "an append, not held up again";
    EXPECT_TRUE(write("B"));
    EXPECT_LT(clock.elapsed(), 400);
    EXPECT_EQ(readBytes(path), "[A]\r\nx=1\r\nk=v\r\n[B]\r\nx=1\r\nk=v\r\n[C]\r\nk=v\r\n");
}

TEST_F(LockHeldTest, AReadLockOfAnotherUserWhoMayOnlyReadTheFileKeepsNoWriteWaiting) {
    // Readable by anyone: as root, the holder reads it as the user "nobody".
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const SeamGuard patience(&LockedFile::setPatience, 20000);
    IniWriters others;
    ASSERT_TRUE(others.addHolder(path, true));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(write("A"));
    EXPECT_TRUE(write("C"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(readBytes(path), "[A]\r\nx=1\r\nk=v\r\n[B]\r\nx=1\r\n[C]\r\nk=v\r\n");
}

} // namespace
