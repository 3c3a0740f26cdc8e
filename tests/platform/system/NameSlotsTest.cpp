#include "NameSlots.h"

#include <gtest/gtest.h>

namespace {

// Entry i stands at (i, 10 * i); entries of one hash are told apart by where
// they stand, as the names read again from their lines tell them apart.
const NameSlots::Slot* findEntry(const NameSlots& slots, quint32 hash, int i) {
    return slots.find(hash, [i](const NameSlots::Slot& slot) { return slot.first == i; });
}

TEST(NameSlotsTest, NamesOfOneHashAreEachFoundThroughTheTablesGrowth) {
    // One hash lands on the last slot, so that its run wraps to the first;
    // another lands in the middle of that run; the rest are spread.
    const auto hashOf = [](int i) -> quint32 {
        switch (i % 3) {
        case 0:
            return 0xFFFFFFFFu;
        case 1:
            return 3;
        }
        return quint32(i) * 2654435761u;
    };
    NameSlots slots;
    EXPECT_EQ(findEntry(slots, hashOf(0), 0), nullptr) << "an empty table";
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        slots.insert(hashOf(i), i, 10 * i);
        // Every entry so far stays found as the table grows.
        for (int j = 0; j <= i; j += 7) {
            const NameSlots::Slot* slot = findEntry(slots, hashOf(j), j);
            ASSERT_NE(slot, nullptr) << j << " after " << i;
            EXPECT_EQ(slot->second, 10 * j);
        }
    }
    for (int i = 0; i < count; ++i) {
        const NameSlots::Slot* slot = findEntry(slots, hashOf(i), i);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->hash, hashOf(i));
        EXPECT_EQ(slot->second, 10 * i);
    }
    EXPECT_EQ(findEntry(slots, 0xFFFFFFFFu, count), nullptr) << "a name of a known hash";
    EXPECT_EQ(findEntry(slots, 12345, 1), nullptr) << "a hash never seen";

    slots.clear();
    EXPECT_EQ(findEntry(slots, hashOf(0), 0), nullptr);
    slots.insert(hashOf(1), 1, 10);
    EXPECT_NE(findEntry(slots, hashOf(1), 1), nullptr);
}

} // namespace
