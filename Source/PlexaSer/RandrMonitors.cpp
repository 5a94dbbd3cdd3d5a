/*
 * Reads the RandR 1.5 monitor list of the default screen and gives each monitor its name and the
 * names of its outputs. ReadScreenGeometry pairs the screen's size with those monitors through
 * ChooseScreenGeometry, and it queries RandR only when a monitor name is wanted.
 * ReadMonitorSetting supplies that name from the settings file.
 */
#include "RandrMonitors.h"

#include "CConfigXML.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

std::string AtomName(Display* dpy, Atom atom)
{
    // None has no name, so it maps to an empty string without a server round trip.
    if (atom == None)
        return std::string();
    char* s = XGetAtomName(dpy, atom);
    std::string name = s ? s : "";
    if (s)
        XFree(s);
    return name;
}

std::vector<std::string> OutputNames(Display* dpy, XRRScreenResources* res, const RROutput* outputs,
                                     int count)
{
    std::vector<std::string> names;
    // A null `res` leaves the loop at once, so the monitor keeps an empty output list instead of
    // failing.
    for (int i = 0; i < count && res; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(dpy, res, outputs[i]);
        if (!info)
            continue;
        // Built from nameLen, because the output's name is taken by length rather than relied on
        // to end in a terminator.
        names.emplace_back(info->name, info->nameLen);
        XRRFreeOutputInfo(info);
    }
    return names;
}

} // namespace

std::vector<MonitorInfo> ReadRandrMonitors(Display* dpy)
{
    std::vector<MonitorInfo> monitors;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors exists only from RandR 1.5, so an older server or a null display gives an
    // empty list. The callers then fall back to the whole screen.
    if (!dpy || !XRRQueryExtension(dpy, &eventBase, &errorBase) ||
        !XRRQueryVersion(dpy, &major, &minor) || major < 1 || (major == 1 && minor < 5))
        return monitors;
    const Window root = DefaultRootWindow(dpy);
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* list = XRRGetMonitors(dpy, root, True, &count);
    if (!list)
        return monitors;
    // The current resources are the server's cached state, read without probing the outputs. They
    // are only needed to turn output ids into names.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = list[i];
        monitors.push_back({AtomName(dpy, m.name), OutputNames(dpy, res, m.outputs, m.noutput),
                            {m.x, m.y, m.width, m.height}});
    }
    if (res)
        XRRFreeScreenResources(res);
    XRRFreeMonitors(list);
    return monitors;
}

ScreenGeometry ReadScreenGeometry(Display* dpy, const std::string& wanted, bool* found)
{
    if (found)
        *found = false;
    // With no display, both sizes and the target are zero and `found` stays false.
    if (!dpy)
        return ScreenGeometry{0, 0, {0, 0, 0, 0}};
    const int screen = DefaultScreen(dpy);
    // An empty name always means the whole screen, so the RandR queries are skipped.
    const std::vector<MonitorInfo> monitors =
        wanted.empty() ? std::vector<MonitorInfo>() : ReadRandrMonitors(dpy);
    return ChooseScreenGeometry(DisplayWidth(dpy, screen), DisplayHeight(dpy, screen), monitors,
                                wanted, found);
}

ScreenGeometry ReadScreenGeometry(const std::string& wanted, bool* found)
{
    Display* dpy = XOpenDisplay(nullptr);
    const ScreenGeometry g = ReadScreenGeometry(dpy, wanted, found);
    if (dpy)
        XCloseDisplay(dpy);
    return g;
}

std::string ReadMonitorSetting()
{
    CConfigXML cfg;
    // Starts empty, and 261 empties it again after a failed read, so a missing file or attribute
    // returns "".
    char name[128] = "";
    if (cfg.Open(CONFIG_XML_PATH)) {
        if (!cfg.ReadAttr("Global", "Monitor", "name", name, sizeof name))
            name[0] = '\0';
        cfg.Close();
    }
    return name;
}
