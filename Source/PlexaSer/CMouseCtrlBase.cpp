/*
 * Turns pen reports into mouse actions. MouseEvent and MouseEventSmooth each take (x, y, action)
 * under m_mutex. A first DOWN moves to the point and presses the left button; later DOWN reports
 * count the ones that stay near the press point, and past LIMIT_COUNT they fire one right click;
 * UP releases the button. Moves during a press go through the RC1/RC2 blend in MouseEvent, or
 * through a two-stage filter shared by the whole program in MouseEventSmooth, which is reset on
 * release. LoadConstants fills the limits and factors from the configuration section named by the
 * work type.
 */
#include "CMouseCtrlBase.h"

#include "CConfigXML.h"
#include "MouseMath.h"

#include <wx/time.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// These four defaults are used only when the configuration file cannot be opened; an opened file
// with a key missing leaves that value at 0.
const int kDefaultLimitCount = 120;
const int kDefaultLimitMove = 3;
const float kDefaultRC1 = 0.4f;
const float kDefaultRC2 = 0.6f;
const size_t kFactorTextSize = 20;
// Each half of the right click waits this long.
const std::chrono::microseconds kRightClickPause(500);

// The two smoothing stages of MouseEventSmooth: one state per program.
struct SmoothStage {
    bool bActive;
    int nX;
    int nY;
};
// One lock and one filter state for every instance and thread, separate from m_mutex.
std::mutex g_stageMutex;
SmoothStage g_stage1 = {false, 0, 0};
SmoothStage g_stage2 = {false, 0, 0};

// Passes (x, y) through both stages; the first report after a reset comes
// out unchanged.
wxPoint SmoothTwoStage(int x, int y)
{
    std::lock_guard<std::mutex> lock(g_stageMutex);
    if (!g_stage1.bActive) {
        g_stage1 = {true, x, y};
        return wxPoint(x, y);
    }
    // Stage one keeps a fifth of the new point: previous 100 and new 200 give 0.2*200 + 0.8*100 =
    // 120.
    int x1 = mousemath::Trunc(0.2 * x + 0.8 * g_stage1.nX);
    int y1 = mousemath::Trunc(0.2 * y + 0.8 * g_stage1.nY);
    g_stage1.nX = x1;
    g_stage1.nY = y1;
    if (!g_stage2.bActive) {
        g_stage2 = {true, x1, y1};
        return wxPoint(x1, y1);
    }
    // Stage two averages equally: stage one at 120 and a previous 100 give 110.
    const double c = 0.5;
    int y2 = mousemath::Trunc(c * y1 + (1 - c) * g_stage2.nY);
    int x2 = mousemath::Trunc(c * x1 + (1 - c) * g_stage2.nX);
    g_stage2.nX = x2;
    g_stage2.nY = y2;
    return wxPoint(x2, y2);
}

void ResetTwoStage()
{
    std::lock_guard<std::mutex> lock(g_stageMutex);
    g_stage1.bActive = false;
    g_stage2.bActive = false;
}

long long NowMillis()
{
    return wxGetLocalTimeMillis().GetValue();
}

} // namespace

CMouseCtrlBase::CMouseCtrlBase(const wxString& workType)
    : m_nFirstReports(0), m_nReportCount(0), m_nHoldPhase(0), m_ptHoldRef(0, 0),
      m_ptHoldFirst(0, 0), m_ptHoldLast(0, 0), m_bHold(0), m_ptHoldOut(0, 0),
      m_nSmoothState(0), m_ptSmooth(0, 0), m_nSmoothY1(0), m_nSmoothY2(0), m_nSmoothX1(0),
      m_nSmoothX2(0), m_strWorkType(workType), m_ptLast(0, 0), m_ptAnchor(0, 0),
      m_nLimitCount(0), m_nLimitMove(0), m_fRC1(0), m_fRC2(0), m_bDown(false),
      m_bLongPress(false), m_nStillCount(0), m_ptFwdLast(0, 0), m_ptFwdAnchor(0, 0),
      m_bFwdDown(false), m_bFwdLongPress(false), m_nFwdStillCount(0), m_bFwdStill(false),
      m_bFwdMoved(false), m_nFwdReports(0), m_bFwdTap(false), m_ptFwdTapAnchor(0, 0),
      m_llLastUpTime(0)
{
}

CMouseCtrlBase::~CMouseCtrlBase() = default;

void CMouseCtrlBase::LoadConstants()
{
    // Both mutexes are taken together so neither path sees a half-loaded set of constants.
    std::scoped_lock lock(m_mutex, m_fwdMutex);
    // Zeroed first, so a key missing from an opened file reads as 0 rather than a value from an
    // earlier load.
    m_nLimitCount = 0;
    m_nLimitMove = 0;
    m_fRC1 = 0;
    m_fRC2 = 0;
    CConfigXML cfg;
    if (!cfg.Open(CONFIG_XML_PATH)) {
        m_nLimitCount = kDefaultLimitCount;
        m_nLimitMove = kDefaultLimitMove;
        m_fRC1 = kDefaultRC1;
        m_fRC2 = kDefaultRC2;
        return;
    }
    wxScopedCharBuffer section = m_strWorkType.utf8_str();
    cfg.ReadInt(section, "Constants", "LIMIT_COUNT", &m_nLimitCount, 0);
    cfg.ReadInt(section, "Constants", "LIMIT_MOVE", &m_nLimitMove, 0);
    char text[kFactorTextSize] = "";
    if (cfg.ReadAttr(section, "Constants", "RC1", text, sizeof text))
        m_fRC1 = mousemath::ToFloat(std::strtod(text, nullptr));
    // RC2 starts from an empty buffer, not from RC1's text.
    text[0] = '\0';
    if (cfg.ReadAttr(section, "Constants", "RC2", text, sizeof text))
        m_fRC2 = mousemath::ToFloat(std::strtod(text, nullptr));
    cfg.Close();
}

void CMouseCtrlBase::SetSmoothing(float rc1, float rc2)
{
    std::scoped_lock lock(m_mutex, m_fwdMutex);
    m_fRC1 = rc1;
    m_fRC2 = rc2;
}

void CMouseCtrlBase::GetSmoothing(float& rc1, float& rc2)
{
    std::scoped_lock lock(m_mutex, m_fwdMutex);
    rc1 = m_fRC1;
    rc2 = m_fRC2;
}

void CMouseCtrlBase::RightClick()
{
    // The left button goes up before the right click, so the click never combines with a held left
    // button.
    LeftUp();
    std::this_thread::sleep_for(kRightClickPause);
    RightDown();
    std::this_thread::sleep_for(kRightClickPause);
    RightUp();
}

void CMouseCtrlBase::PressFirst(int x, int y)
{
    m_ptAnchor = wxPoint(x, y);
    MoveTo(x, y);
    LeftDown();
    m_bDown = true;
}

void CMouseCtrlBase::ReleaseLeft()
{
    m_nStillCount = 0;
    if (m_bDown) {
        LeftUp();
        m_bDown = false;
        // The release time is recorded only when a left button was really held.
        m_llLastUpTime = NowMillis();
    }
    m_bDown = false;
    m_bLongPress = false;
}

bool CMouseCtrlBase::WithinLimit(int x, int y, const wxPoint& ref, long long limit) const
{
    // Strict on both axes: with a limit of 3, moving 2 from the reference counts and moving 3 does
    // not.
    return mousemath::Distance(x, ref.x) < limit && mousemath::Distance(y, ref.y) < limit;
}

// Counts a report that lies strictly within LIMIT_MOVE of the anchor on both
// axes; one outside leaves the count as it is.
bool CMouseCtrlBase::CountStill(int x, int y)
{
    if (!WithinLimit(x, y, m_ptAnchor, m_nLimitMove))
        return false;
    ++m_nStillCount;
    return true;
}

bool CMouseCtrlBase::LongPressDue(bool requirePositiveLimit) const
{
    // With true, a LIMIT_COUNT of 0 or less turns long press off. With false and a limit of 0, the
    // first still report already fires. With 120, the 121st still report fires. m_bLongPress keeps
    // it to once per press.
    if (requirePositiveLimit && m_nLimitCount <= 0)
        return false;
    return m_nLimitCount < m_nStillCount && !m_bLongPress;
}

// Once per press: the left button goes up and a right click follows; later
// drag reports move the pointer with no button held.
void CMouseCtrlBase::FireLongPress()
{
    m_bLongPress = true;
    m_nStillCount = 0;
    RightClick();
}

// The actions every injecting variant handles alike; false when `action`
// is not one of them.
bool CMouseCtrlBase::CommonAction(int x, int y, int action)
{
    switch (action) {
    case MOUSE_RIGHT_CLICK:
        RightClick();
        return true;
    case MOUSE_CLICK:
        LeftDown();
        LeftUp();
        return true;
    case MOUSE_MOVE:
        MoveTo(x, y);
        return true;
    default:
        return false;
    }
}

bool CMouseCtrlBase::StandardGesture(int x, int y, int action)
{
    // A true result tells MouseEvent the report is handled and the pointer must not be blended.
    if (action == MOUSE_UP) {
        ReleaseLeft();
    } else if (action == MOUSE_DOWN && !m_bDown) {
        // m_ptLast starts at the press point, so the first blended move goes from there.
        m_ptLast = wxPoint(x, y);
        PressFirst(x, y);
    } else if (action == MOUSE_DOWN) {
        CountStill(x, y);
        if (LongPressDue(true))
            FireLongPress();
        // Only a continued press returns false, so MouseEvent moves the pointer, even after a long
        // press.
        return false;
    } else if (action == MOUSE_REPRESS) {
        // A repress lifts and presses again in place, and only while a press is held.
        if (m_bDown) {
            LeftUp();
            LeftDown();
        }
    } else {
        CommonAction(x, y, action);
    }
    return true;
}

void CMouseCtrlBase::MouseEvent(int x, int y, int action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (StandardGesture(x, y, action))
        return;
    m_ptLast = mousemath::Blend(x, y, m_ptLast, m_fRC1, m_fRC2);
    MoveTo(m_ptLast.x, m_ptLast.y);
}

void CMouseCtrlBase::MouseEventSmooth(int x, int y, int action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (action == MOUSE_UP) {
        bool wasDown = m_bDown;
        ReleaseLeft();
        // The shared filter is reset only when a press ends, so a stray UP keeps the filter state.
        if (wasDown)
            ResetTwoStage();
    } else if (action == MOUSE_DOWN && !m_bDown) {
        PressFirst(x, y);
    } else if (action == MOUSE_DOWN) {
        CountStill(x, y);
        if (LongPressDue(false))
            FireLongPress();
        // The filtered point moves the pointer on every continued press; m_ptLast is not used
        // here.
        wxPoint out = SmoothTwoStage(x, y);
        MoveTo(out.x, out.y);
    } else if (action != MOUSE_REPRESS) {
        CommonAction(x, y, action);
    }
}
