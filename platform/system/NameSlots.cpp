/*
 * Places entries by linear probing; grow rehashes each filled slot into a table twice as large, at
 * least 16 slots.
 */
#include "NameSlots.h"

#include <algorithm>
#include <utility>

void NameSlots::insert(quint32 hash, qint32 first, qint32 second) {
    // An empty table grows to 16 slots; with 16 slots the twelfth entry fits (4 * 12 = 48, not
    // above 48), and the thirteenth doubles the table first.
    if (4 * (used_ + 1) > 3 * slots_.size())
        grow();
    place({hash, first, second});
    ++used_;
}

void NameSlots::clear() {
    slots_.clear();
    used_ = 0;
}

void NameSlots::place(const Slot& slot) {
    const qsizetype mask = slots_.size() - 1;
    qsizetype i = slot.hash & mask;
    while (slots_[i].first >= 0)
        i = (i + 1) & mask;
    slots_[i] = slot;
}

void NameSlots::grow() {
    const QList<Slot> old =
        std::exchange(slots_, QList<Slot>(std::max<qsizetype>(16, 2 * slots_.size())));
    for (const Slot& slot : old) {
        if (slot.first >= 0)
            place(slot);
    }
}
