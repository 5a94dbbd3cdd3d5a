/*
 * Shows a notice frame with a caption, kept above other windows and left off the taskbar, holding
 * one line of text at twice the default size in bold. The sizer fits the frame to the text, and
 * the frame is then centred in the given rectangle. A click on the text or around it, any key, or
 * a one-shot timer closes it.
 */
#include "CNoticeFrame.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

const int kMargin = 32;

} // namespace

CNoticeFrame::CNoticeFrame(const wxString& title, const wxString& text, const ScreenRect& area,
                           int seconds)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
      m_timer(this)
{
    wxPanel* panel = new wxPanel(this);
    wxStaticText* label = new wxStaticText(panel, wxID_ANY, text);
    wxFont font = label->GetFont();
    font.SetPointSize(font.GetPointSize() * 2);
    font.MakeBold();
    label->SetFont(font);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxALL | wxALIGN_CENTER, kMargin);
    panel->SetSizer(sizer);
    // Sizes the frame to the label plus the margin on each side. This has to happen before GetSize
    // below, or the centring would use the default size.
    sizer->SetSizeHints(this);

    // A click anywhere on the notice closes it.
    for (wxWindow* w : {static_cast<wxWindow*>(panel), static_cast<wxWindow*>(label)})
        w->Bind(wxEVT_LEFT_DOWN, &CNoticeFrame::OnClick, this);
    // The char hook sees every key, not only Esc, so any key press closes the notice.
    Bind(wxEVT_CHAR_HOOK, &CNoticeFrame::OnKey, this);
    Bind(wxEVT_TIMER, &CNoticeFrame::OnTimer, this);

    // Example: a 1920x1080 area at x=1920, y=0 and a 400x100 frame move the frame to (1920+760,
    // 490). An empty area falls back to centring on the screen.
    const wxSize size = GetSize();
    if (area.width > 0 && area.height > 0)
        Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    else
        Centre();
    // One shot of seconds*1000 ms; 15 seconds gives 15000 ms.
    m_timer.StartOnce(seconds * 1000);
}

void CNoticeFrame::OnClick(wxMouseEvent&)
{
    Close();
}

void CNoticeFrame::OnKey(wxKeyEvent&)
{
    Close();
}

void CNoticeFrame::OnTimer(wxTimerEvent&)
{
    Close();
}
