// The monitors of the X screen as RandR describes them.
#ifndef SLATEWICK_RANDRMONITORS_H
#define SLATEWICK_RANDRMONITORS_H

#include "ScreenGeometry.h"

#include <string>
#include <vector>

typedef struct _XDisplay Display;

// The active monitors of the default screen of `dpy`, each with the names of
// its outputs; empty when the server has no RandR 1.5.
std::vector<MonitorInfo> ReadRandrMonitors(Display* dpy);

// The geometry of the default screen of `dpy` for a board on the monitor
// called `wanted` (see ChooseScreenGeometry).
ScreenGeometry ReadScreenGeometry(Display* dpy, const std::string& wanted, bool* found);

// The same over a connection of its own to the default display; zero sizes
// without a display.
ScreenGeometry ReadScreenGeometry(const std::string& wanted, bool* found);

// The monitor setting Global/Monitor/name of the settings file, empty when
// it is missing or the file cannot be read.
std::string ReadMonitorSetting();

#endif
