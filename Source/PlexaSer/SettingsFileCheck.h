// The start-up check of the settings file: a missing or broken
// Config/config.xml gets the default settings in its place; a broken one is
// first kept aside under a new name, so the user's calibration in it is not
// lost. Never overwrites a file it could not set aside.
#ifndef SLATEWICK_SETTINGSFILECHECK_H
#define SLATEWICK_SETTINGSFILECHECK_H

#include <string>

// The default settings installed beside the settings file.
#define CONFIG_XML_DEFAULT_PATH "Config/config.xml.default"

enum class SettingsCheck {
    Good,         // the file loads as XML: left alone
    Restored,     // missing: the default was copied into its place
    Replaced,     // broken: kept aside, the default copied into its place
    KeptBroken,   // broken, but it could not be set aside: left as it is
    Unreadable,   // exists but may not be read: left as it is
    NoDefault,    // missing or broken and no default to restore: left as it is
    Failed,       // the default could not be written: left as it was
};

struct SettingsCheckResult {
    SettingsCheck state;
    std::string keptAs;  // where a broken file was set aside (Replaced)
    std::string message; // the console line to print, empty for Good and NoDefault
};

// Checks `path` (following symbolic links) against the default at
// `defaultPath`. `now` names the kept-aside copy (YYYYMMDD-HHMMSS).
SettingsCheckResult CheckSettingsFile(const char* path, const char* defaultPath, long now);

#endif
