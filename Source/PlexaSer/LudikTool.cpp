// Press values weighed into tools.
#include "LudikTool.h"

namespace {

int Tenths(int press)
{
    // The product is truncated toward zero, so press 57 gives 5.
    return static_cast<int>(press * 0.1);
}

} // namespace

int LudikTouchAdvised(LudikTouchScale scale, int press)
{
    switch (scale) {
    // Press 120 gives 12 tenths, and 12 / 5 sends 2.
    case TOUCH_TENTHS: return Tenths(press) / 5;
    case TOUCH_LUDAX: return press / 10;
    default: return press;
    }
}

ToolKind LudikTouchTool(LudikTouchScale scale, int press, int value1, int value2)
{
    switch (scale) {
    case TOUCH_TIMES10: return ClassifyTool(press * 10, value1, value2);
    case TOUCH_TENTHS: return ClassifyTool(Tenths(press), value1, value2);
    // Integer division comes first, so press 57 becomes 5 and then 25.
    case TOUCH_LUDAX: return ClassifyTool(press / 10 * 5, value1, value2);
    default: return ClassifyTool(press * 8, value1, value2);
    }
}

ToolKind LudikFrameTool(LudikFrameScale scale, int press, int value1, int value2)
{
    switch (scale) {
    case FRAME_TIMES8: return ClassifyTool(press * 8, value1, value2);
    case FRAME_LUDIKEL:
        // The thresholds meet the scaled press directly, pen first: press 100 with VALUE1 8
        // exceeds 7, so a pen.
        if (value1 > press * 0.07)
            return TOOL_PEN;
        if (value2 < press * 0.1)
            return TOOL_ERASER;
        return TOOL_MOUSE;
    default: return TOOL_MOUSE;
    }
}
