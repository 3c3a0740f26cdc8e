#pragma once

#include <QList>
#include <QtGlobal>

// A table from the hash of a name to where the name stands, in open
// addressing. The names are not kept: the caller confirms a match of the hash
// by reading the name again from where it stands, so that a file that holds a
// name for each of many entries holds each name once. Several names may share
// a hash; each is found by its own confirmation.
class NameSlots {
public:
    struct Slot {
        quint32 hash = 0;
        qint32 first = -1; // -1: empty
        qint32 second = 0;
    };

    // The slot of `hash` for which `match` holds, or nullptr.
    template <typename Match> const Slot* find(quint32 hash, Match match) const {
        if (slots_.isEmpty())
            return nullptr;
        const qsizetype mask = slots_.size() - 1;
        for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.first < 0)
                return nullptr;
            if (slot.hash == hash && match(slot))
                return &slot;
        }
    }

    // Adds where a name of `hash` stands: `first`, not negative, and `second`.
    void insert(quint32 hash, qint32 first, qint32 second);

    void clear();

private:
    void place(const Slot& slot);
    void grow();

    QList<Slot> slots_; // a power of two of them, at most three quarters used, or none
    qsizetype used_ = 0;
};
