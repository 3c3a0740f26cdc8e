// A file of the file sort is dated by the bytes its copy reads, taken from its
// hold, on the day its path gives.
#include "CopiedFiles.h"

#include "FileSystem.h"
#include "LocalDay.h"
#include "OtherWriter.h"
#include "QtPrinters.h"
#include "TreeFixture.h"
#include "ZoneVariable.h"
#include "tovu_FILE.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CopiedFiles, AHeldFileIsDatedOnTheDayItsPathGives) {
    // Central European time, summer time from the last Sunday of March.
    const ZoneVariable zone("CET-1CEST,M3.5.0,M10.5.0/3");
    LocalDay::readZone();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray root = FileSystem::encode(folder.path());
    struct Case {
        time_t seconds;
        long nanoseconds;
        QDate day;
    };
    const Case cases[] = {
        {1711839599, 999999999, {2024, 3, 30}}, // the last instant of a winter day
        {1711839600, 0, {2024, 3, 31}},
        {1711922399, 999999999, {2024, 3, 31}}, // of a summer day
        {1711922400, 0, {2024, 4, 1}},
        {1704063599, 500000000, {2023, 12, 31}},
        {1704063600, 0, {2024, 1, 1}},
        {-3601, 999999999, {1969, 12, 31}}, // before the epoch
        {-3600, 0, {1970, 1, 1}},
    };
    CopiedFiles copied(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << '.' << c.nanoseconds);
        const QByteArray path = root + "/file";
        tree::writeFile(path, "bytes");
        tree::setTime(path, c.seconds, c.nanoseconds);
        const CopiedFiles::Held held = copied.hold(FileSystem::decode(path));
        EXPECT_EQ(CopiedFiles::lastWriteDay(held), c.day);
        EXPECT_EQ(GetFileDate(FileSystem::decode(path)), c.day);
    }

    // Not held: nothing, and the sort dates it by its path.
    EXPECT_EQ(CopiedFiles::lastWriteDay(copied.hold(folder.path() + "/missing")), std::nullopt);
    const OtherWriter writer(root + "/written");
    EXPECT_EQ(CopiedFiles::lastWriteDay(copied.hold(folder.path() + "/written")), std::nullopt);
}
