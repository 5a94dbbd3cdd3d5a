// The tool a Ludik-family touch is taken for, from its press value (the
// halved size values of its first contact). Each board scales the press
// value in its own way before it meets the thresholds VALUE1 (a pen below)
// and VALUE2 (an eraser above), and sends its own number to the companion
// when the companion asked for press values. Pure functions.
#ifndef SLATEWICK_LUDIKTOOL_H
#define SLATEWICK_LUDIKTOOL_H

#include "ToolVerdict.h"

// How a board weighs the press value of a single-user touch.
enum LudikTouchScale {
    TOUCH_TIMES8,    // v = press x 8; the press value is sent as it is
    TOUCH_TIMES10,   // v = press x 10 (Ludik)
    TOUCH_TENTHS,    // b = press x 0.1 meets the thresholds; b / 5 is sent (Ludikel)
    TOUCH_LUDAX,     // b = press / 10 is sent; v = b x 5 (Ludax)
};

// How a board decides the tool of a dual-user frame.
enum LudikFrameScale {
    FRAME_NONE,      // it does not (Ludax, Ludobrin)
    FRAME_TIMES8,    // v = press x 8
    FRAME_LUDIKEL,   // a pen while VALUE1 > press x 0.07, else an eraser
                     // while VALUE2 < press x 0.1, else the mouse
};

// The number a single-user touch sends while press values are asked for.
int LudikTouchAdvised(LudikTouchScale scale, int press);
// The tool of a single-user touch.
ToolKind LudikTouchTool(LudikTouchScale scale, int press, int value1, int value2);
// The tool of a dual-user frame (FRAME_NONE: the mouse).
ToolKind LudikFrameTool(LudikFrameScale scale, int press, int value1, int value2);

#endif
