// Grid interpolation: a board point is placed in the calibration cell that
// holds it and mapped by interpolating along the cell's top and bottom edges,
// so a slightly rotated or skewed grid still maps straight.
#ifndef SLATEWICK_CCONVERSION_H
#define SLATEWICK_CCONVERSION_H

#include "CConversionBase.h"

class CConversion : public CConversionBase {
public:
    CConversion(const wxString& workType, const wxString& section);

    using CConversionBase::Convert;
    ScreenPoint Convert(const double pt[2]) const override;

    // Truncates toward zero and adds 1 when the dropped fraction is above
    // one half (exactly .5 stays; negative values are only truncated).
    static int RoundPixel(double v);

private:
    // Corner dot indices of a cell: top-left, bottom-left, top-right, bottom-right.
    struct Cell {
        int tl;
        int bl;
        int tr;
        int br;
    };

    Cell SelectCell(double x, double y) const;
    Cell SelectCell4() const;
    Cell SelectCell9(double x, double y) const;
    Cell SelectCell20(double x, double y) const;
    Cell NearestCell20(double x, double y) const;
    bool Interpolate(const Cell& c, double x, double y, double& sx, double& sy) const;
    ScreenPoint NearestTarget(const Cell& c, double x, double y) const;
    ScreenPoint KeepOnMonitor(ScreenPoint p) const;
};

#endif
