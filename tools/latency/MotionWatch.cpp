#include "MotionWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <time.h>

long long MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

MotionWatch::~MotionWatch()
{
    Stop();
    if (m_pDisplay)
        XCloseDisplay(m_pDisplay);
}

bool MotionWatch::Start()
{
    m_pDisplay = XOpenDisplay(nullptr);
    if (!m_pDisplay)
        return false;
    int event = 0, error = 0;
    if (!XQueryExtension(m_pDisplay, "XInputExtension", &m_nOpcode, &event, &error))
        return false;
    int major = 2, minor = 2;
    if (XIQueryVersion(m_pDisplay, &major, &minor) != Success)
        return false;
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(mask, XI_RawMotion);
    XIEventMask em;
    em.deviceid = XIAllMasterDevices;
    em.mask_len = sizeof mask;
    em.mask = mask;
    XISelectEvents(m_pDisplay, DefaultRootWindow(m_pDisplay), &em, 1);
    XSync(m_pDisplay, False);
    m_seen.reserve(1 << 16);
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void MotionWatch::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<SeenMotion> MotionWatch::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SeenMotion> out;
    out.swap(m_seen);
    m_seen.reserve(1 << 16);
    return out;
}

void MotionWatch::Loop()
{
    pollfd pfd = {ConnectionNumber(m_pDisplay), POLLIN, 0};
    while (!m_bStop) {
        Drain();
        poll(&pfd, 1, 50);
    }
}

// Reads every event queued on the connection; each motion's time is the
// moment its batch was read from the socket.
void MotionWatch::Drain()
{
    while (XPending(m_pDisplay)) {
        const long long now = MonotonicNs();
        XEvent ev;
        XNextEvent(m_pDisplay, &ev);
        XGenericEventCookie* cookie = &ev.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_nOpcode ||
            !XGetEventData(m_pDisplay, cookie))
            continue;
        if (cookie->evtype == XI_RawMotion) {
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            int k = 0;
            for (int axis = 0; axis < 2 && axis < raw->valuators.mask_len * 8; ++axis) {
                if (!XIMaskIsSet(raw->valuators.mask, axis))
                    continue;
                (axis == 0 ? m_nLastX : m_nLastY) = static_cast<int>(raw->valuators.values[k++]);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back({m_nLastX, m_nLastY, now});
        }
        XFreeEventData(m_pDisplay, cookie);
    }
}
