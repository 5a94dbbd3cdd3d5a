// Holding back and replaying the first two reports of a contact.
#include "HeldStart.h"

CHeldStart::Step CHeldStart::Next(int x, int y)
{
    // The count stops at 4: a long stroke does not wrap it around.
    if (m_nCount < 4)
        ++m_nCount;
    switch (m_nCount) {
    case 1:
        m_first[0] = x;
        m_first[1] = y;
        return HELD;
    case 2:
        m_second[0] = x;
        m_second[1] = y;
        return HELD;
    case 3:
        return MEASURE_REPLAY;
    default:
        return PASS;
    }
}
