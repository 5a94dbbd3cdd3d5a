// What the end-to-end tests read back from the driver's world: the settings
// file it writes and the buttons it pressed on the X server.
#ifndef SLATEWICK_E2E_E2ESUPPORT_H
#define SLATEWICK_E2E_E2ESUPPORT_H

#include "XEventRecorder.h"

#include <string>
#include <vector>

// The attribute's value in the settings file, "<missing>" when it is not
// there and "<unreadable>" when the file cannot be read.
std::string ReadConfigAttr(const std::string& configPath, const char* section, const char* item,
                           const char* attr);

// Buttons pressed and released, in order, as "P1", "R1", "P3", ...
std::vector<std::string> Buttons(const std::vector<XRecordedEvent>& events);

#endif
