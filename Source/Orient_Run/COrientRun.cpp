#include "COrientRun.h"

#include <cmath>
#include <cstdio>

namespace {

// The side-key strips run down the left and right edges of the board: their
// ends are shown near the corners of the target, in capture order (left
// strip top and bottom, then right strip top and bottom).
const double kSideKeyMarks[4][2] = {{0.015, 0.04}, {0.015, 0.96}, {0.985, 0.04}, {0.985, 0.96}};
const char* const kSideKeyWords[4] = {"top end of the left", "bottom end of the left",
                                      "top end of the right", "bottom end of the right"};

} // namespace

COrientRun::COrientRun(bool sideKeys, int marks, const ScreenRect& target)
    : m_bSideKeys(sideKeys), m_nMarks(sideKeys ? 4 : marks), m_nCurrent(0), m_rcTarget(target)
{
}

bool COrientRun::Advance()
{
    if (m_nCurrent < m_nMarks)
        ++m_nCurrent;
    return IsDone();
}

ScreenPoint COrientRun::MarkAt(int k) const
{
    if (!m_bSideKeys)
        return MarkPosition(m_rcTarget, m_nMarks, k);
    const int i = k < 0 ? 0 : (k > 3 ? 3 : k);
    return {m_rcTarget.x + static_cast<int>(std::trunc(m_rcTarget.width * kSideKeyMarks[i][0])),
            m_rcTarget.y + static_cast<int>(std::trunc(m_rcTarget.height * kSideKeyMarks[i][1]))};
}

ScreenPoint COrientRun::MarkInTarget(int k) const
{
    const ScreenPoint p = MarkAt(k);
    return {p.x - m_rcTarget.x, p.y - m_rcTarget.y};
}

std::string COrientRun::ProgressText() const
{
    char text[32];
    const int shown = m_nCurrent < m_nMarks ? m_nCurrent + 1 : m_nMarks;
    std::snprintf(text, sizeof text, "%d of %d", shown, m_nMarks);
    return text;
}

std::string COrientRun::InstructionText() const
{
    if (IsDone())
        return m_bSideKeys ? "The side keys are stored." : "The calibration is stored.";
    if (m_bSideKeys)
        return std::string("Touch the ") + kSideKeyWords[m_nCurrent] +
               " key strip and hold still until the next mark lights up. Esc cancels.";
    return "Touch the centre of the red mark and hold still until the next mark lights up. "
           "Esc cancels.";
}

std::string COrientRun::AdviseItem() const
{
    return std::to_string(m_nMarks);
}
