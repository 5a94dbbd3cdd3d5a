// Side keys: code table, soft-key hit test and the key state machine.
#include "CSidekeyProcess.h"

#include "BoardTraits.h"
#include "CConfigXML.h"
#include "CMouseCtrlBase.h"
#include "CPlexaApp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kKeyCodes[14] = {"anew", "save", "prev", "next", "mous", "bpen", "rpen",
                                   "lpen", "gpen", "eare", "cust", "cusp", "orient", "board"};

// Tag of the second user, put before pen-group codes pressed in zone 2.
const char kSecondUserTag[] = "#ZQ@Stu";
// Size of the text buffer a code is sent from.
const size_t kSendBufSize = 15;
// Characters of a code that go out.
const size_t kCodeChars = 4;

// Largest key position taken from config.xml, in board units. Boards report
// 16-bit coordinates; anything far beyond (or not a number at all) is a
// damaged entry, and the key keeps the position it had. The bound keeps the
// computed key size and its hit box products well inside an int.
const double kMaxKeyPosition = 1.0e6;

bool UsableKeyPosition(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxKeyPosition;
}

// A timer fire earlier than this after the latest press belongs to an older
// start of the timer: the start for the latest press is still on its way
// and will fire in time. The timer runs 500 ms after the start event, which
// is handled after the press, so a fire for the latest press never comes
// sooner than 500 ms.
const std::chrono::milliseconds kMinKeyAge(450);

std::atomic<int> g_nStartSoftKeyCount{0};

} // namespace

CSidekeyProcess::CSidekeyProcess(bool bHasHand, const wxString& workType)
    : m_strWorkType(workType),
      m_bHasHand(bHasHand),
      m_bSoftKey(false),
      m_nKeySize(0),
      m_nZone(0),
      m_strFrontCode("elfc"),
      m_strBackCode("elbc"),
      m_nHitHalfWidth(0),
      m_nHitHalfHeight(0),
      m_nCurZone(0),
      m_bArmed(false),
      m_pMouseCtrl(nullptr)
{
    for (const char* code : kKeyCodes)
        m_arrKeys.Add(code);
    for (SidekeyPoint& pt : m_ptKey)
        pt = SidekeyPoint{0.0, 0.0};
}

CSidekeyProcess::~CSidekeyProcess() = default;

void CSidekeyProcess::LoadSettings()
{
    double xy[2 * KEY_COUNT];
    double kept[2 * KEY_COUNT];
    {
        std::lock_guard<std::mutex> lock(m_geomMutex);
        for (int i = 0; i < KEY_COUNT; ++i) {
            xy[2 * i] = m_ptKey[i].x;
            xy[2 * i + 1] = m_ptKey[i].y;
        }
    }
    std::memcpy(kept, xy, sizeof kept);
    int flag = 0;
    const std::string section(m_strWorkType.utf8_str().data());
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.ReadDoublePairs(section.c_str(), "HOTKEY", "key", KEY_COUNT, xy);
        cfg.ReadInt(section.c_str(), "Flag", "Enable_Soft_Sidekey", &flag, 0);
    }
    cfg.Close();
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (!UsableKeyPosition(xy[2 * i]) || !UsableKeyPosition(xy[2 * i + 1])) {
            std::printf("Sidekey: key %d position (%g,%g) is refused, kept (%g,%g)\n", i,
                        xy[2 * i], xy[2 * i + 1], kept[2 * i], kept[2 * i + 1]);
            xy[2 * i] = kept[2 * i];
            xy[2 * i + 1] = kept[2 * i + 1];
        }
    }
    std::fflush(stdout);

    // Six vertical gaps between neighbouring keys of both strips; a strip
    // measured from bottom to top has negative gaps, so their sizes count.
    static const int kGapPairs[6][2] = {{1, 2}, {5, 6}, {12, 13}, {16, 17}, {24, 25}, {26, 27}};
    double gaps = 0.0;
    for (const auto& p : kGapPairs)
        gaps += std::fabs(xy[2 * p[1] + 1] - xy[2 * p[0] + 1]);
    const int size = static_cast<int>(gaps * 5.0 / 48.0);
    const bool wide = HasHabit(m_strWorkType, HABIT_WIDE_SIDEKEYS);
    {
        std::lock_guard<std::mutex> lock(m_geomMutex);
        for (int i = 0; i < KEY_COUNT; ++i)
            m_ptKey[i] = SidekeyPoint{xy[2 * i], xy[2 * i + 1]};
        m_nKeySize = size;
        m_nHitHalfWidth = size * (wide ? 13 : 9) / 25;
        m_nHitHalfHeight = size * 12 / 25;
    }
    m_bSoftKey = !m_bHasHand && flag != 0;
}

void CSidekeyProcess::ReloadFlag()
{
    int flag = 0;
    const std::string section(m_strWorkType.utf8_str().data());
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH))
        cfg.ReadInt(section.c_str(), "Flag", "Enable_Soft_Sidekey", &flag, 0);
    cfg.Close();
    m_bSoftKey = !m_bHasHand && flag != 0;
}

int CSidekeyProcess::GetKeySize() const
{
    std::lock_guard<std::mutex> lock(m_geomMutex);
    return m_nKeySize;
}

int CSidekeyProcess::HitTest(int x, int y) const
{
    if (!m_bSoftKey)
        return -1;
    // Boards report a point just left of the edge as a small negative number
    // in 16 bits.
    if (x > 60000)
        x -= 65535;
    std::lock_guard<std::mutex> lock(m_geomMutex);
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (std::fabs(m_ptKey[i].x - x) < m_nHitHalfWidth &&
            std::fabs(m_ptKey[i].y - y) < m_nHitHalfHeight)
            return i;
    }
    return -1;
}

void CSidekeyProcess::PressKey(int index, int zone)
{
    if (index < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        m_nZone = zone;
    }
    StartKey(m_arrKeys[index % 14], zone);
}

void CSidekeyProcess::StartSoftKey(const wxString& code)
{
    int zone;
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        zone = m_nZone;
    }
    StartKey(code, zone);
}

void CSidekeyProcess::StartKey(const wxString& code, int zone)
{
    std::printf("%d>>>StartSoftKey:%s\n", ++g_nStartSoftKeyCount, (const char*)code.mb_str());
    std::fflush(stdout);

    std::lock_guard<std::mutex> lock(m_keyMutex);
    if (!m_bArmed) {
        BeginKeyLocked(code, zone, true);
    } else if (m_strCurKey != code) {
        StopTimerLocked();
        FinishPendingLocked();
        BeginKeyLocked(code, zone, true);
    } else {
        DoublePressLocked(code, zone);
    }
}

void CSidekeyProcess::BeginKeyLocked(const wxString& code, int zone, bool announce)
{
    if (announce) {
        if (code == "front" && m_strFrontCode == "elfc")
            wxGetApp().OnSend("elfc", 4);
        else if (code == "back" && m_strBackCode == "elbc")
            wxGetApp().OnSend("elbc", 4);
    }
    m_strCurKey = code;
    m_nCurZone = zone;
    m_bArmed = true;
    m_tArmed = Clock::now();
    wxGetApp().PostAppEvent(APP_EVENT_SIDEKEY_TIMER);
}

void CSidekeyProcess::DoublePressLocked(const wxString& code, int zone)
{
    if (code == "front" && m_strFrontCode == "elfc") {
        m_strCurKey.clear();
        wxGetApp().OnSend("elfd", 4);
        StopTimerLocked();
    } else if (code == "back") {
        StopTimerLocked();
        if (m_strBackCode == "elbc") {
            wxGetApp().OnSend("elbd", 4);
        } else {
            SendCodeLocked(m_strBackCode, true, zone);
            SendCodeLocked(m_strBackCode, true, zone);
        }
        m_strCurKey.clear();
        wxGetApp().PostAppEvent(APP_EVENT_START_SOFTWARE);
    } else if (const char* dbl = DoubleCodeOf(code)) {
        m_strCurKey.clear();
        SendCodeLocked(dbl, false, zone);
        StopTimerLocked();
    } else {
        // Any other key pressed twice: the first press completes now and the
        // second starts its own 500 ms.
        StopTimerLocked();
        FinishPendingLocked();
        BeginKeyLocked(code, zone, false);
    }
}

void CSidekeyProcess::FinishKey()
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    if (!m_bArmed)
        return;
    if (Clock::now() - m_tArmed < kMinKeyAge)
        return;
    m_bArmed = false;
    FinishPendingLocked();
}

void CSidekeyProcess::FinishPendingLocked()
{
    const wxString& key = m_strCurKey;
    if (key.empty())
        return;
    if (key == "orient") {
        wxGetApp().PostAppEvent(APP_EVENT_ORIENT_RUN);
    } else if (key == "board") {
        wxGetApp().PostAppEvent(APP_EVENT_START_SOFTWARE);
    } else if (key == "front") {
        if (m_strFrontCode != "elfc")
            SendCodeLocked(m_strFrontCode, true, m_nCurZone);
    } else if (key == "back") {
        if (!g_bInBoardFrame)
            RightClickLocked();
        if (m_strBackCode != "elbc")
            SendCodeLocked(m_strBackCode, true, m_nCurZone);
    } else {
        SendCodeLocked(key, false, m_nCurZone);
    }
}

void CSidekeyProcess::RightClickLocked()
{
    if (!m_pMouseCtrl)
        return;
    int x = 0, y = 0;
    if (m_fnLastPoint)
        m_fnLastPoint(x, y);
    m_pMouseCtrl->MouseEvent(x, y, MOUSE_RIGHT_CLICK);
}

void CSidekeyProcess::StopTimerLocked()
{
    m_bArmed = false;
    wxGetApp().StopSideKeyTimer();
}

void CSidekeyProcess::SendCode(const wxString& code, bool bPlain)
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    SendCodeLocked(code, bPlain, m_nZone);
}

void CSidekeyProcess::SendCodeLocked(const wxString& code, bool bPlain, int zone)
{
    char text[kSendBufSize] = {0};
    size_t len = 0;
    if (!bPlain && zone == 2 && IsPenGroup(code)) {
        std::memcpy(text, kSecondUserTag, sizeof(kSecondUserTag) - 1);
        len = sizeof(kSecondUserTag) - 1;
    }
    const wxString cut = code.Left(kCodeChars);
    const wxScopedCharBuffer head = cut.utf8_str();
    const size_t room = kSendBufSize - 1 - len;
    const size_t n = head.length() < room ? head.length() : room;
    std::memcpy(text + len, head.data(), n);
    len += n;
    wxGetApp().OnSend(text, static_cast<int>(len));
}

bool CSidekeyProcess::IsPenGroup(const wxString& code)
{
    static const char* const kPenGroup[] = {"bpen", "rpen", "lpen", "gpen", "eare",
                                            "mous", "bped", "rped", "lped", "gped"};
    for (const char* c : kPenGroup)
        if (code == c)
            return true;
    return false;
}

const char* CSidekeyProcess::DoubleCodeOf(const wxString& code)
{
    if (code == "bpen")
        return "bped";
    if (code == "rpen")
        return "rped";
    if (code == "lpen")
        return "lped";
    if (code == "gpen")
        return "gped";
    return nullptr;
}

void CSidekeyProcess::SetPointer(CMouseCtrlBase* mouse, PointSource lastPoint)
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    m_pMouseCtrl = mouse;
    m_fnLastPoint = std::move(lastPoint);
}

void CSidekeyProcess::SetFrontCode(const wxString& code)
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    m_strFrontCode = code;
}

void CSidekeyProcess::SetBackCode(const wxString& code)
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    m_strBackCode = code;
}
