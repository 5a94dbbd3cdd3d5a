// Board-to-screen coordinate conversion.
//
// A conversion holds the calibration grid of a board (the measured board
// points of up to 25 marks, stored under the board's section, item
// "coordinate"), rebuilds the screen targets of those marks from the screen
// rectangle the board maps onto (the whole default X screen, or the monitor
// the board is mounted on), and maps board points into screen pixels.
// CConversion interpolates inside the grid cell that holds a point; the
// camera boards get a conversion of their own.
#ifndef SLATEWICK_CCONVERSIONBASE_H
#define SLATEWICK_CCONVERSIONBASE_H

#include "MarkLayout.h"
#include "ScreenGeometry.h"

#include <wx/string.h>

#include <memory>

// A position in a board's own units.
struct BoardPoint {
    double x;
    double y;
};

// The board area a camera board watches, in tenths of board units.
struct WorkRect {
    int nXMax;
    int nXMin;
    int nYMin;
    int nYMax;
};

class CConversionBase {
public:
    // The grid arrays hold this many dots; a stored count above it is clamped.
    static const int MAX_DOTS = 25;

    CConversionBase(const wxString& workType, const wxString& section);
    virtual ~CConversionBase();
    CConversionBase(const CConversionBase&) = delete;
    CConversionBase& operator=(const CConversionBase&) = delete;

    // Reloads the grid and rebuilds the screen targets.
    virtual void Update();
    // Maps a board point (x, y) into screen pixels.
    virtual ScreenPoint Convert(const double pt[2]) const = 0;
    // Writes the screen point to out[0], out[1]; false when the point cannot
    // be mapped (the grid conversion always maps).
    virtual bool ConvertTo(const double pt[2], int out[2]) const;
    // Reads the calibration grid of the work type from the settings file.
    virtual void LoadDots();
    // True when the last Update refused the stored grid and kept the
    // calibration it had (the grid conversion takes every grid).
    virtual bool WasRefused() const { return false; }

    // Reads the screen size, then Update.
    void Init();
    // When the main thread published another screen geometry since this
    // conversion was loaded, loads it again for the new one (on the thread
    // that converts, before its next point; nothing is done otherwise).
    void FollowScreen() const;

    ScreenPoint Convert(const BoardPoint& pt) const;
    bool ConvertTo(const BoardPoint& pt, ScreenPoint& out) const;

    WorkRect GetWorkRect() const { return m_rcWork; }
    int GetDotNum() const { return m_DotNum; }
    int GetCols() const { return m_nCols; }
    int GetRows() const { return m_nRows; }
    int GetScreenWidth() const { return m_nScreenWidth; }
    int GetScreenHeight() const { return m_nScreenHeight; }
    // The screen rectangle the marks and the converted points lie in.
    const ScreenRect& GetTarget() const { return m_rcTarget; }
    // True when that rectangle is one monitor rather than the whole screen.
    bool MapsToMonitor() const;
    // Dot k of the measured grid and its screen target (k < MAX_DOTS).
    BoardPoint GetBoardDot(int k) const;
    BoardPoint GetScreenDot(int k) const;
    const wxString& GetWorkType() const { return m_strWorkType; }

protected:
    void ReadScreenSize();
    void MakeScreenDots();
    void ComputeWorkRect();

    double m_BoardDot[MAX_DOTS][2];
    int m_DotNum;
    double m_ScreenDot[MAX_DOTS][2];
    wxString m_strWorkType;
    wxString m_strSection;
    int m_nScreenWidth;
    int m_nScreenHeight;
    int m_nRows;
    int m_nCols;
    WorkRect m_rcWork;
    ScreenRect m_rcTarget;
    unsigned m_nGeometryGeneration;
};

// The conversion for a work type, not yet loaded (call Init): the
// perspective conversion of CConversionATF for the camera boards' work-type
// string, the grid interpolation of CConversion for every other; `section`
// is the item under the work type that holds the grid ("coordinate").
std::unique_ptr<CConversionBase> CreateConversion(const wxString& workType,
                                                  const wxString& section);

#endif
