#pragma once

#include <QDate>
#include <QElapsedTimer>

// When a sort shows where it stands: about as often as a screen shows a
// change, and as often as a stop is looked for. Moving the list's row and
// pumping the events for every item would cost more than the item itself.
// The day the log entries carry and the zone the items are dated in (see
// LocalDay) are read again at each look at the window rather than for each
// item.
class PassPace {
public:
    // True when the window was not looked at yet, or not for a while.
    bool due() const;
    // The window is looked at now.
    void looked();
    // Today, as read at the last look.
    const QDate& today() const { return today_; }

private:
    QElapsedTimer since_;
    QDate today_;
};
