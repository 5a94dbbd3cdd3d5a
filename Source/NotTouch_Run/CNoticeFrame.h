// A small notice window: a line of text in the middle of a screen
// rectangle, closed by a click, a key, or by itself after a time.
#ifndef SLATEWICK_CNOTICEFRAME_H
#define SLATEWICK_CNOTICEFRAME_H

#include "ScreenGeometry.h"

#include <wx/frame.h>
#include <wx/timer.h>

class CNoticeFrame : public wxFrame {
public:
    // Shown centred in `area` (screen pixels); closes after `seconds`.
    CNoticeFrame(const wxString& title, const wxString& text, const ScreenRect& area, int seconds);

private:
    void OnClick(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxTimer m_timer;
};

#endif
