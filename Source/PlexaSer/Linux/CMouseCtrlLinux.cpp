/*
 * Injects synthetic pointer motion and button events into the X server through XTest. The
 * constructor opens the connection and the destructor closes it. Each primitive takes
 * m_displayMutex and returns 0 without acting when no connection is open; otherwise it sends one
 * event with no delay and returns XFlush's result. Left maps to X button 1 and right to button 3.
 * LeftPress presses button 1 just as LeftDown does, with no release, and MoveTo places the pointer
 * at absolute coordinates on the display's default screen.
 */
#include "CMouseCtrlLinux.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

// Returns a new X11 injector for the work type; its constructor already tries to open the display.
CMouseCtrlBase* CreateMouseCtrl(const wxString& workType)
{
    return new CMouseCtrlLinux(workType);
}

CMouseCtrlLinux::CMouseCtrlLinux(const wxString& workType)
    : CMouseCtrlBase(workType), m_pDisplay(nullptr)
{
    OpenDisplay();
}

CMouseCtrlLinux::~CMouseCtrlLinux()
{
    CloseDisplay();
}

bool CMouseCtrlLinux::OpenDisplay()
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    // A second open keeps the existing connection untouched.
    if (m_pDisplay)
        return false;
    m_pDisplay = XOpenDisplay(nullptr);
    if (m_pDisplay)
        return true;
    std::printf(".....Tavlo Server must be run under in X Window!\n");
    std::fflush(stdout);
    return false;
}

bool CMouseCtrlLinux::CloseDisplay()
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    std::printf("In CloseDisplay()\n");
    std::fflush(stdout);
    if (!m_pDisplay)
        return false;
    XCloseDisplay(m_pDisplay);
    m_pDisplay = nullptr;
    std::printf("[Server]........display closed!\n");
    std::fflush(stdout);
    return true;
}

bool CMouseCtrlLinux::HasDisplay()
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    return m_pDisplay != nullptr;
}

int CMouseCtrlLinux::Button(unsigned int button, bool press)
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    if (!m_pDisplay)
        return 0;
    XTestFakeButtonEvent(m_pDisplay, button, press ? True : False, 0);
    return XFlush(m_pDisplay);
}

int CMouseCtrlLinux::LeftDown()
{
    return Button(1, true);
}

int CMouseCtrlLinux::RightDown()
{
    return Button(3, true);
}

int CMouseCtrlLinux::LeftUp()
{
    return Button(1, false);
}

int CMouseCtrlLinux::RightUp()
{
    return Button(3, false);
}

int CMouseCtrlLinux::LeftPress()
{
    return Button(1, true);
}

int CMouseCtrlLinux::MoveTo(int x, int y)
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    if (!m_pDisplay)
        return 0;
    XTestFakeMotionEvent(m_pDisplay, DefaultScreen(m_pDisplay), x, y, 0);
    return XFlush(m_pDisplay);
}
