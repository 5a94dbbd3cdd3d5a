// One contact of one report, with its movement against the contact it
// continues (see CTouchTracker).
#ifndef SLATEWICK_TOUCHPOINT_H
#define SLATEWICK_TOUCHPOINT_H

struct TouchPoint {
    double x;
    double y;
    double dStep;       // distance from the predecessor
    double dAbsDx;      // |x - predecessor x|
    double dAbsDy;      // |y - predecessor y|
    double dDir;        // direction of movement from the predecessor, radians
    double dDirChange;  // |dDir - predecessor dDir|
    double dDir2;       // the direction used for scoring
    double dStepChange; // dStep - predecessor dStep
    int nId;            // identity 0..99 (-1: refused)
    int nState;         // 1 in contact; 0 released by the tracker
    int nUser1;
    int nUser2;
    int bMatched;       // a new contact continued this track in the last update
    double dPrevX;
    double dPrevY;
    unsigned char bNew; // 1 until the point continues a track
    double dWeight;     // smoothing weight

    TouchPoint(double px = 0.0, double py = 0.0, int state = 0, int user1 = 0, int user2 = 0)
        : x(px), y(py), dStep(0.0), dAbsDx(0.0), dAbsDy(0.0), dDir(0.0), dDirChange(0.0),
          dDir2(0.0), dStepChange(0.0), nId(0), nState(state), nUser1(user1), nUser2(user2),
          bMatched(0), dPrevX(0.0), dPrevY(0.0), bNew(1), dWeight(0.7)
    {
    }

    // The position weighed against the predecessor's (the raw position for a
    // new point).
    double SmoothX() const { return bNew ? x : dWeight * x + (1.0 - dWeight) * dPrevX; }
    double SmoothY() const { return bNew ? y : dWeight * y + (1.0 - dWeight) * dPrevY; }
};

#endif
