// Config/devices.conf: boards a user adds to the built-in device table.
//
// One entry a line, five fields separated by spaces or tabs:
//     vendor product kind baud worktype
// vendor and product in hexadecimal as lsusb prints them (with or without
// "0x"), kind (1 HID, 2 serial, 3 camera), baud and work type in decimal.
// "#" starts a comment; blank lines are ignored. A line that cannot be used
// is skipped with one console line beginning "devices.conf:" and its number;
// the other lines still load.
#ifndef SLATEWICK_DEVICETABLEFILE_H
#define SLATEWICK_DEVICETABLEFILE_H

#include "DeviceInfo.h"

#include <string>
#include <vector>

// Where the driver looks for the file, relative to its working directory.
#define DEVICES_CONF_PATH "Config/devices.conf"

// At most this many entries are taken from the file.
enum { DEVICES_CONF_MAX_ENTRIES = 64 };

// Appends the usable entries of `text` to `table` (which holds the entries
// already known: an entry whose ids are among them is ignored) and one
// console line per skipped or ignored line to `messages`. Returns the number
// of entries appended.
int ParseDeviceTableText(const std::string& text, std::vector<DeviceInfo>& table,
                         std::vector<std::string>& messages);

// Reads the file at `path` and parses it as above. A missing file adds
// nothing and says nothing; a file that exists but cannot be read says so.
int LoadDeviceTableFile(const char* path, std::vector<DeviceInfo>& table,
                        std::vector<std::string>& messages);

#endif
