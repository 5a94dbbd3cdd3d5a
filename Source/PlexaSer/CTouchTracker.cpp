/*
 * Links the contacts of each report to the tracks of the report before and gives every contact a
 * stable identity. Update sends an empty report to ReleaseAll, a first report to StartAll, and any
 * other to Match. Match fills a track-by-contact score matrix from Gate and Score, runs the
 * Kuhn-Munkres solver (Solve, BuildEqual, Augment), copies each continued track's motion into its
 * contact (Continue), and appends the unmatched tracks as released. The identity pool (m_bIdUsed,
 * m_nNextId) and m_vecTracks carry over between calls; the weight, label, match and visited arrays
 * are scratch space refilled on every call.
 */
#include "CTouchTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const double kPi = 3.14159265358979323846;
// Reach of a track on each axis beyond its last step.
const double kGateReach = 50.0;
// Weight of a pairing outside the gate.
const int kDefaultWeight = 1;
// Start of a row's largest-weight search; it lies below every weight, since FillWeights writes
// kDefaultWeight or a score of 0 or more.
const int kLabelFloor = -100000000;
// Start of the least-slack search in Solve; it lies above kMaxScore, the largest weight a pairing
// can have.
const int kSlackCeiling = 100000000;
// Highest score: a sub-unit step would score beyond int, and a hundred
// capped scores still add up within it.
const double kMaxScore = 1e7;

double Distance(const TouchPoint& a, const TouchPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Reserving MAX_POINTS lets the track vectors grow to the update limit without reallocating, and a
// match of -1 means that column has no row.
CTouchTracker::CTouchTracker() : m_nNextId(0)
{
    m_vecTracks.reserve(MAX_POINTS);
    m_vecPrev.reserve(MAX_POINTS);
    std::memset(m_bVisitedRow, 0, sizeof m_bVisitedRow);
    std::memset(m_bVisitedCol, 0, sizeof m_bVisitedCol);
    std::memset(m_bEqual, 0, sizeof m_bEqual);
    std::memset(m_nWeight, 0, sizeof m_nWeight);
    std::memset(m_nLabelRow, 0, sizeof m_nLabelRow);
    std::memset(m_nLabelCol, 0, sizeof m_nLabelCol);
    std::memset(m_bIdUsed, 0, sizeof m_bIdUsed);
    std::fill(m_nMatch, m_nMatch + MAX_POINTS, -1);
}

double CTouchTracker::Direction(const TouchPoint& p, const TouchPoint& q)
{
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // Near-vertical steps would divide by almost zero, so the sign of dy decides: 0 for
    // downward-growing y, pi otherwise, including a zero-length step.
    if (std::fabs(dx) <= 0.001)
        return dy > 0 ? 0.0 : kPi;
    // The angle turns counterclockwise from the +y axis: a step (1,0) gives -pi/2 and wraps to
    // 3pi/2, (-1,0) gives -3pi/2 and wraps to pi/2, and (1,1) gives 7pi/4.
    double a = std::atan(dy / dx) - kPi / 2;
    if (dx < 0)
        a -= kPi;
    if (a < 0)
        a += 2 * kPi;
    return a;
}

bool CTouchTracker::Gate(const TouchPoint& c, const TouchPoint& t)
{
    // The reach follows the track's own last step on each axis: a track that last moved 10 in x
    // accepts a contact up to 60 away in x.
    return std::fabs(c.x - t.x) <= t.dAbsDx + kGateReach &&
           std::fabs(c.y - t.y) <= t.dAbsDy + kGateReach;
}

// 10000 over the step length plus its distance from a step that repeats
// the track's last one.
int CTouchTracker::Score(const TouchPoint& c, const TouchPoint& t)
{
    const double a = Distance(t, c);
    const double theta = Direction(t, c);
    const double s = t.dStep;
    // By the law of cosines, e is the distance from c to the point one step of length dStep along
    // dDir2 from t. Example: s = 10 and c exactly on that point gives a = 10, e = 0 and a score of
    // 1000.
    const double e2 = a * a + s * s - 2 * a * s * std::cos(std::fabs(theta - t.dDir2));
    const double e = std::sqrt(std::max(0.0, e2));
    // A contact that stays put on a track that also stood still would divide by zero; it takes the
    // score of a step of length 1.
    if (a + e < 1e-10)
        return 10000;
    // Capping before the cast keeps the result inside int: a + e of 1e-5 would give 1e9 and is
    // held at 1e7.
    return static_cast<int>(std::min(10000 / (a + e), kMaxScore));
}

bool CTouchTracker::Update(std::vector<TouchPoint>& contacts)
{
    // The scratch matrices hold MAX_POINTS rows and columns, so a larger report is refused before
    // any track or identity changes.
    if (contacts.size() > static_cast<size_t>(MAX_POINTS)) {
        for (TouchPoint& c : contacts)
            c.nId = -1;
        return false;
    }
    if (contacts.empty())
        ReleaseAll(contacts);
    else if (m_vecTracks.empty())
        StartAll(contacts);
    else
        Match(contacts);
    return true;
}

void CTouchTracker::ReleaseAll(std::vector<TouchPoint>& contacts)
{
    // Each track leaves with nState 0 and its identity freed; the emptied list sends the next
    // non-empty report through StartAll.
    for (TouchPoint& t : m_vecTracks) {
        t.nState = 0;
        FreeId(t.nId);
        contacts.push_back(t);
    }
    m_vecTracks.clear();
}

void CTouchTracker::StartAll(std::vector<TouchPoint>& contacts)
{
    // Every contact takes a fresh identity, and the tracks become a copy of these contacts.
    for (TouchPoint& c : contacts)
        c.nId = AllocateId();
    m_vecTracks = contacts;
}

void CTouchTracker::Match(std::vector<TouchPoint>& contacts)
{
    const int nContacts = static_cast<int>(contacts.size());
    const int nTracks = static_cast<int>(m_vecTracks.size());
    FillWeights(contacts);
    // The matrix is squared to the larger count; padding rows and columns keep kDefaultWeight, so
    // a surplus contact pairs with a padding row or an ungated entry.
    Solve(std::max(nContacts, nTracks));

    for (TouchPoint& t : m_vecTracks)
        t.bMatched = 0;
    // Continued contacts first, so that the identities of the tracks that
    // end can be handed out when every other identity is live.
    int nFresh = 0;
    for (int i = 0; i < nContacts; ++i) {
        const int j = m_nMatch[i];
        // A pairing still at kDefaultWeight lay outside the gate or in padding, so the contact
        // starts a new track instead.
        if (j >= 0 && j < nTracks && m_nWeight[j][i] != kDefaultWeight) {
            Continue(contacts[i], m_vecTracks[j]);
        } else {
            contacts[i].nId = -1;
            ++nFresh;
        }
    }
    int nFree = 0;
    for (int id = 0; id < MAX_POINTS; ++id)
        nFree += m_bIdUsed[id] ? 0 : 1;
    // If fresh contacts outnumber the free identities, the ended tracks' identities are freed
    // before allocation. Otherwise they are freed afterwards, so none is reused within the same
    // report. Example: 100 live tracks, one ending and one new contact gives nFresh 1 and nFree 0,
    // so the new contact takes the ended identity.
    const bool bFreeEarly = nFresh > nFree;
    if (bFreeEarly) {
        for (const TouchPoint& t : m_vecTracks)
            if (!t.bMatched && t.nState != 0)
                FreeId(t.nId);
    }
    for (TouchPoint& c : contacts)
        if (c.nId < 0)
            c.nId = AllocateId();

    // The swap keeps the old tracks for the release scan. m_vecTracks is copied from contacts
    // before the released tracks are appended, so released tracks never become tracks.
    m_vecPrev.swap(m_vecTracks);
    m_vecTracks = contacts;
    for (TouchPoint& t : m_vecPrev) {
        if (t.bMatched || t.nState == 0)
            continue;
        t.nState = 0;
        if (!bFreeEarly)
            FreeId(t.nId);
        contacts.push_back(t);
    }
}

void CTouchTracker::FillWeights(const std::vector<TouchPoint>& contacts)
{
    // The full MAX_POINTS square is reset so that padding outside the real tracks and contacts
    // stays at kDefaultWeight; the rows are tracks and the columns are contacts.
    for (int j = 0; j < MAX_POINTS; ++j)
        std::fill(m_nWeight[j], m_nWeight[j] + MAX_POINTS, kDefaultWeight);
    const int nTracks = static_cast<int>(m_vecTracks.size());
    const int nContacts = static_cast<int>(contacts.size());
    for (int j = 0; j < nTracks; ++j)
        for (int i = 0; i < nContacts; ++i)
            if (Gate(contacts[i], m_vecTracks[j]))
                m_nWeight[j][i] = Score(contacts[i], m_vecTracks[j]);
}

// Maximum-weight assignment of rows (tracks) to columns (contacts) on the
// n x n weights (Kuhn-Munkres). m_nMatch[i] receives the row of column i.
void CTouchTracker::Solve(int n)
{
    // Start from a feasible labelling: each row's label is its largest weight and each column's is
    // 0, so label sum >= weight on every edge.
    for (int j = 0; j < n; ++j) {
        int best = kLabelFloor;
        for (int i = 0; i < n; ++i)
            best = std::max(best, m_nWeight[j][i]);
        m_nLabelRow[j] = best;
        m_nLabelCol[j] = 0;
    }
    BuildEqual(n);
    std::fill(m_nMatch, m_nMatch + n, -1);
    int row = 0;
    while (row < n) {
        // The visited arrays are unsigned char, so n bytes clear n entries.
        std::memset(m_bVisitedRow, 0, n);
        std::memset(m_bVisitedCol, 0, n);
        if (Augment(row, n)) {
            ++row;
            continue;
        }
        int slack = kSlackCeiling;
        for (int j = 0; j < n; ++j) {
            if (!m_bVisitedRow[j])
                continue;
            for (int i = 0; i < n; ++i)
                if (!m_bVisitedCol[i])
                    slack = std::min(slack, m_nLabelRow[j] + m_nLabelCol[i] - m_nWeight[j][i]);
        }
        // Lowering visited rows and raising visited columns by the least slack keeps the tree's
        // equal edges and makes at least one new edge equal.
        for (int k = 0; k < n; ++k) {
            if (m_bVisitedRow[k])
                m_nLabelRow[k] -= slack;
            if (m_bVisitedCol[k])
                m_nLabelCol[k] += slack;
        }
        BuildEqual(n);
        // Once the labels change, the matching is discarded and rebuilt from row 0 on the new
        // equality graph.
        std::fill(m_nMatch, m_nMatch + n, -1);
        row = 0;
    }
}

void CTouchTracker::BuildEqual(int n)
{
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            m_bEqual[j][i] = m_nLabelRow[j] + m_nLabelCol[i] == m_nWeight[j][i];
}

// Depth-first search for an augmenting path from `row` in the equality graph.
bool CTouchTracker::Augment(int row, int n)
{
    m_bVisitedRow[row] = 1;
    for (int i = 0; i < n; ++i) {
        if (!m_bEqual[row][i] || m_bVisitedCol[i])
            continue;
        m_bVisitedCol[i] = 1;
        // Column i is taken if it is free or if its current row can move to another equal column;
        // visited columns stop one search from looping.
        if (m_nMatch[i] < 0 || Augment(m_nMatch[i], n)) {
            m_nMatch[i] = row;
            return true;
        }
    }
    return false;
}

void CTouchTracker::Continue(TouchPoint& c, TouchPoint& t) const
{
    c.nId = t.nId;
    c.dStep = Distance(t, c);
    // The per-axis step sizes feed Gate, and dDir2 and dStep feed Score, on the next report.
    c.dAbsDx = std::fabs(c.x - t.x);
    c.dAbsDy = std::fabs(c.y - t.y);
    c.dDir = Direction(t, c);
    c.dDirChange = std::fabs(c.dDir - t.dDir);
    c.dDir2 = c.dDir;
    c.dStepChange = c.dStep - t.dStep;
    c.dPrevX = t.x;
    c.dPrevY = t.y;
    c.bNew = 0;
    t.bMatched = 1;
}

// The next free identity from where the last search ended; -1 when all are
// live (cannot happen while at most MAX_POINTS tracks exist).
int CTouchTracker::AllocateId()
{
    for (int n = 0; n < MAX_POINTS; ++n) {
        // The search starts after the last identity handed out, so a freed identity waits its
        // turn. Example: 0..2 used, next 3, free 1; the next call returns 3.
        const int id = (m_nNextId + n) % MAX_POINTS;
        if (!m_bIdUsed[id]) {
            m_bIdUsed[id] = 1;
            m_nNextId = (id + 1) % MAX_POINTS;
            return id;
        }
    }
    return -1;
}

void CTouchTracker::FreeId(int id)
{
    // Out-of-range identities such as -1 are ignored.
    if (id >= 0 && id < MAX_POINTS)
        m_bIdUsed[id] = 0;
}
