// The two-pen tracker of camera boards: gives each pen spot a stable pen
// number (1 or 2) from frame to frame by predicting where each pen goes,
// and turns the processing's records into the camera device's 24-byte pen
// records (x1, y1, state1, x2, y2, state2; positions in tenths of a pixel).
#ifndef SLATEWICK_CPENTRACKER_H
#define SLATEWICK_CPENTRACKER_H

#include "CamRecords.h"

struct CamPoint {
    int x;
    int y;
};

struct PenTrack {
    CamPoint ptPrev;
    CamPoint ptCur;
    int nCount; // points taken since the pen went down
    int nState; // 0 up, 1 down, 2 released and not yet reported
};

class CPenTracker {
public:
    enum { PEN_UP = 0, PEN_DOWN = 1, PEN_RELEASED = 2 };
    // Pen state codes of the key patterns in a pen record.
    enum { STATE_FRONT_KEY = 8, STATE_BACK_KEY = 9 };
    // A single spot farther than this from a pen's prediction is another pen.
    static constexpr int kSamePenDistance = 500;

    CPenTracker();
    void Reset();

    // Fills out[6] from one record of the processing's queue.
    void Report(const CamDetection& record, int out[6]);
    // Assigns the spots of one frame (null: no spot) to the pens.
    void TrackPens(const CamPoint* a, const CamPoint* b);

    const PenTrack& Pen(int k) const { return m_Pen[k]; }

private:
    void Take(int k, CamPoint p);
    void Start(int k, CamPoint p);
    CamPoint Predicted(int k) const;
    CamPoint Reference(int k) const;
    bool Down(int k) const { return m_Pen[k].nState == PEN_DOWN; }
    void OneSpot(CamPoint a);
    void TwoSpots(CamPoint a, CamPoint b);
    void ReportRelease(int out[6]);
    void ReportDetection(const CamDetection& record, int out[6]);
    void ReportPositions(int out[6]) const;

    PenTrack m_Pen[2];
};

#endif
