/*
 * Checks DateTimeValue's mapping between local date-times and a double that counts days, with the
 * fraction giving the time of day. Day zero is the first case's midnight. Each case is converted
 * in both directions, and a second test shows that milliseconds survive the round trip.
 */
#include "DateTimeValue.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a QDateTime as ISO text with milliseconds when an assertion fails. It sits in
// Qt's namespace so that argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDateTime& dateTime, std::ostream* os) {
    *os << dateTime.toString(Qt::ISODateWithMs).toStdString();
}
QT_END_NAMESPACE

TEST(DateTimeValue, CountsDaysFromTheLastDaysOf1899) {
    struct Case {
        QDate date;
        QTime time;
        double value;
    };
    // Worked example: 18:00 is 0.75 of a day, giving 41406.75. Before day zero the time counts
    // away from zero, so 06:00 on the previous day is -1.25, not -0.75. Likewise noon gives
    // -36522.5.
    const Case cases[] = {
        {{1899, 12, 30}, {0, 0}, 0.0},      {{1900, 1, 1}, {0, 0}, 2.0},
        {{2013, 5, 12}, {18, 0}, 41406.75}, {{2013, 7, 1}, {0, 30}, 41456.0 + 30.0 / 1440},
        {{1899, 12, 29}, {6, 0}, -1.25},    {{1800, 1, 1}, {12, 0}, -36522.5},
    };
    for (const Case& c : cases) {
        const QDateTime dateTime(c.date, c.time, Qt::LocalTime);
        EXPECT_DOUBLE_EQ(DateTimeValue::fromDateTime(dateTime), c.value)
            << dateTime.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(DateTimeValue::toDateTime(c.value), dateTime) << c.value;
    }
}

TEST(DateTimeValue, KeepsMilliseconds) {
    for (const QDateTime& dateTime : {QDateTime({2021, 12, 31}, {23, 59, 59, 999}, Qt::LocalTime),
                                      QDateTime({2013, 5, 12}, {12, 34, 56, 789}, Qt::LocalTime),
                                      QDateTime({1899, 12, 29}, {0, 0, 0, 1}, Qt::LocalTime)}) {
        // The last value lies before day zero, where the time fraction is counted negatively, so a
        // single millisecond must survive there as well.
        EXPECT_EQ(DateTimeValue::toDateTime(DateTimeValue::fromDateTime(dateTime)), dateTime)
            << dateTime.toString(Qt::ISODateWithMs).toStdString();
    }
}
