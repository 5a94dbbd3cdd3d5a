/*
 * Writes soft-key strip positions and the soft-key enable flag into a config.xml through
 * CConfigXML. Each call opens, writes, saves and closes the file on its own.
 */
#include "SidekeyLayout.h"

#include "CConfigXML.h"

namespace sidekeytest {

bool WriteKeys(const std::string& path, const std::string& section, const StripLayout& layout,
               int enable)
{
    // Pairs 0..13 are strip 1 and pairs 14..27 are strip 2, at the same y values. With kLayout,
    // key 3 is (100, 5000) and key 17 is (59950, 5000).
    double xy[56];
    for (int i = 0; i < 14; ++i) {
        xy[2 * i] = layout.x1;
        xy[2 * i + 1] = layout.y0 + i * layout.step;
        xy[2 * (14 + i)] = layout.x2;
        xy[2 * (14 + i) + 1] = layout.y0 + i * layout.step;
    }
    CConfigXML cfg;
    if (!cfg.Open(path.c_str()))
        return false;
    // The && chain stops at the first failed write, so Save is skipped in that case; Close runs
    // either way.
    bool ok = cfg.WriteDoublePairs(section.c_str(), "HOTKEY", "key", 28, xy) &&
              cfg.WriteInt(section.c_str(), "Flag", "Enable_Soft_Sidekey", enable) && cfg.Save();
    cfg.Close();
    return ok;
}

bool WriteEnable(const std::string& path, const std::string& section, int enable)
{
    CConfigXML cfg;
    if (!cfg.Open(path.c_str()))
        return false;
    bool ok = cfg.WriteInt(section.c_str(), "Flag", "Enable_Soft_Sidekey", enable) && cfg.Save();
    cfg.Close();
    return ok;
}

} // namespace sidekeytest
