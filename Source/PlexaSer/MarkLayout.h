// Where the marks of a calibration lie on the screen: the conversion's
// screen targets and the marks the calibration window draws are the same.
#ifndef SLATEWICK_MARKLAYOUT_H
#define SLATEWICK_MARKLAYOUT_H

#include "ScreenGeometry.h"

// A position in screen pixels.
struct ScreenPoint {
    int x;
    int y;
};

// Columns and rows of the marks of a calibration of `dotNum` marks: 2 x 2
// for 4, 4 x 3 for 12, 5 x 4 for 20, 5 x 5 for 25, 3 x 3 for any other.
void MarkLayout(int dotNum, int& cols, int& rows);

// Screen position of mark k of a calibration of `dotNum` marks in the
// rectangle `target`: column k / rows, row k mod rows, at 4 % + 92 % of the
// rectangle in equal steps, each coordinate truncated.
ScreenPoint MarkPosition(const ScreenRect& target, int dotNum, int k);

#endif
