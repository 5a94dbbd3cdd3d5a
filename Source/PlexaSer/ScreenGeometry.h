// The screen the board maps onto, as plain values.
//
// The main thread reads the geometry (it owns the toolkit and its X
// connection) and publishes it here; work threads, the conversion and the
// board classes only ever copy the published values. A program that never
// publishes (a unit test without the application) gets the default screen
// of the default X display, read once over a connection of its own.
#ifndef SLATEWICK_SCREEN_GEOMETRY_H
#define SLATEWICK_SCREEN_GEOMETRY_H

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

// The geometry last published, or the display's own when none was.
ScreenGeometry CurrentScreenGeometry();

// Main thread: hands a new geometry to everything that reads it from now on.
void PublishScreenGeometry(const ScreenGeometry& geometry);

// The whole default screen of the default X display; zero sizes without a
// display.
ScreenGeometry ReadWholeScreenGeometry();

// Tests: forget what was published, so the next read asks the display again.
void ResetScreenGeometryForTests();

#endif
