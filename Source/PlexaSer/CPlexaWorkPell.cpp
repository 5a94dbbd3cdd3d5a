// The Pell camera boards: the read loop, the pointer in single-user and both
// dual-user modes, the pen-tray buttons, soft keys and calibration.
#include "CPlexaWorkPell.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "SplitPlan.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Config section for this board; it becomes m_strWorkType and is where LoadPenKeySettings reads
// the pen-button choices.
const char* const kPellSection = "PlexaWorkPell";
// Whole camera picture, in camera pixels.
const int kCamWidth = 320;
// The whole camera picture, passed as the region during calibration so samples outside the saved
// work rectangle still arrive.
const int kCamHeight = 240;
// Pause after a record, and while the camera has none queued.
const int kTurnPauseUs = 100;
// Between records the loop pauses 100 µs; when a read returns less than a full record it pauses
// 2000 µs instead.
const int kIdlePauseUs = 2000;

} // namespace

// Indexed by the FRONT and BACK config values in LoadPenKeySettings; only indices
// 0..PEN_CODE_COUNT-1 are used.
const char* const CPlexaWorkPell::s_penCodes[PEN_CODE_COUNT] = {
    "anew", "save", "prev", "next", "moue", "pend", "earh", "pend", "pend", "pend", "pend"};

// Ids of -1 mean that neither the local nor the remote pointer holds a tracked contact in full
// dual mode.
CPlexaWorkPell::CPlexaWorkPell()
    : m_ptBoard2{0.0, 0.0},
      m_nLocalId(-1),
      m_nRemoteId(-1),
      m_contact{{0, 0, 0}, {0, 0, 0}},
      m_nRegionRequest(REGION_NONE)
{
    m_strWorkType = kPellSection;
    m_nDataLen = PELL_RECORD_LEN;
    // Two contacts plus as many released tracks: no growth per record.
    m_vecContacts.reserve(8);
}

CPlexaWorkPell::~CPlexaWorkPell()
{
    std::printf("$########in CPlexaWorkPell::~CPlexaWorkPell()\n");
    std::fflush(stdout);
}

void CPlexaWorkPell::PrintLine(const char* text) const
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the loop

wxThread::ExitCode CPlexaWorkPell::Entry()
{
    // The work-region request is posted and applied before the first read, so the camera reports
    // only the work area from the start.
    m_nRegionRequest = REGION_WORK;
    ApplyRegionRequest();
    while (!TestDestroy() && m_state != WORK_STOP) {
        // Applied every turn, so a region change posted by Control on another thread takes effect
        // before the next read.
        ApplyRegionRequest();
        const int got = ReadPacket(m_pData.get(), PELL_RECORD_LEN);
        // Only a complete record is processed; a partial read is dropped and the loop waits
        // longer.
        if (got == PELL_RECORD_LEN) {
            ProcessPacket();
            std::this_thread::sleep_for(std::chrono::microseconds(kTurnPauseUs));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(kIdlePauseUs));
        }
    }
    return 0;
}

void CPlexaWorkPell::ProcessPacket()
{
    ApplyRegionRequest();
    if (!ParsePacket())
        return;
    // Read once, so every branch below sees the same state even if Control changes m_state
    // meanwhile.
    const unsigned state = m_state;
    if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        OnOrient();
        return;
    }
    if (state != WORK_NORMAL)
        return;
    const int s1 = m_contact[0].state, s2 = m_contact[1].state;
    // A pen key on either contact takes precedence over touch handling, and the front key is
    // checked before the back key.
    if (s1 == PELL_FRONT_KEY || s2 == PELL_FRONT_KEY) {
        OnPacketKind4();
        PrintLine("前键....");
        return;
    }
    if (s1 == PELL_BACK_KEY || s2 == PELL_BACK_KEY) {
        OnPacketKind5();
        PrintLine("后键....");
        return;
    }
    std::printf("(%d, %d)\n", s1, s2);
    std::fflush(stdout);
    // A soft-key hit consumes the record, so the pointer does not move while a frame key is used.
    if (CheckSoftKeys())
        return;
    OnTouchByMode();
}

int CPlexaWorkPell::GetPacketKind()
{
    // Every record gets the same kind; nothing in the data is examined.
    return PACKET_KEY;
}

bool CPlexaWorkPell::ParsePacket()
{
    if (!m_pData)
        return false;
    // A record the decoder drops makes ProcessPacket return without acting.
    return DecodePellRecord(m_pData.get(), m_nDataLen, m_contact) != PELL_RECORD_DROPPED;
}

// ---------------------------------------------------------------- region

void CPlexaWorkPell::PassWorkRect()
{
    if (!m_pDev || !m_pConversion)
        return;
    const WorkRect rc = m_pConversion->GetWorkRect();
    // SetRegion takes its arguments in the order x max, x min, y min, y max; the whole-picture
    // call below uses the same order.
    m_pDev->SetRegion(rc.nXMax, rc.nXMin, rc.nYMin, rc.nYMax);
}

void CPlexaWorkPell::ApplyRegionRequest()
{
    // Exchange takes the request and clears it in one step, so each posting is applied once; a
    // second posting before this runs replaces the first.
    const int request = m_nRegionRequest.exchange(REGION_NONE);
    if (request == REGION_WORK) {
        PassWorkRect();
        if (m_pSidekey)
            m_pSidekey->LoadSettings();
    } else if (request == REGION_WHOLE && m_pDev) {
        m_pDev->SetRegion(kCamWidth, 0, 0, kCamHeight);
    }
}

// ---------------------------------------------------------------- conversion

bool CPlexaWorkPell::ToScreen(const PellContact& c, int out[2]) const
{
    const double pt[2] = {static_cast<double>(c.x), static_cast<double>(c.y)};
    // False when there is no conversion or the conversion rejects the point.
    return m_pConversion && m_pConversion->ConvertTo(pt, out);
}

int CPlexaWorkPell::ScreenXOf(const PellContact& c) const
{
    // A contact that is not touching converts as the board origin, so the split plan gets a
    // defined x for it.
    const double pt[2] = {c.state == PELL_TOUCH ? static_cast<double>(c.x) : 0.0,
                          c.state == PELL_TOUCH ? static_cast<double>(c.y) : 0.0};
    return m_pConversion ? m_pConversion->Convert(pt).x : 0;
}

// ---------------------------------------------------------------- soft keys

bool CPlexaWorkPell::CheckSoftKeys()
{
    if (!m_pSidekey)
        return false;
    int key = -1, s = 0;
    // Contacts are checked in order 0 then 1, and only touching or released ones count; the first
    // that hits a key decides.
    for (const PellContact& c : m_contact) {
        if (c.state != PELL_TOUCH && c.state != PELL_RELEASED)
            continue;
        int screen[2];
        if (!ToScreen(c, screen))
            continue;
        key = m_pSidekey->HitTest(screen[0], screen[1]);
        if (key >= 0) {
            s = c.state;
            break;
        }
    }
    if (key < 0)
        return false;
    // In split mode keys above 13 belong to the second user. For example, key 15 goes to zone 2
    // with latch m_bKeyDown2, while key 5 goes to zone 1 with m_bKeyDown1.
    const int zone = (m_bDualSplit && key > 13) ? 2 : 1;
    std::atomic<int>& latch = zone == 2 ? m_bKeyDown2 : m_bKeyDown1;
    // The latch presses a key once per touch. A touch while latched is consumed without a repeat,
    // and a release clears the latch.
    if (s == PELL_TOUCH && !latch) {
        m_pSidekey->PressKey(key, zone);
        latch = 1;
    } else if (s == PELL_RELEASED) {
        latch = 0;
    }
    return true;
}

// ---------------------------------------------------------------- single user

void CPlexaWorkPell::OnCommonTouch()
{
    double x, y;
    // When no common point comes out of the two contacts, the record ends the touch.
    if (PellCommonPoint(m_contact, x, y)) {
        m_ptBoard.x = x;
        m_ptBoard.y = y;
        OnTouchDown();
    } else {
        OnTouchUp();
    }
}

void CPlexaWorkPell::OnTouchDown()
{
    const double pt[2] = {m_ptBoard.x, m_ptBoard.y};
    int out[2];
    // If conversion fails, the down is dropped and m_ptScreen keeps the last good position, which
    // OnTouchUp then releases at.
    if (!m_pConversion || !m_pConversion->ConvertTo(pt, out))
        return;
    m_ptScreen.Set(out[0], out[1]);
    m_pMouseCtrl->MouseEvent(out[0], out[1], MOUSE_DOWN);
}

void CPlexaWorkPell::OnTouchDown2()
{
    const double pt[2] = {m_ptBoard2.x, m_ptBoard2.y};
    int out[2];
    if (!m_pConversion || !m_pConversion->ConvertTo(pt, out))
        return;
    m_ptScreen2.Set(out[0], out[1]);
    m_pMouseCtrl->ForwardMouseEvent(out[0], out[1], MOUSE_DOWN);
}

void CPlexaWorkPell::OnTouchUp()
{
    // Lifting also discards any pending calibration point and frees the front-button latch.
    if (m_pOrient)
        m_pOrient->ResetPoint();
    m_bKeyDown1 = 0;
    if (m_pMouseCtrl)
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
}

void CPlexaWorkPell::OnTouchUp2()
{
    // The second pointer is released at its last converted position, m_ptScreen2.
    if (m_pMouseCtrl)
        m_pMouseCtrl->ForwardMouseEvent(m_ptScreen2.x, m_ptScreen2.y, MOUSE_UP);
    m_bKeyDown2 = 0;
}

// ---------------------------------------------------------------- split mode

void CPlexaWorkPell::RunSplitStep(const PellStep& step)
{
    // Each step names a contact index; downs copy that contact's board position before converting
    // it.
    switch (step.kind) {
    case PELL_LOCAL_DOWN:
        m_ptBoard.x = m_contact[step.contact].x;
        m_ptBoard.y = m_contact[step.contact].y;
        OnTouchDown();
        break;
    case PELL_REMOTE_DOWN:
        m_ptBoard2.x = m_contact[step.contact].x;
        m_ptBoard2.y = m_contact[step.contact].y;
        OnTouchDown2();
        break;
    case PELL_LOCAL_UP: OnTouchUp(); break;
    case PELL_REMOTE_UP: OnTouchUp2(); break;
    }
}

void CPlexaWorkPell::OnDualSplit()
{
    const int given = m_nMid;
    // Without a conversion, a given line of 1 or more is used and anything else becomes 0. For
    // example, m_nMid -1 gives 0.
    const int mid = m_pConversion ? SplitMid(given, m_pConversion->GetTarget())
                                  : (given >= 1 ? given : 0);
    const bool t1 = m_contact[0].state == PELL_TOUCH;
    const bool t2 = m_contact[1].state == PELL_TOUCH;
    if (!t1)
        PrintLine("In else");
    // The plan is built from each contact's touch flag and screen x against the mid line; its
    // steps run in plan order.
    const PellSplitPlan plan =
        PlanPellSplit(t1, ScreenXOf(m_contact[0]), t2, ScreenXOf(m_contact[1]), mid);
    for (int i = 0; i < plan.count; ++i)
        RunSplitStep(plan.steps[i]);
}

// ---------------------------------------------------------------- full mode

void CPlexaWorkPell::OnDualFull()
{
    // Rebuilt on every record from touching contacts only; after the tracker's Update, each
    // entry's nId and nState are read, with 0 handled as lifted and 1 as held.
    m_vecContacts.clear();
    for (const PellContact& c : m_contact) {
        int screen[2];
        if (c.state == PELL_TOUCH && ToScreen(c, screen))
            m_vecContacts.push_back(TouchPoint(screen[0], screen[1], 1, 0, 0));
    }
    m_tracker.Update(m_vecContacts);

    // Lifted tracks release the pointer that held them first, so their ids are free for assignment
    // below.
    for (const TouchPoint& p : m_vecContacts) {
        if (p.nState != 0)
            continue;
        if (p.nId == m_nLocalId) {
            OnTouchUp();
            m_nLocalId = -1;
        } else if (p.nId == m_nRemoteId) {
            OnTouchUp2();
            m_nRemoteId = -1;
        }
    }
    // Local is assigned before remote, and neither takes the other's id. For example, with both
    // free and tracks 3 and 4 held, local gets 3 and remote gets 4.
    if (m_nLocalId == -1)
        for (const TouchPoint& p : m_vecContacts)
            if (p.nState == 1 && p.nId >= 0 && p.nId != m_nRemoteId) {
                m_nLocalId = p.nId;
                break;
            }
    if (m_nRemoteId == -1)
        for (const TouchPoint& p : m_vecContacts)
            if (p.nState == 1 && p.nId >= 0 && p.nId != m_nLocalId) {
                m_nRemoteId = p.nId;
                break;
            }
    std::printf("**Quendor**size>> %d\n", static_cast<int>(m_vecContacts.size()));
    std::fflush(stdout);

    // Smoothed positions drive the pointers; a track held by neither pointer, such as a third
    // contact, is ignored.
    for (const TouchPoint& p : m_vecContacts) {
        if (p.nId < 0)
            continue;
        const int x = static_cast<int>(p.SmoothX());
        const int y = static_cast<int>(p.SmoothY());
        if (p.nId == m_nLocalId) {
            m_ptScreen.Set(x, y);
            if (p.nState == 1) {
                m_pMouseCtrl->MouseEvent(x, y, MOUSE_DOWN);
            } else {
                OnTouchUp();
                m_nLocalId = -1;
            }
        } else if (p.nId == m_nRemoteId) {
            m_ptScreen2.Set(x, y);
            if (p.nState == 1) {
                m_pMouseCtrl->ForwardMouseEvent(x, y, MOUSE_DOWN);
            } else {
                OnTouchUp2();
                m_nRemoteId = -1;
            }
        }
    }
}

// ---------------------------------------------------------------- pen buttons

void CPlexaWorkPell::OnPacketKind4()
{
    // The latch makes a held front button act once; OnTouchUp or a soft-key release clears it.
    if (m_bKeyDown1)
        return;
    g_bInBoardFrame = false;
    if (m_pSidekey)
        m_pSidekey->StartSoftKey("front");
    // The click lands at the last pointer position, and only when AskCompanionForButton returns
    // true.
    if (AskCompanionForButton() && m_pMouseCtrl)
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_CLICK);
    m_bKeyDown1 = 1;
}

void CPlexaWorkPell::OnPacketKind5()
{
    if (m_bKeyDown1)
        return;
    g_bInBoardFrame = false;
    // The back button informs the companion but never clicks, whatever the answer.
    AskCompanionForButton();
    if (m_pSidekey)
        m_pSidekey->StartSoftKey("back");
    m_bKeyDown1 = 1;
}

bool CPlexaWorkPell::LoadPenKeySettings()
{
    // Is_Default 1 selects the fixed codes, and 0 with both indices in range selects table
    // entries. Any other combination keeps the previous codes; for example, FRONT=3 gives
    // s_penCodes[3].
    int isDefault = 1, front = 0, back = 0;
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        // A missing element reads as the defaults.
        cfg.ReadInt(kPellSection, "MelkPANSET", "Is_Default", &isDefault, 1);
        cfg.ReadInt(kPellSection, "MelkPANSET", "FRONT", &front, 0);
        cfg.ReadInt(kPellSection, "MelkPANSET", "BACK", &back, 0);
    }
    if (isDefault == 1) {
        m_strFrontCode = "elfc";
        m_strBackCode = "elbc";
    } else if (isDefault == 0 && front >= 0 && front < PEN_CODE_COUNT && back >= 0 &&
               back < PEN_CODE_COUNT) {
        m_strFrontCode = s_penCodes[front];
        m_strBackCode = s_penCodes[back];
    }
    std::printf("front:%s back:%s\n", (const char*)m_strFrontCode.mb_str(),
                (const char*)m_strBackCode.mb_str());
    std::fflush(stdout);
    // Close is called whether or not Open succeeded.
    cfg.Close();
    // The side-key process receives whichever codes are current, including unchanged ones.
    if (m_pSidekey) {
        m_pSidekey->SetFrontCode(m_strFrontCode);
        m_pSidekey->SetBackCode(m_strBackCode);
    }
    return true;
}

// ---------------------------------------------------------------- calibration

void CPlexaWorkPell::OnOrient()
{
    // Calibration takes the first touching contact, 0 before 1; with none touching, the partial
    // point is discarded.
    const unsigned state = m_state;
    const PellContact* c = nullptr;
    if (m_contact[0].state == PELL_TOUCH) {
        PrintLine("1");
        c = &m_contact[0];
    } else if (m_contact[1].state == PELL_TOUCH) {
        PrintLine("2");
        c = &m_contact[1];
    } else {
        PrintLine("0");
        m_pOrient->ResetPoint();
        return;
    }
    m_ptBoard.x = c->x;
    m_ptBoard.y = c->y;
    // Screen calibration samples raw camera coordinates, while side-key calibration converts to
    // screen pixels and skips the record if conversion fails.
    int sample[2] = {c->x, c->y};
    // Side keys of the camera boards are measured in screen pixels.
    if (state == WORK_ORIENT_SIDEKEY && !ToScreen(*c, sample))
        return;
    // False means the run is not complete, so the board stays in calibration state.
    if (!m_pOrient->AddSample(sample[0], sample[1]))
        return;
    const double pt[2] = {m_ptBoard.x, m_ptBoard.y};
    const ScreenPoint p = m_pConversion->Convert(pt);
    m_ptScreen = p;
    m_pMouseCtrl->MouseEvent(p.x, p.y, MOUSE_MOVE);
    // After a finished run the conversion or the side keys are reloaded, the work rectangle is
    // passed back to the camera, and normal work resumes.
    if (state == WORK_ORIENT_SCREEN) {
        m_pConversion->Update();
        PassWorkRect();
    } else {
        m_pSidekey->LoadSettings();
        PassWorkRect();
    }
    m_state = WORK_NORMAL;
}

// ---------------------------------------------------------------- commands

bool CPlexaWorkPell::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_ORIENT_CANCEL:
        // Only arg 0 cancels, returning to normal work and requesting the work region; other args
        // are accepted without effect.
        if (arg == 0) {
            m_state = WORK_NORMAL;
            m_nRegionRequest = REGION_WORK;
        }
        return true;
    case CONTROL_ORIENT_SCREEN:
    case CONTROL_ORIENT_SIDEKEY:
        // The whole picture is requested before the base class enters calibration, so the first
        // samples can come from anywhere on the camera.
        m_nRegionRequest = REGION_WHOLE;
        return CPlexaWorkBase::Control(command, arg);
    case CONTROL_PEN_SETTINGS:
        return LoadPenKeySettings();
    case CONTROL_DUAL_OFF:
        // The camera board forgets the companion's split line with the mode.
        ControlDualUser(command, arg);
        // The kept split line is cleared as well as the mode.
        m_nMid = -1;
        return true;
    case CONTROL_DUAL:
    case CONTROL_DUAL_SPLIT:
    case CONTROL_SPLIT_X:
        return ControlDualUser(command, arg);
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}

// This board does nothing for this event.
void CPlexaWorkPell::OnPellReserved() {}
