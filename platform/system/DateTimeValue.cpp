/*
 * Converts between QDateTime and the day number by counting whole days from the epoch date and
 * turning the time of day into a fraction of a day.
 */
#include "DateTimeValue.h"

#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 24 * 60 * 60 * 1000;

QDate epoch() {
    return QDate(1899, 12, 30);
}

} // namespace

double DateTimeValue::fromDateTime(const QDateTime& dateTime) {
    const qint64 days = epoch().daysTo(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before the epoch the fraction is subtracted. 29 December 1899 06:00 has days -1 and fraction
    // 0.25, giving -1.25.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime DateTimeValue::toDateTime(double value) {
    const double whole = std::trunc(value);
    qint64 days = qint64(whole);
    qint64 ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    // Rounding can reach a full day: 0.9999999999 rounds to 86400000 ms, which carries into day 1
    // at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += value < 0 ? -1 : 1;
    }
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)),
                     Qt::LocalTime);
}
