/*
 * Holds one process-wide screen geometry behind a mutex, filled either by PublishScreenGeometry
 * or, on the first read when nothing was published, from the default display. Each publish that
 * changes the value bumps an atomic generation, so readers holding copies can check for staleness
 * without taking the lock. ChooseScreenGeometry is a pure function: it narrows the target to the
 * first named monitor that has area inside the screen.
 */
#include "ScreenGeometry.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::mutex g_mutex;
bool g_bKnown = false;
ScreenGeometry g_geometry{0, 0, {0, 0, 0, 0}};
// Incremented only inside the mutex and after g_geometry is stored. A reader that sees a new
// number and then calls CurrentScreenGeometry gets that geometry or a newer one.
std::atomic<unsigned> g_nGeneration{0};

// A monitor matches either by its own name or by any of its outputs' names.
bool Names(const MonitorInfo& m, const std::string& wanted)
{
    return m.name == wanted || std::find(m.outputs.begin(), m.outputs.end(), wanted) != m.outputs.end();
}

// The part of `r` inside a screen of width x height.
ScreenRect ClipToScreen(const ScreenRect& r, int width, int height)
{
    const long left = std::max<long>(r.x, 0);
    const long top = std::max<long>(r.y, 0);
    // Sums in long, so a large x + width cannot overflow int. For example, {-100, 50, 1000, 800}
    // on a 1920x1080 screen gives left 0, top 50, right 900, bottom 850, which is {0, 50, 900,
    // 800}.
    const long right = std::min<long>(static_cast<long>(r.x) + r.width, width);
    const long bottom = std::min<long>(static_cast<long>(r.y) + r.height, height);
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

} // namespace

bool operator==(const ScreenRect& a, const ScreenRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool operator==(const ScreenGeometry& a, const ScreenGeometry& b)
{
    return a.nScreenWidth == b.nScreenWidth && a.nScreenHeight == b.nScreenHeight &&
           a.rcTarget == b.rcTarget;
}

bool IsMonitorTarget(const ScreenGeometry& g)
{
    // A monitor that covers exactly the whole screen also counts as not a monitor target.
    return !(g.rcTarget == ScreenRect{0, 0, g.nScreenWidth, g.nScreenHeight});
}

ScreenGeometry ChooseScreenGeometry(int width, int height, const std::vector<MonitorInfo>& monitors,
                                    const std::string& wanted, bool* found)
{
    ScreenGeometry g{width, height, {0, 0, width, height}};
    if (found)
        *found = false;
    if (wanted.empty())
        return g;
    // The first matching monitor with area wins. A match lying wholly outside the screen is passed
    // over for a later one.
    for (const MonitorInfo& m : monitors) {
        if (!Names(m, wanted))
            continue;
        const ScreenRect r = ClipToScreen(m.rect, width, height);
        if (r.width <= 0 || r.height <= 0)
            continue;
        g.rcTarget = r;
        if (found)
            *found = true;
        break;
    }
    return g;
}

ScreenGeometry ReadWholeScreenGeometry()
{
    ScreenGeometry g{0, 0, {0, 0, 0, 0}};
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return g;
    const int screen = DefaultScreen(dpy);
    g.nScreenWidth = DisplayWidth(dpy, screen);
    g.nScreenHeight = DisplayHeight(dpy, screen);
    g.rcTarget = {0, 0, g.nScreenWidth, g.nScreenHeight};
    XCloseDisplay(dpy);
    return g;
}

ScreenGeometry CurrentScreenGeometry()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The first read opens a display while holding the lock. A read that fails stays cached as
    // zero sizes until something is published or the tests reset it.
    if (!g_bKnown) {
        g_geometry = ReadWholeScreenGeometry();
        g_bKnown = true;
    }
    return g_geometry;
}

void PublishScreenGeometry(const ScreenGeometry& geometry)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // An equal geometry leaves the generation alone, so readers do not reload needlessly. The
    // first publish always counts, even if it matches the lazily read value.
    if (g_bKnown && g_geometry == geometry)
        return;
    g_geometry = geometry;
    g_bKnown = true;
    ++g_nGeneration;
}

unsigned ScreenGeometryGeneration()
{
    return g_nGeneration.load();
}

void ResetScreenGeometryForTests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The generation is kept, so it never goes backwards between tests.
    g_bKnown = false;
}
