#pragma once

#include <QDate>

#include <cstdint>

// The calendar day of an instant in the local time zone, as the toolkit's
// local time shows it (QDateTime with Qt::LocalTime), for a sort that dates
// thousands of files in a row: the toolkit reads the zone again at each
// conversion, which looks at the zone file once per file. Here the zone is
// read when readZone() asks, and every day given until the next read is in
// that zone.
class LocalDay {
public:
    // Reads the local time zone again (the TZ variable, or the system's zone
    // file).
    static void readZone();

    // The local day of the instant `seconds` after 1970-01-01 00:00 UTC (its
    // fraction of a second changes no day).
    static QDate of(std::int64_t seconds);
};
