#include "LocalDay.h"

#include <QDateTime>

#include <ctime>

void LocalDay::readZone() {
    ::tzset();
}

QDate LocalDay::of(std::int64_t seconds) {
    const time_t t = time_t(seconds);
    struct tm local {};
    // localtime_r reads no zone of its own once one has been read.
    if (std::int64_t(t) == seconds && ::localtime_r(&t, &local))
        return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Beyond the system's calendar: the toolkit's answer, whatever it is.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).date();
}
