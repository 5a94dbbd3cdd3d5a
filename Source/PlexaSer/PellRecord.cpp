// Decoding of camera pen records and the split-mode plan.
#include "PellRecord.h"

#include <cstring>

namespace {

// A state outside these five makes DecodePellRecord drop the whole record.
bool KnownState(int s)
{
    return s == PELL_NONE || s == PELL_TOUCH || s == PELL_RELEASED || s == PELL_FRONT_KEY ||
           s == PELL_BACK_KEY;
}

// Only touching or released contacts carry a position. Bounds are inclusive, so x = 3200 passes;
// other states pass whatever their coordinates.
bool OnBoard(const PellContact& c)
{
    if (c.state != PELL_TOUCH && c.state != PELL_RELEASED)
        return true;
    return c.x >= 0 && c.x <= PELL_BOARD_WIDTH && c.y >= 0 && c.y <= PELL_BOARD_HEIGHT;
}

// The second slot is filler beyond count 1.
PellSplitPlan Plan(PellStep a)
{
    return PellSplitPlan{1, {a, {PELL_LOCAL_UP, -1}}};
}

PellSplitPlan Plan(PellStep a, PellStep b)
{
    return PellSplitPlan{2, {a, b}};
}

// A plan of count 0: the pointers keep their state.
const PellSplitPlan kNothing = {0, {{PELL_LOCAL_UP, -1}, {PELL_LOCAL_UP, -1}}};

PellStep Local(int c) { return {PELL_LOCAL_DOWN, c}; }
PellStep Remote(int c) { return {PELL_REMOTE_DOWN, c}; }
const PellStep kLocalUp = {PELL_LOCAL_UP, -1};
const PellStep kRemoteUp = {PELL_REMOTE_UP, -1};

} // namespace

PellRecordKind DecodePellRecord(const unsigned char* bytes, int len, PellContact out[2])
{
    if (!bytes || len < PELL_RECORD_LEN)
        return PELL_RECORD_DROPPED;
    int v[6];
    // memcpy reads the first 24 bytes as ints in host order without any alignment demand on bytes;
    // later bytes are ignored.
    std::memcpy(v, bytes, sizeof v);
    const PellContact c[2] = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
    if (!KnownState(c[0].state) || !KnownState(c[1].state) || !OnBoard(c[0]) || !OnBoard(c[1]))
        return PELL_RECORD_DROPPED;
    // out is written only after both contacts pass every check.
    out[0] = c[0];
    out[1] = c[1];
    // A record with both keys counts as the front key.
    if (c[0].state == PELL_FRONT_KEY || c[1].state == PELL_FRONT_KEY)
        return PELL_RECORD_FRONT;
    if (c[0].state == PELL_BACK_KEY || c[1].state == PELL_BACK_KEY)
        return PELL_RECORD_BACK;
    return PELL_RECORD_CONTACTS;
}

bool PellCommonPoint(const PellContact c[2], double& x, double& y)
{
    const bool t1 = c[0].state == PELL_TOUCH;
    const bool t2 = c[1].state == PELL_TOUCH;
    if (t1 && t2) {
        // A released contact does not count as touching. Two touches at x 100 and 301 drive x
        // 200.5.
        x = (c[0].x + c[1].x) / 2.0;
        y = (c[0].y + c[1].y) / 2.0;
        return true;
    }
    if (t1 || t2) {
        const PellContact& k = t1 ? c[0] : c[1];
        x = k.x;
        y = k.y;
        return true;
    }
    return false;
}

PellSplitPlan PlanPellSplit(bool touching1, int s1, bool touching2, int s2, int mid)
{
    if (touching1 && !touching2) {
        // With mid 960 the band is 951..969: s1 950 gives local down, s1 955 nothing, s1 970
        // remote down.
        if (s1 < mid - PELL_SPLIT_BAND)
            return Plan(Local(0), kRemoteUp);
        if (s1 > mid + PELL_SPLIT_BAND)
            return Plan(kLocalUp, Remote(0));
        return kNothing;
    }
    if (touching1 && touching2) {
        // Contact 1 on or left of the line with contact 2 right of it splits them. Both on the
        // left only lifts the local pointer, and both right of the line only lifts the remote one.
        if (s1 <= mid)
            return s2 > mid ? Plan(Local(0), Remote(1)) : Plan(kLocalUp);
        // Contact 1 right and contact 2 left: the contacts swap owners.
        if (s2 < mid)
            return Plan(Local(1), Remote(0));
        if (s2 == mid)
            return Plan(Local(0), Remote(1));
        return Plan(kRemoteUp);
    }
    // Contact 1 does not touch: contact 2 alone decides.
    if (s2 < mid - PELL_SPLIT_BAND)
        return Plan(touching2 ? Local(1) : kLocalUp, kRemoteUp);
    // When contact 2 does not touch either, s2's side still picks which pointer gets an up step;
    // inside the band nothing is planned.
    if (s2 > mid + PELL_SPLIT_BAND)
        return Plan(kLocalUp, touching2 ? Remote(1) : kRemoteUp);
    return kNothing;
}
