// Full-mode decisions of the Zorv family.
#include "FullTouch.h"

CFullTouch::CFullTouch(int users, int maxContacts, FullPrimaryRule rule)
    : m_nMaxContacts(maxContacts), m_rule(rule), m_nMouseId(-1), m_slots(users)
{
    // The frame's contacts plus as many released tracks: the list never
    // grows on the report path.
    m_vecPoints.reserve(2 * CTouchTracker::MAX_POINTS);
}

bool CFullTouch::Add(int x, int y)
{
    if (Pending() >= m_nMaxContacts)
        return false;
    m_vecPoints.push_back(TouchPoint(x, y, 1, 0, 0));
    return true;
}

void CFullTouch::Track()
{
    m_tracker.Update(m_vecPoints);
    if (m_nMouseId != -1)
        return;
    for (const TouchPoint& pt : m_vecPoints) {
        if (pt.nId >= 0 && !m_slots.Holds(pt.nId)) {
            m_nMouseId = pt.nId;
            return;
        }
        if (m_rule == PRIMARY_FIRST_ONLY)
            return;
    }
}

FullAction CFullTouch::Act(int i)
{
    FullAction a;
    const TouchPoint& pt = m_vecPoints[i];
    if (pt.nId < 0)
        return a;
    a.x = static_cast<int>(pt.SmoothX());
    a.y = static_cast<int>(pt.SmoothY());
    if (pt.nId == m_nMouseId) {
        if (pt.nState == 1) {
            a.kind = FullAction::POINTER_DOWN;
        } else if (pt.nState == 0) {
            a.kind = FullAction::POINTER_UP;
            m_nMouseId = -1;
        }
        return a;
    }
    bool down = pt.nState == 1;
    // A released contact that never held a slot has nothing to end.
    int slot = down ? m_slots.FindOrFree(pt.nId) : m_slots.Find(pt.nId);
    if (slot < 0)
        return a;
    a.kind = FullAction::USER;
    a.user = slot + 1;
    a.record = down ? m_slots.Touch(slot, pt.nId) : m_slots.Release(slot);
    return a;
}
