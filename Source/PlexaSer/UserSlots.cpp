// User slots of full mode.
#include "UserSlots.h"

namespace {

// The count is clamped to 1..MAX_SLOTS, so 0 becomes 1 and 20 becomes 15.
int Bounded(int slots)
{
    return slots < 1 ? 1 : (slots > CUserSlots::MAX_SLOTS ? CUserSlots::MAX_SLOTS : slots);
}

} // namespace

CUserSlots::CUserSlots(int slots) : m_nSlots(Bounded(slots))
{
    // Every entry starts free, not only the first m_nSlots, so slots gained by a later SetCount
    // are already free.
    for (int i = 0; i < MAX_SLOTS; ++i) {
        m_nId[i] = -1;
        m_bDown[i] = false;
    }
}

void CUserSlots::SetCount(int slots)
{
    m_nSlots = Bounded(slots);
    // Entries at or beyond the count are therefore always free.
    for (int i = m_nSlots; i < MAX_SLOTS; ++i) {
        m_nId[i] = -1;
        m_bDown[i] = false;
    }
}

int CUserSlots::Find(int id) const
{
    for (int i = 0; i < m_nSlots; ++i)
        if (m_nId[i] == id)
            return i;
    return -1;
}

int CUserSlots::FindOrFree(int id) const
{
    int slot = Find(id);
    if (slot >= 0)
        return slot;
    // Find(-1) gives the lowest free slot, or -1 when all slots are held.
    return Find(-1);
}

UserRecordState CUserSlots::Touch(int slot, int id)
{
    m_nId[slot] = id;
    // DOWN or MOVE follows the slot's down flag, not the id, so a new id put into a held slot
    // without Release reports MOVE.
    UserRecordState state = m_bDown[slot] ? USER_RECORD_MOVE : USER_RECORD_DOWN;
    m_bDown[slot] = true;
    return state;
}

UserRecordState CUserSlots::Release(int slot)
{
    m_nId[slot] = -1;
    m_bDown[slot] = false;
    return USER_RECORD_UP;
}
