// The screen the board maps onto, as plain values.
//
// The main thread reads the geometry (it owns the toolkit and its X
// connection) and publishes it here; work threads, the conversion and the
// board classes only ever copy the published values. A program that never
// publishes (a unit test without the application) gets the default screen
// of the default X display, read once over a connection of its own.
#ifndef SLATEWICK_SCREEN_GEOMETRY_H
#define SLATEWICK_SCREEN_GEOMETRY_H

#include <string>
#include <vector>

struct ScreenRect {
    int x;
    int y;
    int width;
    int height;
};

struct ScreenGeometry {
    int nScreenWidth;   // the whole X screen
    int nScreenHeight;
    ScreenRect rcTarget; // where the board maps to: the whole screen, or one monitor
};

bool operator==(const ScreenRect& a, const ScreenRect& b);
bool operator==(const ScreenGeometry& a, const ScreenGeometry& b);
inline bool operator!=(const ScreenGeometry& a, const ScreenGeometry& b) { return !(a == b); }

// True when the board maps onto part of the screen (one monitor).
bool IsMonitorTarget(const ScreenGeometry& g);

// One RandR monitor of the screen: its name (for an automatic monitor the
// name of its output) and the names of the outputs it shows.
struct MonitorInfo {
    std::string name;
    std::vector<std::string> outputs;
    ScreenRect rect;
};

// The geometry of a screen of width x height whose board sits on the monitor
// called `wanted` (a monitor's name or the name of one of its outputs). An
// empty name, a name no monitor carries, or a monitor with no area inside
// the screen gives the whole screen. `found` tells which case it was.
ScreenGeometry ChooseScreenGeometry(int width, int height, const std::vector<MonitorInfo>& monitors,
                                    const std::string& wanted, bool* found);

// The geometry last published, or the display's own when none was.
ScreenGeometry CurrentScreenGeometry();

// Main thread: hands a new geometry to everything that reads it from now on.
void PublishScreenGeometry(const ScreenGeometry& geometry);

// Grows by one each time a geometry different from the last one is
// published: a reader that kept a copy compares it with this (no lock, no
// allocation) to know its copy is out of date.
unsigned ScreenGeometryGeneration();

// The whole default screen of the default X display; zero sizes without a
// display.
ScreenGeometry ReadWholeScreenGeometry();

// Tests: forget what was published, so the next read asks the display again.
void ResetScreenGeometryForTests();

#endif
