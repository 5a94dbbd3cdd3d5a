#include "ScreenGeometry.h"

#include <X11/Xlib.h>

#include <mutex>

namespace {

std::mutex g_mutex;
bool g_bKnown = false;
ScreenGeometry g_geometry{0, 0, {0, 0, 0, 0}};

} // namespace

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
    if (!g_bKnown) {
        g_geometry = ReadWholeScreenGeometry();
        g_bKnown = true;
    }
    return g_geometry;
}

void PublishScreenGeometry(const ScreenGeometry& geometry)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_geometry = geometry;
    g_bKnown = true;
}

void ResetScreenGeometryForTests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_bKnown = false;
}
