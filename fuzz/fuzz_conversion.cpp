// Calibration grids through the grid conversion (CConversion) and the
// perspective conversion of the camera boards (CConversionATF). The grid is
// what config.xml can hold: up to 25 dots of any double the settings reader
// accepts (NaN, infinities, huge values included), a screen of any size the
// X server may report. Board points are what boards decode: finite and within
// a million units. The undefined-behaviour sanitizer stops the run when a
// NaN or an infinite or too large value is turned into an int.
#include "FuzzSupport.h"

#include "CConversion.h"
#include "CConversionATF.h"

#include <cmath>

namespace {

struct Grid {
    int dotNum = 0;
    double dots[CConversionBase::MAX_DOTS][2] = {};
    int width = 0;
    int height = 0;
};

// The conversion with its grid taken from the input instead of the file,
// handled as the reader of the file hands it on (count clamped to 0..25,
// dots beyond the count cleared).
template <class Base> class GridConversion : public Base {
public:
    GridConversion(const wxString& workType, const Grid& grid)
        : Base(workType, "coordinate"), m_grid(grid)
    {
    }
    void Use(const Grid& grid)
    {
        m_grid = grid;
        this->m_nScreenWidth = grid.width;
        this->m_nScreenHeight = grid.height;
        this->Update();
    }
    void LoadDots() override
    {
        int n = m_grid.dotNum;
        n = n < 0 ? 0 : (n > CConversionBase::MAX_DOTS ? CConversionBase::MAX_DOTS : n);
        this->m_DotNum = n;
        for (int k = 0; k < CConversionBase::MAX_DOTS; ++k) {
            this->m_BoardDot[k][0] = k < n ? m_grid.dots[k][0] : 0.0;
            this->m_BoardDot[k][1] = k < n ? m_grid.dots[k][1] : 0.0;
        }
    }

private:
    Grid m_grid;
};

double BoardValue(fuzzsupport::Input& in)
{
    const int kind = in.Byte() % 3;
    if (kind == 0)
        return in.U16();
    if (kind == 1)
        return static_cast<int16_t>(in.U16());
    const double d = in.Double();
    return std::isfinite(d) && std::fabs(d) <= 1e6 ? d : 0.0;
}

double GridValue(fuzzsupport::Input& in)
{
    // Mostly plausible board units, sometimes any double at all.
    const int kind = in.Byte() % 4;
    if (kind == 0)
        return in.Double();
    return in.U16();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const bool camera = in.Byte() & 1;
    Grid grid;
    grid.width = in.U16() % 16385;
    grid.height = in.U16() % 16385;
    grid.dotNum = static_cast<int8_t>(in.Byte());
    for (int k = 0; k < CConversionBase::MAX_DOTS && k < (grid.dotNum > 0 ? grid.dotNum : 0); ++k) {
        grid.dots[k][0] = GridValue(in);
        grid.dots[k][1] = GridValue(in);
    }
    static GridConversion<CConversion> plain("PlexaWorkZorvik", Grid());
    static GridConversion<CConversionATF> perspective("PlexaWorkPell", Grid());
    CConversionBase& conv = camera ? static_cast<CConversionBase&>(perspective) : plain;
    if (camera)
        perspective.Use(grid);
    else
        plain.Use(grid);

    while (in.Left() > 0) {
        const BoardPoint pt{BoardValue(in), BoardValue(in)};
        const ScreenPoint a = conv.Convert(pt);
        ScreenPoint b{-1, -1};
        const bool mapped = conv.ConvertTo(pt, b);
        if (mapped && (a.x != b.x || a.y != b.y))
            fuzzsupport::Fail("Convert and ConvertTo disagree on a mapped point");
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    return 0;
}
