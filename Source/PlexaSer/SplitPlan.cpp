// The split dual-user decisions of Zorv and of the Ludik family.
#include "SplitPlan.h"

namespace {

void Owners(SplitPlan& p, int o1, int o2)
{
    p.setOwners = true;
    p.owner1 = o1;
    p.owner2 = o2;
}

// One contact alone at screen x `x`; `mine` is its owner, `other` the owner
// of the contact that is not touching.
SplitPlan PlanSingle(int x, int other, int L, int R, SplitSource source, bool first)
{
    SplitPlan p;
    if (x < L) {
        p.Add(SPLIT_UP_RIGHT);
        if (other == SPLIT_OWNER_LEFT)
            p.Add(SPLIT_UP_LEFT);
        p.Add(SPLIT_DOWN_LEFT, source);
        if (first)
            Owners(p, SPLIT_OWNER_LEFT, SPLIT_OWNER_NONE);
        else
            Owners(p, SPLIT_OWNER_NONE, SPLIT_OWNER_LEFT);
    } else if (x > R) {
        p.Add(SPLIT_UP_LEFT);
        if (other == SPLIT_OWNER_RIGHT)
            p.Add(SPLIT_UP_RIGHT);
        p.Add(SPLIT_DOWN_RIGHT, source);
        if (first)
            Owners(p, SPLIT_OWNER_RIGHT, SPLIT_OWNER_NONE);
        else
            Owners(p, SPLIT_OWNER_NONE, SPLIT_OWNER_RIGHT);
    }
    return p;
}

} // namespace

int SplitMid(int givenMid, int screenWidth)
{
    return SplitMid(givenMid, ScreenRect{0, 0, screenWidth, 0});
}

int SplitMid(int givenMid, const ScreenRect& target)
{
    return givenMid >= 1 ? givenMid : target.x + target.width / 2;
}

SplitPlan PlanSplit(const SplitInput& in)
{
    const int M = in.mid;
    const int L = M - SPLIT_DEAD_BAND;
    const int R = M + SPLIT_DEAD_BAND;
    SplitPlan p;
    if (in.touching1 && in.touching2) {
        if (in.x1 > M && in.x2 > M) {
            if (in.owner1 == SPLIT_OWNER_LEFT || in.owner2 == SPLIT_OWNER_LEFT)
                p.Add(SPLIT_UP_LEFT);
            p.Add(SPLIT_DOWN_RIGHT, SPLIT_FROM_MIDPOINT);
            Owners(p, SPLIT_OWNER_RIGHT, SPLIT_OWNER_RIGHT);
        } else if (in.x1 < L && in.x2 < L) {
            if (in.owner1 == SPLIT_OWNER_RIGHT || in.owner2 == SPLIT_OWNER_RIGHT)
                p.Add(SPLIT_UP_RIGHT);
            p.Add(SPLIT_DOWN_LEFT, SPLIT_FROM_MIDPOINT);
            Owners(p, SPLIT_OWNER_LEFT, SPLIT_OWNER_LEFT);
        } else if (in.x1 < L && in.x2 > M) {
            if (in.owner1 == SPLIT_OWNER_RIGHT)
                p.Add(SPLIT_UP_RIGHT);
            if (in.owner2 == SPLIT_OWNER_LEFT)
                p.Add(SPLIT_UP_LEFT);
            p.Add(SPLIT_DOWN_LEFT, SPLIT_FROM_CONTACT1);
            p.Add(SPLIT_DOWN_RIGHT, SPLIT_FROM_CONTACT2);
            Owners(p, SPLIT_OWNER_LEFT, SPLIT_OWNER_RIGHT);
        } else if (in.x1 > M && in.x2 < L) {
            if (in.owner1 == SPLIT_OWNER_LEFT)
                p.Add(SPLIT_UP_LEFT);
            if (in.owner2 == SPLIT_OWNER_RIGHT)
                p.Add(SPLIT_UP_RIGHT);
            p.Add(SPLIT_DOWN_RIGHT, SPLIT_FROM_CONTACT1);
            p.Add(SPLIT_DOWN_LEFT, SPLIT_FROM_CONTACT2);
            Owners(p, SPLIT_OWNER_RIGHT, SPLIT_OWNER_LEFT);
        }
        return p;
    }
    if (in.touching1 && in.lifted2)
        return PlanSingle(in.x1, in.owner2, L, R, SPLIT_FROM_CONTACT1, true);
    if (in.touching2 && in.lifted1)
        return PlanSingle(in.x2, in.owner1, L, R, SPLIT_FROM_CONTACT2, false);
    p.Add(SPLIT_UP_LEFT);
    p.Add(SPLIT_UP_RIGHT);
    Owners(p, SPLIT_OWNER_NONE, SPLIT_OWNER_NONE);
    return p;
}

namespace {

// Pointer 1 from contact `first`, pointer 2 from contact `second`.
void BothDown(SplitPlan& p, SplitSource first, SplitSource second)
{
    p.Add(SPLIT_DOWN_LEFT, first);
    p.Add(SPLIT_DOWN_RIGHT, second);
}

// One contact touching at x: the left user's below `lo`, the right user's
// above `hi`, nobody's between; `otherLifted`: the other contact's status is 0.
void LudikSingle(SplitPlan& p, int x, int lo, int hi, bool otherLifted, SplitSource source)
{
    if (x < lo) {
        p.Add(SPLIT_DOWN_LEFT, source);
        if (otherLifted)
            p.Add(SPLIT_UP_RIGHT);
    } else if (x > hi) {
        if (otherLifted)
            p.Add(SPLIT_UP_LEFT);
        p.Add(SPLIT_DOWN_RIGHT, source);
    }
}

} // namespace

SplitPlan PlanLudikSplit(const SplitInput& in)
{
    const int M = in.mid;
    SplitPlan p;
    if (in.touching1 && in.touching2) {
        if (in.x1 <= M && in.x2 <= M)
            p.Add(SPLIT_UP_LEFT);
        else if (in.x1 <= M)
            BothDown(p, SPLIT_FROM_CONTACT1, SPLIT_FROM_CONTACT2);
        else if (in.x2 > M)
            p.Add(SPLIT_UP_RIGHT);
        else if (in.x2 == M)
            // A second contact right on the line keeps the order of the
            // records, as the board has always been served.
            BothDown(p, SPLIT_FROM_CONTACT1, SPLIT_FROM_CONTACT2);
        else
            BothDown(p, SPLIT_FROM_CONTACT2, SPLIT_FROM_CONTACT1);
        return p;
    }
    if (in.touching1) {
        LudikSingle(p, in.x1, M - LUDIK_SPLIT_DEAD_BAND, M + LUDIK_SPLIT_DEAD_BAND, in.lifted2,
                    SPLIT_FROM_CONTACT1);
        return p;
    }
    if (in.touching2) {
        // Contact 2 alone has no dead band: at M it is the left user's.
        LudikSingle(p, in.x2, M + 1, M, in.lifted1, SPLIT_FROM_CONTACT2);
        return p;
    }
    if (in.x2 <= M) {
        if (in.lifted2)
            p.Add(SPLIT_UP_LEFT);
        if (in.lifted1)
            p.Add(SPLIT_UP_RIGHT);
    } else {
        if (in.lifted1)
            p.Add(SPLIT_UP_LEFT);
        if (in.lifted2)
            p.Add(SPLIT_UP_RIGHT);
    }
    return p;
}
