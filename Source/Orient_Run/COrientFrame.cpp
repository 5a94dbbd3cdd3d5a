/*
 * Runs the calibration window over the target rectangle, painting the marks and texts of the
 * shared COrientRun on a keyboard-taking panel. The link's connection callbacks drive it: each
 * driver "fin" advances the run and restarts the idle timer, and a disconnect ends the run. Esc or
 * the idle timer cancels the link first. Every ending goes through Finish, which sets m_bEnded,
 * shows the message and starts the close timer. When that timer fires, it closes the link, reports
 * the end through onEnd and destroys the frame. m_bEnded makes late fins, idle expiry and Esc take
 * the ended path.
 */
#include "COrientFrame.h"

#include <wx/dcbuffer.h>
#include <wx/panel.h>

#include <cstdio>

namespace {

// Both timers send wxEVT_TIMER to this frame, so their ids pick the handler.
enum { ID_IDLE_TIMER = 1, ID_CLOSE_TIMER = 2 };

// Colours of the window.
const wxColour kBackground(250, 250, 250);
const wxColour kPending(150, 150, 150);
const wxColour kDone(40, 150, 60);
const wxColour kCurrent(220, 30, 30);
const wxColour kText(30, 30, 30);

const int kCrossHalf = 14;       // arm of a mark's cross
const int kCurrentRadius = 22;   // ring around the mark to touch
const int kEndMessageMs = 2500;  // the last message stays this long

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

COrientFrame::COrientFrame(COrientRun& run, COrientLink& link, const ScreenRect& target,
                           int idleSeconds, std::function<void(OrientEnd)> onEnd)
    : wxFrame(nullptr, wxID_ANY, run.IsSideKeys() ? "Slatewick side keys" : "Slatewick calibration",
              wxPoint(target.x, target.y), wxSize(target.width, target.height),
              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
      m_pCanvas(nullptr), m_run(run), m_link(link), m_nIdleSeconds(idleSeconds), m_idleTimer(this, ID_IDLE_TIMER),
      m_closeTimer(this, ID_CLOSE_TIMER), m_bEnded(false), m_end(ORIENT_CANCELLED),
      m_onEnd(std::move(onEnd))
{
    // The marks are drawn on a panel that takes the keyboard (a frame
    // without a child gets no keys under every window manager, or none).
    m_pCanvas = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    // The paint background style lets wxAutoBufferedPaintDC work; OnPaint clears the background
    // itself.
    m_pCanvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pCanvas->Bind(wxEVT_PAINT, &COrientFrame::OnPaint, this);
    Bind(wxEVT_CHAR_HOOK, &COrientFrame::OnKey, this);
    Bind(wxEVT_TIMER, &COrientFrame::OnIdleTimer, this, ID_IDLE_TIMER);
    Bind(wxEVT_TIMER, &COrientFrame::OnCloseTimer, this, ID_CLOSE_TIMER);
    // Without a connection no fin or disconnect arrives, and only Esc or the idle timer can end
    // the run.
    if (COrientConnection* conn = m_link.Connection()) {
        conn->onFin = [this] { OnFin(); };
        conn->onGone = [this] { OnDriverGone(); };
    }
    m_idleTimer.StartOnce(m_nIdleSeconds * 1000);
}

void COrientFrame::TakeKeyboard()
{
    Raise();
    m_pCanvas->SetFocus();
}

void COrientFrame::OnFin()
{
    if (m_bEnded)
        return;
    // Example with 9 marks: the ninth fin moves Current from 8 to 9, prints "mark 9 of 9" and
    // returns true.
    const bool last = m_run.Advance();
    std::printf("Orient_Run: mark %d of %d captured\n", m_run.Current(), m_run.MarkCount());
    std::fflush(stdout);
    if (last) {
        // Once the run is done, InstructionText gives the stored text.
        Finish(ORIENT_STORED, wxString::FromUTF8(m_run.InstructionText().c_str()));
        return;
    }
    // The idle time counts from the last captured mark, not from the start of the run.
    m_idleTimer.StartOnce(m_nIdleSeconds * 1000);
    m_pCanvas->Refresh();
}

void COrientFrame::OnDriverGone()
{
    if (!m_bEnded)
        Finish(ORIENT_FAILED, "The driver ended the calibration; the old calibration stays.");
}

void COrientFrame::OnKey(wxKeyEvent& event)
{
    // Other keys are skipped so they are handled as usual.
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // During the end message, Esc closes the window at once instead of waiting for the close
    // timer.
    if (m_bEnded) {
        Close();
        return;
    }
    // Stopping the advise before Finish tells the driver to keep its old calibration.
    m_link.Cancel();
    Finish(ORIENT_CANCELLED, "Calibration cancelled; the old calibration stays.");
}

void COrientFrame::OnIdleTimer(wxTimerEvent&)
{
    if (m_bEnded)
        return;
    m_link.Cancel();
    Finish(ORIENT_CANCELLED,
           wxString::Format("No touch for %d second%s: calibration cancelled; the old calibration stays.",
                            m_nIdleSeconds, m_nIdleSeconds == 1 ? "" : "s"));
}

void COrientFrame::Finish(OrientEnd end, const wxString& message)
{
    // Set first, so any fin, idle tick or Esc from here on takes the ended path.
    m_bEnded = true;
    m_end = end;
    m_strMessage = message;
    // Stopped so the idle timer cannot cancel a run that has already ended while the message
    // shows.
    m_idleTimer.Stop();
    PrintLine(("Orient_Run: " + message).utf8_str());
    m_pCanvas->Refresh();
    m_closeTimer.StartOnce(kEndMessageMs);
}

void COrientFrame::OnCloseTimer(wxTimerEvent&)
{
    // Closing the link clears its callbacks before the frame goes away.
    m_link.Close();
    if (m_onEnd)
        m_onEnd(m_end);
    Destroy();
}

void COrientFrame::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_pCanvas);
    dc.SetBackground(wxBrush(kBackground));
    dc.Clear();
    // After a cancel or failure only the message shows. After a store, Current equals MarkCount,
    // so every mark draws in the done colour.
    if (!m_bEnded || m_end == ORIENT_STORED)
        for (int k = 0; k < m_run.MarkCount(); ++k)
            DrawMark(dc, k);
    DrawTexts(dc);
}

void COrientFrame::DrawMark(wxDC& dc, int k)
{
    const ScreenPoint p = m_run.MarkInTarget(k);
    const bool current = k == m_run.Current();
    // Marks before Current are done, the current one is red, and later ones are grey.
    const wxColour colour = current ? kCurrent : (k < m_run.Current() ? kDone : kPending);
    dc.SetPen(wxPen(colour, current ? 3 : 2));
    // DrawLine leaves out its end point, so the +1 makes both arms of the cross kCrossHalf long.
    dc.DrawLine(p.x - kCrossHalf, p.y, p.x + kCrossHalf + 1, p.y);
    dc.DrawLine(p.x, p.y - kCrossHalf, p.x, p.y + kCrossHalf + 1);
    if (current) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(p.x, p.y, kCurrentRadius);
        dc.SetBrush(wxBrush(colour));
        dc.DrawCircle(p.x, p.y, 4);
    }
}

// The texts sit between the first and the second row of marks (the second
// row is at 27 % or lower), so they never cover a mark.
void COrientFrame::DrawTexts(wxDC& dc)
{
    const wxSize size = m_pCanvas->GetClientSize();
    // For a height of 1080, middle is 172. The title's bottom sits 4 px above middle and the help
    // text starts 4 px below it.
    const int middle = size.y * 16 / 100;
    wxFont big = GetFont();
    big.SetPointSize(28);
    big.MakeBold();
    wxFont normal = GetFont();
    normal.SetPointSize(14);
    dc.SetTextForeground(kText);

    const wxString title = m_bEnded ? m_strMessage : wxString::FromUTF8(m_run.ProgressText().c_str());
    dc.SetFont(big);
    wxSize t = dc.GetTextExtent(title);
    dc.DrawText(title, (size.x - t.x) / 2, middle - t.y - 4);
    // An ended run shows only its message.
    if (m_bEnded)
        return;
    const wxString help = wxString::FromUTF8(m_run.InstructionText().c_str());
    dc.SetFont(normal);
    t = dc.GetTextExtent(help);
    dc.DrawText(help, (size.x - t.x) / 2, middle + 4);
}
