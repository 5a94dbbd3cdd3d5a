// What a calibration run is asked to do: from the command line, with the
// settings of Config/config.xml as defaults.
#ifndef SLATEWICK_ORIENTOPTIONS_H
#define SLATEWICK_ORIENTOPTIONS_H

#include <string>
#include <vector>

struct OrientSettings {
    int nPort = 4869;        // Global/port/num
    int nMarks = 4;          // Global/Orient/marks
    std::string strMonitor;  // Global/Monitor/name
};

struct OrientOptions {
    bool bSideKeys = false;  // calibrate the soft side keys instead of the screen
    int nMarks = 4;          // marks of a screen calibration: 4, 9, 12, 20 or 25
    int nIdleSeconds = 60;   // a run without a touch for this long is given up
    int nPort = 4869;
    std::string strMonitor;
    std::string strError;    // set when the command line cannot be used
    bool bHelp = false;
};

// The mark counts a screen calibration can have.
bool IsMarkCount(int n);

// Reads the settings file in the working directory; defaults for what is
// missing or unusable.
OrientSettings ReadOrientSettings();

// The options of `args` (without the program name) over `settings`.
// Options: --sidekeys, --marks N, --idle SECONDS, --port N, --monitor NAME,
// --help; "--name=value" works too.
OrientOptions ParseOrientOptions(const std::vector<std::string>& args, const OrientSettings& settings);

// The usage text.
const char* OrientUsage();

#endif
