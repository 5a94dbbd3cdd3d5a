// Links each report's contacts to those of the previous report.
//
// Every pairing of a previous contact (a track) with a new contact that lies
// within reach is scored by how well the new position continues the track's
// last step; the assignment with the largest total score (Hungarian method)
// decides which contact continues which track. Continued contacts keep their
// track's identity (0..99), new ones take the next free identity of a
// rotating pool, and tracks without a successor are handed back as released.
#ifndef SLATEWICK_CTOUCHTRACKER_H
#define SLATEWICK_CTOUCHTRACKER_H

#include "TouchPoint.h"

#include <vector>

class CTouchTracker {
public:
    // Contacts per update, tracks and identities are limited to this many.
    static const int MAX_POINTS = 100;

    CTouchTracker();

    // Assigns identities to this report's contacts (nState 1) and appends the
    // tracks that ended, with nState 0. More than MAX_POINTS contacts are
    // refused: false, every contact gets nId -1 and the tracks stay as they were.
    bool Update(std::vector<TouchPoint>& contacts);

    // Direction of the step from p to q, radians in [0, 2 pi).
    static double Direction(const TouchPoint& p, const TouchPoint& q);
    // May contact c continue track t?
    static bool Gate(const TouchPoint& c, const TouchPoint& t);
    // How well contact c continues track t (higher is better).
    static int Score(const TouchPoint& c, const TouchPoint& t);

    const std::vector<TouchPoint>& GetTracks() const { return m_vecTracks; }

private:
    void ReleaseAll(std::vector<TouchPoint>& contacts);
    void StartAll(std::vector<TouchPoint>& contacts);
    void Match(std::vector<TouchPoint>& contacts);
    void FillWeights(const std::vector<TouchPoint>& contacts);
    void Solve(int n);
    void BuildEqual(int n);
    bool Augment(int row, int n);
    void Continue(TouchPoint& c, TouchPoint& t) const;
    int AllocateId();
    void FreeId(int id);

    int m_nNextId;
    std::vector<TouchPoint> m_vecTracks;
    // The tracks of the update before, kept while the new ones are built.
    std::vector<TouchPoint> m_vecPrev;
    unsigned char m_bVisitedRow[MAX_POINTS];
    unsigned char m_bVisitedCol[MAX_POINTS];
    unsigned char m_bEqual[MAX_POINTS][MAX_POINTS];
    int m_nMatch[MAX_POINTS];
    int m_nWeight[MAX_POINTS][MAX_POINTS];
    int m_nLabelRow[MAX_POINTS];
    int m_nLabelCol[MAX_POINTS];
    int m_bIdUsed[MAX_POINTS];
};

#endif
