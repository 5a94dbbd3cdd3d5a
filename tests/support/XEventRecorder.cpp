/*
 * Records the pointer traffic the X server receives, using XInput2 raw motion and button events
 * selected on the root window of a private connection. Start opens the connection and subscribes.
 * ReadOne waits on the connection's socket and hands each generic event to Decode, which turns it
 * into an XRecordedEvent. CollectUntil and CollectFor gather those events under one deadline.
 * Decode keeps the last x and y between events, because a raw motion may carry only one axis.
 * InjectMotion sends a fake motion over this same connection, so a test can end a collection at a
 * known marker position.
 */
#include "XEventRecorder.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <time.h>

#include <chrono>

XEventRecorder::XEventRecorder() : m_pDisplay(nullptr), m_nOpcode(0), m_nLastX(0), m_nLastY(0) {}

XEventRecorder::~XEventRecorder()
{
    if (m_pDisplay)
        XCloseDisplay(m_pDisplay);
}

bool XEventRecorder::Start()
{
    m_pDisplay = XOpenDisplay(nullptr);
    if (!m_pDisplay)
        return false;
    int event = 0, error = 0;
    // The extension's major opcode is kept so that Decode can reject generic events from other
    // extensions.
    if (!XQueryExtension(m_pDisplay, "XInputExtension", &m_nOpcode, &event, &error))
        return false;
    // XIQueryVersion must precede selecting XI2 events; 2.2 is the version requested.
    int major = 2, minor = 2;
    if (XIQueryVersion(m_pDisplay, &major, &minor) != Success)
        return false;
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(mask, XI_RawMotion);
    XISetMask(mask, XI_RawButtonPress);
    XISetMask(mask, XI_RawButtonRelease);
    XIEventMask em;
    em.deviceid = XIAllMasterDevices;
    em.mask_len = sizeof mask;
    em.mask = mask;
    XISelectEvents(m_pDisplay, DefaultRootWindow(m_pDisplay), &em, 1);
    // XSync makes the selection take effect before Start returns, so motions sent afterwards are
    // seen.
    XSync(m_pDisplay, False);
    return true;
}

bool XEventRecorder::Decode(void* cookiePtr, XRecordedEvent* out)
{
    XGenericEventCookie* cookie = static_cast<XGenericEventCookie*>(cookiePtr);
    if (cookie->type != GenericEvent || cookie->extension != m_nOpcode)
        return false;
    if (!XGetEventData(m_pDisplay, cookie))
        return false;
    const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
    bool known = true;
    if (cookie->evtype == XI_RawMotion) {
        // Values are packed for the axes set in the mask; axis 0 is x, 1 is y.
        int k = 0;
        // values is packed and holds only the axes whose mask bit is set, so k advances only for
        // those. For example, if only bit 1 is set, values[0] is y and x keeps its previous value.
        for (int axis = 0; axis < 2 && axis < raw->valuators.mask_len * 8; ++axis) {
            if (!XIMaskIsSet(raw->valuators.mask, axis))
                continue;
            int v = static_cast<int>(raw->valuators.values[k++]);
            (axis == 0 ? m_nLastX : m_nLastY) = v;
        }
        *out = {XRecordedEvent::MOTION, 0, m_nLastX, m_nLastY, raw->time, 0};
    } else if (cookie->evtype == XI_RawButtonPress) {
        *out = {XRecordedEvent::PRESS, raw->detail, 0, 0, raw->time, 0};
    } else if (cookie->evtype == XI_RawButtonRelease) {
        *out = {XRecordedEvent::RELEASE, raw->detail, 0, 0, raw->time, 0};
    } else {
        known = false;
    }
    // Data fetched by XGetEventData is freed on every path after it, including unknown event
    // types.
    XFreeEventData(m_pDisplay, cookie);
    return known;
}

bool XEventRecorder::ReadOne(int timeoutMs, XRecordedEvent* out)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(m_pDisplay)) {
            timespec now;
            // The clock is sampled just before each event is taken from the local queue, after its
            // batch has already arrived from the server.
            clock_gettime(CLOCK_MONOTONIC, &now);
            XEvent ev;
            XNextEvent(m_pDisplay, &ev);
            if (Decode(&ev.xcookie, out)) {
                out->readNs = now.tv_sec * 1000000000LL + now.tv_nsec;
                return true;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd pfd = {ConnectionNumber(m_pDisplay), POLLIN, 0};
        // This sleeps until the socket is readable or the time left runs out. The loop then drains
        // XPending again.
        poll(&pfd, 1, static_cast<int>(left.count()));
    }
}

std::vector<XRecordedEvent> XEventRecorder::CollectUntil(int markX, int markY, int timeoutMs,
                                                         bool* found)
{
    std::vector<XRecordedEvent> events;
    *found = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    XRecordedEvent ev;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // ReadOne gets only the time remaining, so the whole collection honours a single deadline.
        if (left.count() <= 0 || !ReadOne(static_cast<int>(left.count()), &ev))
            return events;
        // The marker motion ends the collection and is not stored.
        if (ev.type == XRecordedEvent::MOTION && ev.x == markX && ev.y == markY) {
            *found = true;
            return events;
        }
        events.push_back(ev);
    }
}

std::vector<XRecordedEvent> XEventRecorder::CollectFor(int ms)
{
    bool found = false;
    // A position no motion reaches: the screen is far smaller.
    return CollectUntil(-100000, -100000, ms, &found);
}

void XEventRecorder::InjectMotion(int x, int y)
{
    XTestFakeMotionEvent(m_pDisplay, DefaultScreen(m_pDisplay), x, y, 0);
    XFlush(m_pDisplay);
}

std::string XEventRecorder::Format(const std::vector<XRecordedEvent>& events)
{
    std::string text;
    for (const XRecordedEvent& ev : events) {
        if (!text.empty())
            text += ' ';
        if (ev.type == XRecordedEvent::MOTION)
            text += "M" + std::to_string(ev.x) + "," + std::to_string(ev.y);
        else
            text += (ev.type == XRecordedEvent::PRESS ? "P" : "R") + std::to_string(ev.button);
    }
    return text;
}
