// The course of one calibration run, apart from the window that shows it:
// which marks there are and where, which one is to be touched, and what the
// run tells the user.
#ifndef SLATEWICK_CORIENTRUN_H
#define SLATEWICK_CORIENTRUN_H

#include "MarkLayout.h"
#include "ScreenGeometry.h"

#include <string>

class COrientRun {
public:
    // A screen calibration of `marks` marks, or (sideKeys) the four ends of
    // the two side-key strips, shown in `target` (screen pixels).
    COrientRun(bool sideKeys, int marks, const ScreenRect& target);

    int MarkCount() const { return m_nMarks; }
    // Index of the mark to touch; MarkCount() once all are done.
    int Current() const { return m_nCurrent; }
    bool IsDone() const { return m_nCurrent >= m_nMarks; }
    bool IsSideKeys() const { return m_bSideKeys; }
    // The driver captured the current mark; true when that was the last.
    bool Advance();

    // Mark k in screen pixels (the driver's screen targets for a screen
    // calibration).
    ScreenPoint MarkAt(int k) const;
    // Mark k relative to the target rectangle (where a window covering it
    // draws it).
    ScreenPoint MarkInTarget(int k) const;

    // "3 of 9": the mark to touch, counted from 1.
    std::string ProgressText() const;
    // What to do now.
    std::string InstructionText() const;
    // The advise item that starts the run: the number of marks.
    std::string AdviseItem() const;
    // The driver's topic of the run.
    const char* Topic() const { return m_bSideKeys ? "SideKey" : "Orient"; }

private:
    bool m_bSideKeys;
    int m_nMarks;
    int m_nCurrent;
    ScreenRect m_rcTarget;
};

#endif
