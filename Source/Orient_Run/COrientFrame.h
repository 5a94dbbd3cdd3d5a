// The calibration window: it covers the target rectangle, draws every mark
// with the one to touch highlighted, the progress ("3 of 9") and what to do,
// and follows the driver's "fin" to the next mark. Esc or the idle time
// gives the run up, leaving the old calibration in place.
#ifndef SLATEWICK_CORIENTFRAME_H
#define SLATEWICK_CORIENTFRAME_H

#include "COrientLink.h"
#include "COrientRun.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>

// How a run ended: the program's exit status.
enum OrientEnd {
    ORIENT_STORED = 0,   // every mark captured, the driver stored the result
    ORIENT_FAILED = 1,   // no driver, no board, or the driver went away
    ORIENT_CANCELLED = 2 // Esc or the idle time: the old calibration stays
};

class COrientFrame : public wxFrame {
public:
    // Shows `run` over `target`; the link is connected and advising.
    // `onEnd` is told how the run ended when the window closes.
    COrientFrame(COrientRun& run, COrientLink& link, const ScreenRect& target, int idleSeconds,
                 std::function<void(OrientEnd)> onEnd);

    // Raises the window and gives it the keyboard (Esc).
    void TakeKeyboard();

private:
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnIdleTimer(wxTimerEvent& event);
    void OnCloseTimer(wxTimerEvent& event);
    void OnFin();
    void OnDriverGone();
    // Ends the run with `end`, showing `message` for a moment first.
    void Finish(OrientEnd end, const wxString& message);

    void DrawMark(wxDC& dc, int k);
    void DrawTexts(wxDC& dc);

    wxWindow* m_pCanvas;
    COrientRun& m_run;
    COrientLink& m_link;
    int m_nIdleSeconds;
    wxTimer m_idleTimer;
    wxTimer m_closeTimer;
    wxString m_strMessage;
    bool m_bEnded;
    OrientEnd m_end;
    std::function<void(OrientEnd)> m_onEnd;
};

#endif
