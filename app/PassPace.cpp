/*
 * Limits a pass's looks at its window to every 40 ms, reading the date and zone again.
 */
#include "PassPace.h"

#include "LocalDay.h"

namespace {

constexpr qint64 kIntervalMs = 40;

} // namespace

bool PassPace::due() const {
    return !since_.isValid() || since_.elapsed() >= kIntervalMs;
}

void PassPace::looked() {
    since_.start();
    today_ = QDate::currentDate();
    LocalDay::readZone();
}
