// Soft side keys under a touch, fired once per touch. With the screen split
// between two users, keys 0 to 13 (the first user's strip) latch zone 1 and
// keys 14 to 27 zone 2, each zone on its own; otherwise every key latches
// zone 1. The latches are the worker's m_bKeyDown1 and m_bKeyDown2.
#ifndef SLATEWICK_SPLITKEYLATCH_H
#define SLATEWICK_SPLITKEYLATCH_H

#include <atomic>

class CSidekeyProcess;

enum { SIDEKEY_ZONE1_LAST = 13 };

// The zone (1 or 2) of key `key`.
int KeyZone(int key, bool split);

// What the touch over a key does to its zone's latch.
enum KeyTouchState {
    KEY_TOUCH_LIFTED,   // clears the latch
    KEY_TOUCH_PRESSED,  // presses the key unless the latch is set, then sets it
    KEY_TOUCH_OTHER,    // nothing
};

class CSplitKeyLatch {
public:
    CSplitKeyLatch(std::atomic<int>& latch1, std::atomic<int>& latch2)
        : m_latch1(latch1), m_latch2(latch2)
    {
    }

    // Key `key` under a contact in state `state`.
    void Touch(CSidekeyProcess& keys, int key, bool split, KeyTouchState state);
    // Key `key` under a pointer point: pressed once per touch.
    void Press(CSidekeyProcess& keys, int key, bool split) { Touch(keys, key, split, KEY_TOUCH_PRESSED); }

private:
    std::atomic<int>& m_latch1;
    std::atomic<int>& m_latch2;
};

#endif
