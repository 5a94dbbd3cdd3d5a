/*
 * Opens an X connection of its own and selects XInput2 raw button press and release events from
 * all master devices on the root window. Poll drains the queue and turns each such event into a
 * string such as "3+". Ok stays false when the display, the extension or XInput 2.2 is
 * unavailable, and Poll then does nothing.
 */
#include "XButtonRecorder.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace sidekeytest {

XButtonRecorder::XButtonRecorder() : m_pDisplay(XOpenDisplay(nullptr)), m_nOpcode(0), m_bOk(false)
{
    if (!m_pDisplay)
        return;
    int event = 0, error = 0;
    // m_nOpcode receives the extension's major opcode, which Poll compares with each generic
    // event's extension field.
    if (!XQueryExtension(m_pDisplay, "XInputExtension", &m_nOpcode, &event, &error))
        return;
    int major = 2, minor = 2;
    if (XIQueryVersion(m_pDisplay, &major, &minor) != Success)
        return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(m_pDisplay, DefaultRootWindow(m_pDisplay), &mask, 1);
    // The round trip makes the server apply the selection before the constructor returns.
    XSync(m_pDisplay, False);
    m_bOk = true;
}

XButtonRecorder::~XButtonRecorder()
{
    if (m_pDisplay)
        XCloseDisplay(m_pDisplay);
}

void XButtonRecorder::Poll()
{
    if (!m_bOk)
        return;
    // XSync is a round trip, so events the server generated before it are already queued when
    // XPending checks.
    XSync(m_pDisplay, False);
    while (XPending(m_pDisplay)) {
        XEvent ev;
        XNextEvent(m_pDisplay, &ev);
        XGenericEventCookie* cookie = &ev.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_nOpcode ||
            !XGetEventData(m_pDisplay, cookie))
            continue;
        if (cookie->evtype == XI_RawButtonPress || cookie->evtype == XI_RawButtonRelease) {
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            m_events.push_back(std::to_string(raw->detail) +
                               (cookie->evtype == XI_RawButtonPress ? "+" : "-"));
        }
        XFreeEventData(m_pDisplay, cookie);
    }
}

} // namespace sidekeytest
