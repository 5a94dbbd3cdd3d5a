/*
 * Places calibration marks on a grid filled column by column: MarkLayout picks the grid for a mark
 * count, and MarkPosition uses that grid to turn a mark index into a pixel position inside the
 * target rectangle.
 */
#include "MarkLayout.h"

#include <cmath>

void MarkLayout(int dotNum, int& cols, int& rows)
{
    switch (dotNum) {
    case 4: cols = 2; rows = 2; break;
    case 12: cols = 4; rows = 3; break;
    case 20: cols = 5; rows = 4; break;
    case 25: cols = 5; rows = 5; break;
    default: cols = 3; rows = 3; break;
    }
}

ScreenPoint MarkPosition(const ScreenRect& target, int dotNum, int k)
{
    int cols = 0, rows = 0;
    MarkLayout(dotNum, cols, rows);
    // With 9 marks (3 x 3), mark 5 is column 1, row 2. The last row lands at 4 % + 92 % = 96 % of
    // the height, and rows - 1 is at least 1 in every layout.
    const int i = k / rows;
    const int j = k % rows;
    const double w = target.width;
    const double h = target.height;
    return {target.x + static_cast<int>(std::trunc(w * 0.04 + w * 0.92 / (cols - 1) * i)),
            target.y + static_cast<int>(std::trunc(h * 0.04 + h * 0.92 / (rows - 1) * j))};
}
