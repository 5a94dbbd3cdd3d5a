// Perspective conversion of the camera boards. A camera sees each
// calibration cell as a projectively distorted quadrilateral, so every cell
// gets a plane-to-plane projective transform fitted exactly to its four
// corner dots:
//     sx = (h0 x + h1 y + h2) / (h6 x + h7 y + 1)
//     sy = (h3 x + h4 y + h5) / (h6 x + h7 y + 1)
// A board point is mapped by the first cell whose quadrilateral holds it.
// After fitting, the outer dots are moved out to the edges of the camera
// board's range (0..3200 x 0..2400), so the outer cells' transforms also
// cover the strip between the outermost marks and the board edge.
//
// A grid with a degenerate cell (three collinear corners) has no transform
// for that cell: such a calibration is refused with a console line and the
// previous one stays in use.
#ifndef SLATEWICK_CCONVERSIONATF_H
#define SLATEWICK_CCONVERSIONATF_H

#include "CConversionBase.h"

// The pure pieces of the perspective conversion.
namespace perspective {

// Fits the transform that takes the four board corners to the four screen
// corners (corner k: board[k] -> screen[k]) by Gauss-Jordan elimination with
// full pivoting. False, h untouched, when three corners of either
// quadrilateral are collinear or the system is singular.
bool FitCell(const double board[4][2], const double screen[4][2], double h[8]);

// Applies h to (x, y); false when the result is not a finite point.
bool Apply(const double h[8], double x, double y, double& sx, double& sy);

// True when (x, y) lies inside the quadrilateral q[0..3] by the even-odd
// rule, or on one of its edges.
bool InQuad(int x, int y, const int q[4][2]);

// True when some three of the four corners lie on one line.
bool HasCollinearCorners(const double q[4][2]);

} // namespace perspective

class CConversionATF : public CConversionBase {
public:
    // Cells of the largest grid (5 x 5 dots).
    static const int MAX_CELLS = 20;
    // Board range of the camera boards.
    static const int BOARD_WIDTH = 3200;
    static const int BOARD_HEIGHT = 2400;

    CConversionATF(const wxString& workType, const wxString& section);
    ~CConversionATF() override;

    void Update() override;
    using CConversionBase::Convert;
    using CConversionBase::ConvertTo;
    ScreenPoint Convert(const double pt[2]) const override;
    bool ConvertTo(const double pt[2], int out[2]) const override;
    bool WasRefused() const override { return m_bRefused; }

    // Number of cells with a transform (0: every conversion fails).
    int GetCellCount() const { return m_nCells; }
    // Transform of cell c (column-major), for diagnostics and tests.
    const double* GetCoef(int c) const { return m_Coef[c]; }

private:
    struct Saved;
    void Fit();
    void ExtendEdges();
    // Corner k (P0..P3) of cell (column c, row r) as a dot index.
    int CornerDot(int c, int r, int k) const;

    double m_Coef[MAX_CELLS][8];
    int m_nCells;
    bool m_bRefused;
};

#endif
