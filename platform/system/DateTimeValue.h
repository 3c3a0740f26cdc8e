#pragma once

#include <QDateTime>

// The program's date-time number: days since 30 December 1899 at 00:00 as a
// double, the fraction being the time of day (to the millisecond). Before that
// day the whole part is negative and the fraction still counts forward within
// the day: -1.25 is 29 December 1899 at 06:00.
class DateTimeValue {
public:
    // The number for the date and time that `dateTime` shows in its own zone.
    static double fromDateTime(const QDateTime& dateTime);

    // The local date and time of `value`, rounded to the millisecond.
    static QDateTime toDateTime(double value);
};
