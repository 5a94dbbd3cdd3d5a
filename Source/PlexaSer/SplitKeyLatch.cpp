// The soft-key latches of the two zones.
#include "SplitKeyLatch.h"

#include "CSidekeyProcess.h"

int KeyZone(int key, bool split)
{
    // With split, key 13 is zone 1 and key 14 zone 2. Without split, every key is zone 1.
    return split && key > SIDEKEY_ZONE1_LAST ? 2 : 1;
}

void CSplitKeyLatch::Touch(CSidekeyProcess& keys, int key, bool split, KeyTouchState state)
{
    int zone = KeyZone(key, split);
    std::atomic<int>& latch = zone == 2 ? m_latch2 : m_latch1;
    if (state == KEY_TOUCH_LIFTED) {
        latch = 0;
    } else if (state == KEY_TOUCH_PRESSED && !latch) {
        keys.PressKey(key, zone);
        latch = 1;
    }
}
