// The Ludax board: two pointers that follow the board's contact ids.
#include "CPlexaWorkLudax.h"

CPlexaWorkLudax::CPlexaWorkLudax()
    : CPlexaWorkLudikFamily(MEMBER_LUDAX), m_nPointerId1(0), m_nPointerId2(0)
{
}

CPlexaWorkLudax::~CPlexaWorkLudax() = default;

void CPlexaWorkLudax::Feed(int pointer, const LudikContact& c)
{
    // A touching record with x or y at 0 gives no event at all, neither down nor up, so the
    // pointer stays as it was.
    if (c.status == LUDIK_TOUCHING && c.x != 0) {
        if (c.y == 0)
            return;
        // Pointer 1 writes m_ptBoard, which OnTouchDown converts; pointer 2 writes m_ptBoard2,
        // which OnTouchDown2 forwards.
        BoardPoint& board = pointer == 1 ? m_ptBoard : m_ptBoard2;
        board.x = c.x;
        board.y = c.y;
        if (pointer == 1)
            OnTouchDown();
        else
            OnTouchDown2();
    } else if (c.status == LUDIK_LIFTED) {
        if (pointer == 1)
            OnTouchUp();
        else
            OnTouchUp2();
    }
}

void CPlexaWorkLudax::OnDualFull()
{
    auto lock = TouchLock();
    const LudikContact& a = m_Contact[0];
    const LudikContact& b = m_Contact[1];
    // The plan compares the board's two contact ids with the ids each pointer follows. It says
    // which record feeds which pointer and whether pointer 1 must be released before the ids
    // change.
    const LudaxPairing pair = PlanLudaxPairing(a.id, b.id, m_nPointerId1, m_nPointerId2);
    if (pair.releaseFirst)
        OnTouchUp();
    m_nPointerId1 = pair.p;
    m_nPointerId2 = pair.q;
    // Once both records are lifted, neither pointer follows an id, so the next touches are paired
    // afresh.
    if (a.status == LUDIK_LIFTED && b.status == LUDIK_LIFTED)
        m_nPointerId1 = m_nPointerId2 = 0;
    // Pointer 1 is always fed before pointer 2.
    Feed(1, pair.swapped ? b : a);
    Feed(2, pair.swapped ? a : b);
}
