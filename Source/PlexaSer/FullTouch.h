// Full mode of the Zorv family decided apart from its output: the touching
// contacts of a frame (screen pixels) go through the tracker; one tracked
// contact drives the system pointer, the others are users in slots. Act()
// tells, point by point, what the worker has to do.
#ifndef SLATEWICK_FULLTOUCH_H
#define SLATEWICK_FULLTOUCH_H

#include "CTouchTracker.h"
#include "TouchPoint.h"
#include "UserSlots.h"

#include <vector>

struct FullAction {
    enum Kind {
        SKIP,          // nothing (refused by the tracker, or no slot)
        POINTER_DOWN,  // the pointer contact touches at (x, y)
        POINTER_UP,    // the pointer contact ended at (x, y)
        USER,          // a dual record: user, record state, (x, y)
    };
    Kind kind = SKIP;
    int x = 0;
    int y = 0;
    int user = 0;   // 1 to the slot count
    int record = 0; // UserRecordState
};

// How the pointer contact is chosen when there is none.
enum FullPrimaryRule {
    // Only the first point of the list is a candidate; while a user slot
    // holds it the frame has no pointer contact.
    PRIMARY_FIRST_ONLY,
    // The first point of the list that no user slot holds.
    PRIMARY_FIRST_FREE,
};

class CFullTouch {
public:
    // `users` slots; at most `maxContacts` contacts a frame are taken.
    CFullTouch(int users, int maxContacts, FullPrimaryRule rule = PRIMARY_FIRST_ONLY);

    // One touching contact of the frame; false when the frame is full.
    bool Add(int x, int y);
    int Pending() const { return static_cast<int>(m_vecPoints.size()); }
    // Tracks the frame (the released tracks are appended) and chooses the
    // pointer contact: when there is none, the first point of the list,
    // unless a user slot holds it.
    void Track();
    int Points() const { return static_cast<int>(m_vecPoints.size()); }
    // What point `i` of the tracked frame does; updates the slots and the
    // pointer contact.
    FullAction Act(int i);
    // Empties the point list (kept allocated).
    void Clear() { m_vecPoints.clear(); }

    int MouseId() const { return m_nMouseId; }
    int UserId(int slot) const { return m_slots.Id(slot); }
    int Slots() const { return m_slots.Count(); }
    // The board's user slots change after binding (see CUserSlots::SetCount).
    void SetSlots(int users) { m_slots.SetCount(users); }

private:
    int m_nMaxContacts;
    FullPrimaryRule m_rule;
    int m_nMouseId;
    CUserSlots m_slots;
    std::vector<TouchPoint> m_vecPoints;
    CTouchTracker m_tracker;
};

#endif
