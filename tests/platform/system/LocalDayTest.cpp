// The day of an instant in the local zone is the one the toolkit's local time
// shows, at the edges of days, of summer time and of the system's calendar.
#include "LocalDay.h"

#include "QtPrinters.h"
#include "ZoneVariable.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Central European time, and Newfoundland's, half an hour off the hour.
constexpr const char* kParis = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kNewfoundland = "NST3:30NDT,M3.2.0,M11.1.0";

} // namespace

TEST(LocalDay, IsTheDayTheToolkitsLocalTimeShows) {
    struct Case {
        const char* zone;
        std::int64_t seconds;
        QDate day;
    };
    const Case cases[] = {
        {kParis, 1711839599, {2024, 3, 30}},  // 23:59:59 in winter time
        {kParis, 1711839600, {2024, 3, 31}},  // midnight, summer time comes at 02:00
        {kParis, 1711846800, {2024, 3, 31}},  // 03:00, summer time
        {kParis, 1711922399, {2024, 3, 31}},  // 23:59:59 in summer time
        {kParis, 1711922400, {2024, 4, 1}},   // its midnight, 22:00 UTC
        {kParis, 1729990799, {2024, 10, 27}}, // 02:59:59, the last second of summer time
        {kParis, 1729990800, {2024, 10, 27}}, // 02:00 again, winter time
        {kParis, 1730069999, {2024, 10, 27}}, // 23:59:59 in winter time
        {kParis, 1730070000, {2024, 10, 28}},
        {kParis, 1704063599, {2023, 12, 31}},
        {kParis, 1704063600, {2024, 1, 1}},
        {kParis, -3601, {1969, 12, 31}}, // before the epoch
        {kParis, -3600, {1970, 1, 1}},
        {kParis, -2208992401, {1899, 12, 31}}, // the last undated second
        {kParis, -2208992400, {1900, 1, 1}},
        {kParis, 2147483648, {2038, 1, 19}},        // beyond 32-bit seconds
        {kParis, 4107538800, {2100, 3, 1}},         // 2100 has no 29 February
        {kNewfoundland, 1730600999, {2024, 11, 2}}, // 23:59:59 in summer time
        {kNewfoundland, 1730601000, {2024, 11, 3}},
        {kNewfoundland, 1730690999, {2024, 11, 3}}, // 23:59:59 in winter time
        {kNewfoundland, 1730691000, {2024, 11, 4}},
        {"UTC0", -1, {1969, 12, 31}},
        {"UTC0", 0, {1970, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << ' ' << c.seconds);
        const ZoneVariable zone(c.zone);
        LocalDay::readZone();
        EXPECT_EQ(LocalDay::of(c.seconds), c.day);
        // The toolkit's day of the last millisecond of that second.
        EXPECT_EQ(LocalDay::of(c.seconds),
                  QDateTime::fromMSecsSinceEpoch(c.seconds * 1000 + 999, Qt::LocalTime).date());
    }
}

TEST(LocalDay, FollowsTheZoneOnlyOnceItIsReadAgain) {
    const ZoneVariable paris(kParis);
    LocalDay::readZone();
    EXPECT_EQ(LocalDay::of(1704063600), QDate(2024, 1, 1));
    qputenv("TZ", "UTC0");
    EXPECT_EQ(LocalDay::of(1704063600), QDate(2024, 1, 1)) << "the zone read before";
    LocalDay::readZone();
    EXPECT_EQ(LocalDay::of(1704063600), QDate(2023, 12, 31));
}
