// Zorv's split dual-user mode decided apart from its output: the screen is
// split at a vertical line M; the left user drives the system pointer, the
// right user the pointer forwarded to the companion. L = M - 3 and R = M + 3
// bound a dead band. Each pointer contact has an owner: 0 none, 1 the left
// pointer, 2 the right pointer.
#ifndef SLATEWICK_SPLITPLAN_H
#define SLATEWICK_SPLITPLAN_H

#include "ScreenGeometry.h"

enum SplitOwner {
    SPLIT_OWNER_NONE = 0,
    SPLIT_OWNER_LEFT = 1,
    SPLIT_OWNER_RIGHT = 2,
};

enum { SPLIT_DEAD_BAND = 3 };

// One step of the plan, in order.
enum SplitStepKind {
    SPLIT_UP_LEFT,    // release the system pointer (OnTouchUp)
    SPLIT_UP_RIGHT,   // release the forwarded pointer (OnTouchUp2)
    SPLIT_DOWN_LEFT,  // the system pointer to `source` (OnTouchDown)
    SPLIT_DOWN_RIGHT, // the forwarded pointer to `source` (OnTouchDown2)
};

enum SplitSource {
    SPLIT_FROM_CONTACT1,
    SPLIT_FROM_CONTACT2,
    SPLIT_FROM_MIDPOINT,
};

struct SplitStep {
    SplitStepKind kind;
    SplitSource source; // for the down steps
};

struct SplitInput {
    bool touching1; // contact 1 touching
    bool touching2;
    bool lifted1;   // contact 1 lifted (status 0)
    bool lifted2;
    int x1;         // screen x of each contact
    int x2;
    int owner1;     // the owners before this report
    int owner2;
    int mid;        // M
};

struct SplitPlan {
    SplitStep steps[4];
    int count = 0;
    bool setOwners = false; // the owners change to the pair below
    int owner1 = 0;
    int owner2 = 0;

    void Add(SplitStepKind kind, SplitSource source = SPLIT_FROM_CONTACT1)
    {
        steps[count].kind = kind;
        steps[count].source = source;
        ++count;
    }
};

// M: the split line given by the companion when it is 1 or more, else half
// the screen width.
int SplitMid(int givenMid, int screenWidth);
// The same for a board mapped onto the rectangle `target`: else the middle
// of that rectangle.
int SplitMid(int givenMid, const ScreenRect& target);

SplitPlan PlanSplit(const SplitInput& in);

// The Ludik family's split mode: no owners; contact 1 and 2 are placed by
// their screen x against M alone (owners in `in` are not read). The dead
// band of LUDIK_SPLIT_DEAD_BAND pixels each side of M only holds back a
// single touching contact. Both pointers' steps, in order; an absent
// contact's x is the screen x of board point (0, 0).
enum { LUDIK_SPLIT_DEAD_BAND = 9 };
SplitPlan PlanLudikSplit(const SplitInput& in);

#endif
