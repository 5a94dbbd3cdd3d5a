/*
 * Follows the monitor the board maps onto over a private X connection. Start opens the display,
 * asks for RandR screen, CRTC and output notifications on the root window, and registers the
 * connection's descriptor with wx's event loops. It then reads, publishes and prints the first
 * geometry. When the descriptor becomes readable, OnReadWaiting drains the events and calls
 * Refresh. Refresh publishes and prints only when the rectangle or the found state changed.
 */
#include "CMonitorWatch.h"

#include "RandrMonitors.h"

#include <wx/evtloop.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>

CMonitorWatch::CMonitorWatch(const std::string& wanted)
    : m_strWanted(wanted), m_pDisplay(nullptr), m_nEventBase(0), m_geometry{0, 0, {0, 0, 0, 0}},
      m_bFound(false)
{
}

CMonitorWatch::~CMonitorWatch()
{
    // The source goes before the display closes, so no loop keeps watching a closed descriptor.
    m_pSource.reset();
    if (m_pDisplay)
        XCloseDisplay(m_pDisplay);
}

std::string CMonitorWatch::Describe(const std::string& wanted, const ScreenGeometry& g, bool found)
{
    char line[256];
    if (found)
        std::snprintf(line, sizeof line, "**ZQLog**Monitor %s: the board maps to %dx%d+%d+%d",
                      wanted.c_str(), g.rcTarget.width, g.rcTarget.height, g.rcTarget.x,
                      g.rcTarget.y);
    else
        std::snprintf(line, sizeof line,
                      "**ZQLog**Monitor %s is not connected: the board maps to the whole screen %dx%d",
                      wanted.c_str(), g.nScreenWidth, g.nScreenHeight);
    return line;
}

bool CMonitorWatch::Start()
{
    m_pDisplay = XOpenDisplay(nullptr);
    if (!m_pDisplay)
        return false;
    int errorBase = 0;
    // Without RandR no watch is registered; the geometry is still read and published once.
    if (XRRQueryExtension(m_pDisplay, &m_nEventBase, &errorBase)) {
        XRRSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        XFlush(m_pDisplay);
        // Watched in every event loop of the main thread.
        m_pSource.reset(wxEventLoopBase::AddSourceForFD(ConnectionNumber(m_pDisplay), this,
                                                        wxEVENT_SOURCE_INPUT));
    }
    // Published even when the monitor is absent; the geometry then covers the whole screen.
    m_geometry = ReadScreenGeometry(m_pDisplay, m_strWanted, &m_bFound);
    PublishScreenGeometry(m_geometry);
    std::printf("%s\n", Describe(m_strWanted, m_geometry, m_bFound).c_str());
    std::fflush(stdout);
    return true;
}

bool CMonitorWatch::Refresh()
{
    if (!m_pDisplay)
        return false;
    bool found = false;
    const ScreenGeometry g = ReadScreenGeometry(m_pDisplay, m_strWanted, &found);
    // An unchanged geometry and found state publish and print nothing, so repeated events produce
    // no repeated lines.
    if (g == m_geometry && found == m_bFound)
        return false;
    m_geometry = g;
    m_bFound = found;
    PublishScreenGeometry(g);
    std::printf("%s\n", Describe(m_strWanted, g, found).c_str());
    std::fflush(stdout);
    return true;
}

bool CMonitorWatch::DrainEvents()
{
    bool randr = false;
    // Every queued event is taken, including ones Xlib already buffered, which would not wake the
    // descriptor again.
    while (XPending(m_pDisplay) > 0) {
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        // Keeps Xlib's idea of the screen size up to date.
        XRRUpdateConfiguration(&event);
        // RRNotify carries the CRTC and output changes; RRScreenChangeNotify carries the screen
        // size.
        if (event.type == m_nEventBase + RRScreenChangeNotify || event.type == m_nEventBase + RRNotify)
            randr = true;
    }
    return randr;
}

// Repeats until a drain finds no RandR event, since Refresh's own requests can queue more.
void CMonitorWatch::OnReadWaiting()
{

    // Reading the monitors can queue further events; they are taken too.
    while (DrainEvents())
        Refresh();
}
