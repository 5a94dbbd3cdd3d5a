// The pen's keys seen by a camera: pressing a pen key makes the pen's light
// blink in one of two rhythms. This recogniser follows the runs of frames
// with and without a pen, keeps the last five runs and tells, frame by
// frame, which records the processing must queue: the frame's detection,
// a key pattern, a release.
#ifndef SLATEWICK_CRHYTHMKEYS_H
#define SLATEWICK_CRHYTHMKEYS_H

class CRhythmKeys {
public:
    // What to queue for a frame, in this order.
    enum {
        PUSH_DETECTION = 1,
        PUSH_FRONT_KEY = 2,
        PUSH_BACK_KEY = 4,
        PUSH_RELEASE = 8,
    };
    static constexpr int kHistory = 5;

    CRhythmKeys();
    void Reset();
    void SetKeyMax(int keyMax) { m_nKeyMax = keyMax; }

    // One frame; returns the PUSH_ flags.
    int Track(bool penFrame);

private:
    struct Run {
        int length;
        int kind; // 1 pen run, 0 gap
    };

    int PenFrame();
    int EmptyFrame();
    void Append(int length, int kind);
    int KeyPattern() const;

    int m_nKeyMax;
    int m_nGap;
    int m_nPressRun;
    Run m_History[kHistory];
    bool m_bLongRun;
    bool m_bActive;
};

#endif
