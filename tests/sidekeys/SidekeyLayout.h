// Soft-key layouts written into a test driver home's config.xml.
#ifndef SLATEWICK_TESTS_SIDEKEYLAYOUT_H
#define SLATEWICK_TESTS_SIDEKEYLAYOUT_H

#include <string>

namespace sidekeytest {

// Two vertical strips of 14 keys: strip 1 at x = x1, strip 2 at x = x2,
// key i of a strip at y = y0 + i * step (step may be negative).
struct StripLayout {
    double x1;
    double x2;
    double y0;
    double step;
};

// The layout the tests use unless they say otherwise: strip 1 at x 100,
// strip 2 at x 59950, keys 1000 apart from y 2000. Key size
// trunc(6 * 1000 * 5 / 48) = 625; hit half-height 300; half-width 325 for
// Zorv and Zorvik, 225 for the other work types.
const StripLayout kLayout = {100.0, 59950.0, 2000.0, 1000.0};

// Writes the 28 HOTKEY positions and Flag/Enable_Soft_Sidekey of `section`
// into the config.xml at `path`; false when the file cannot be written.
bool WriteKeys(const std::string& path, const std::string& section, const StripLayout& layout,
               int enable);

// Writes only Flag/Enable_Soft_Sidekey.
bool WriteEnable(const std::string& path, const std::string& section, int enable);

} // namespace sidekeytest

#endif
