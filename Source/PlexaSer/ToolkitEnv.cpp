#include "ToolkitEnv.h"

#include <cstdlib>

namespace {
// Whether GDK_GL is the driver's own setting (not the user's).
bool g_bOwnSetting = false;
} // namespace

void KeepToolkitFromOpenGL()
{
    if (std::getenv("GDK_GL"))
        return;
    g_bOwnSetting = setenv("GDK_GL", "disable", 1) == 0;
}

void ReleaseToolkitSetting()
{
    if (!g_bOwnSetting)
        return;
    unsetenv("GDK_GL");
    g_bOwnSetting = false;
}
