// The Ludik family's touch handlers: soft keys, the single-user pointer with
// its held start, the dual-user full mode and split mode.
#include "CPlexaWorkLudikFamily.h"

#include "CConversionBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "SplitPlan.h"

#include <cstdio>

// ---------------------------------------------------------------- soft keys

bool CPlexaWorkLudikFamily::KeyUnder(const LudikContact& c)
{
    // A negative hit means no soft key lies under the contact.
    int key = m_pSidekey->HitTest(c.x, c.y);
    if (key < 0)
        return false;
    // Status 0 counts as lifted and the row's own touching value counts as pressed. Any other
    // status is passed on as KEY_TOUCH_OTHER.
    KeyTouchState state = c.status == 0                   ? KEY_TOUCH_LIFTED
                          : c.status == m_member.touching ? KEY_TOUCH_PRESSED
                                                          : KEY_TOUCH_OTHER;
    // The latch is told whether split mode is on.
    m_keyLatch.Touch(*m_pSidekey, key, m_bDualSplit, state);
    return true;
}

bool CPlexaWorkLudikFamily::HandleKeyZone()
{
    // Without a side-key process there are no soft keys, and every report goes on to the touch
    // handlers.
    if (!m_pSidekey)
        return false;
    auto lock = TouchLock();
    if (KeyUnder(m_Contact[0]))
        return true;
    // Contact 1 is tested only for rows that allow it, and only when contact 0 is not on a key.
    return m_member.keyZoneContact1 && KeyUnder(m_Contact[1]);
}

// ---------------------------------------------------------------- pointer 1

ScreenPoint CPlexaWorkLudikFamily::ConvertPoint(double x, double y) const
{
    return m_pConversion->Convert(BoardPoint{x, y});
}

bool CPlexaWorkLudikFamily::OnScreen(const ScreenPoint& pt, bool strict) const
{
    // Strict mode refuses the edges. For example, with a width of 1920, x = 0 and x = 1920 are
    // refused strictly but accepted by the loose test.
    if (strict)
        return pt.x > 0 && pt.x < m_nScreenWidth && pt.y > 0 && pt.y < m_nScreenHeight;
    return pt.x >= 0 && pt.x <= m_nScreenWidth && pt.y >= 0 && pt.y <= m_nScreenHeight;
}

void CPlexaWorkLudikFamily::OnCommonTouch()
{
    auto lock = TouchLock();
    const LudikContact& c0 = m_Contact[0];
    const LudikContact& c1 = m_Contact[1];
    const int touching = m_member.touching;
    // Rows without the midpoint flag follow contact 0 whatever contact 1 does. Midpoint rows
    // follow contact 0 alone only while contact 1 is lifted; with both touching they use the
    // midpoint, for example (100,200) and (300,400) give (200,300). Any other pair of statuses
    // releases the pointer.
    if (c0.status == touching && (!m_member.midpoint || c1.status == LUDIK_LIFTED)) {
        m_ptBoard.x = c0.x;
        m_ptBoard.y = c0.y;
        OnTouchDown();
    } else if (m_member.midpoint && c0.status == touching && c1.status == touching) {
        m_ptBoard.x = (c0.x + c1.x) / 2;
        m_ptBoard.y = (c0.y + c1.y) / 2;
        OnTouchDown();
    } else {
        OnTouchUp();
    }
}

void CPlexaWorkLudikFamily::DecideTouchTool()
{
    const unsigned char* d = m_pData.get();
    // The row chooses whether the press comes from record 0 or from the touch press.
    const int press = m_member.pressRecord0 ? LudikRecordPress(d) : LudikTouchPress(d);
    const LudikTouchScale scale = m_member.touchScale;
    // The Ludax scale prints its advised value for every decision, whether or not size reporting
    // is on.
    if (scale == TOUCH_LUDAX) {
        std::printf("iPressVal:%d\n", LudikTouchAdvised(scale, press));
        std::fflush(stdout);
    }
    // While size reporting is on, the companion gets the advised value and no tool verdict is
    // announced.
    if (m_bSendPress) {
        const int advised = LudikTouchAdvised(scale, press);
        if (scale == TOUCH_TENTHS) {
            std::printf("%d\n", static_cast<int>(press * 0.1));
            std::fflush(stdout);
        }
        wxGetApp().AdviseCompanion(wxString::Format("%i", advised));
        return;
    }
    // The verdict weighs the press against the two driver settings on the row's scale.
    AnnounceVerdict(LudikTouchTool(scale, press, m_nValue1, m_nValue2),
                    m_member.verdictNeedsCompanion ? VERDICT_NEEDS_COMPANION : VERDICT_PLAIN);
}

void CPlexaWorkLudikFamily::PressHeld(const ScreenPoint& pt)
{
    // The callback makes the tool decision and marks the first sample as taken, so the touch
    // decides only once.
    m_held.Press(*m_pMouseCtrl, pt.x, pt.y, MOUSE_DOWN, [this] {
        DecideTouchTool();
        m_bFirstSample = false;
    });
}

void CPlexaWorkLudikFamily::OnTouchDown()
{
    auto lock = TouchLock();
    const ScreenPoint pt = ConvertPoint(m_ptBoard.x, m_ptBoard.y);
    // Strict rows drop points outside the screen or on its edge: no down is sent and m_ptScreen
    // keeps its last value.
    if (m_member.strictScreen && !OnScreen(pt, true))
        return;
    m_ptScreen = pt;
    // A held start is used only when a decision is wanted (size reporting or gesture). In dual
    // modes it is used only for rows that hold there; otherwise the down is sent at once.
    const bool deciding = m_bSendPress || m_bGesture;
    const bool dual = m_bDual || m_bDualSplit;
    if (!deciding || (dual && !m_member.holdInDualModes)) {
        m_pMouseCtrl->MouseEvent(pt.x, pt.y, MOUSE_DOWN);
        return;
    }
    PressHeld(pt);
}

void CPlexaWorkLudikFamily::OnTouchUp()
{
    auto lock = TouchLock();
    if (m_member.releasePrint)
        PrintLine(m_member.releasePrint);
    LiftFirstPointer();
    // Re-arming the first sample and clearing the held start lets the next touch decide its tool
    // again.
    m_bFirstSample = true;
    m_held.Reset();
}

// ---------------------------------------------------------------- pointer 2

void CPlexaWorkLudikFamily::OnTouchDown2()
{
    auto lock = TouchLock();
    const ScreenPoint pt = ConvertPoint(m_ptBoard2.x, m_ptBoard2.y);
    m_ptScreen2 = pt;
    // Pointer 2 is forwarded, not sent to the system pointer.
    m_pMouseCtrl->ForwardMouseEvent(pt.x, pt.y, MOUSE_DOWN);
}

void CPlexaWorkLudikFamily::OnTouchUp2()
{
    auto lock = TouchLock();
    if (m_member.releasePrint2)
        PrintLine(m_member.releasePrint2);
    // The up goes to pointer 2's last screen point, because the lifted record's position is not
    // used.
    m_pMouseCtrl->ForwardMouseEvent(m_ptScreen2.x, m_ptScreen2.y, MOUSE_UP);
    m_bKeyDown2 = 0;
}

// ---------------------------------------------------------------- split mode

void CPlexaWorkLudikFamily::OnDualSplit()
{
    auto lock = TouchLock();
    // The dual-user handlers read the 10-byte records of the raw report.
    const LudikContact c1 = LudikRecord(m_pData.get(), 0);
    const LudikContact c2 = LudikRecord(m_pData.get(), 1);
    SplitInput in;
    in.touching1 = c1.status == LUDIK_TOUCHING;
    in.touching2 = c2.status == LUDIK_TOUCHING;
    in.lifted1 = c1.status == LUDIK_LIFTED;
    in.lifted2 = c2.status == LUDIK_LIFTED;
    // A contact that is not touching is converted from board (0, 0).
    const BoardPoint p1{in.touching1 ? (double)c1.x : 0.0, in.touching1 ? (double)c1.y : 0.0};
    const BoardPoint p2{in.touching2 ? (double)c2.x : 0.0, in.touching2 ? (double)c2.y : 0.0};
    in.x1 = m_pConversion->Convert(p1).x;
    in.x2 = m_pConversion->Convert(p2).x;
    in.owner1 = in.owner2 = 0;
    in.mid = SplitMid(m_nMid, m_pConversion->GetTarget());
    // The plan is a list of steps, each taking the board point of contact 1 or contact 2;
    // m_ptBoard2 is passed to every step.
    const SplitPlan plan = PlanLudikSplit(in);
    for (int i = 0; i < plan.count; ++i) {
        const SplitStep& s = plan.steps[i];
        RunSplitStep(s.kind, s.source == SPLIT_FROM_CONTACT2 ? p2 : p1, m_ptBoard2);
    }
}

// ---------------------------------------------------------------- full mode

void CPlexaWorkLudikFamily::OnDualFull()
{
    ProcessContacts();
}

void CPlexaWorkLudikFamily::AddFrameContact(const LudikContact& c)
{
    m_ptBoard.x = c.x;
    m_ptBoard.y = c.y;
    // m_ptBoard and m_ptScreen end a report holding the last touching contact, even one left out
    // of the frame.
    const ScreenPoint pt = ConvertPoint(c.x, c.y);
    m_ptScreen = pt;
    // Whether the screen edges are refused follows the row. A point off the screen is left out of
    // the frame's users.
    if (OnScreen(pt, m_member.strictFrameScreen))
        m_full.Add(pt.x, pt.y);
}

void CPlexaWorkLudikFamily::ProcessContacts()
{
    auto lock = TouchLock();
    const unsigned char* d = m_pData.get();
    LudikFramePart part;
    if (m_member.frames == FRAMES_COUNTED) {
        // For counted frames, the count byte and the chunks still expected decide how many records
        // this report carries and whether it starts or completes a frame.
        part = PlanLudikFramePart(d[m_member.countByte], m_nChunksLeft);
    } else {
        // Uncounted rows treat each report as a whole frame of RecordsPerReport records, which the
        // Ludik variant can change.
        part.records = RecordsPerReport();
        part.startsFrame = part.completes = true;
    }
    m_nChunksLeft = part.chunksLeft;
    // The count is capped so a large count byte cannot read past the report's records.
    if (part.records > LUDIK_MAX_RECORDS)
        part.records = LUDIK_MAX_RECORDS;
    if (part.startsFrame) {
        // Pending contacts are cleared only when a frame starts, so the records of later reports
        // add to the same frame.
        m_full.Clear();
        // A frame's tool is decided from its first report: its record 0 is
        // the frame's first contact.
        m_bFrameMayDecide = m_member.frameLiftStep;
        // For rows with the lift step, a lifted first record clears key 1, re-arms the first
        // sample, and stops this frame from deciding a tool.
        if (m_member.frameLiftStep && d[1] == LUDIK_LIFTED) {
            m_bKeyDown1 = 0;
            m_bFirstSample = true;
            m_bFrameMayDecide = false;
        }
        // The press is kept from the first report because FinishFrame runs on the last one.
        m_nFramePress = LudikRecordPress(d);
    }
    for (int i = 0; i < part.records; ++i) {
        const LudikContact c = LudikRecord(d, i);
        if (c.status == LUDIK_TOUCHING)
            AddFrameContact(c);
    }
    if (part.completes)
        FinishFrame(m_bFrameMayDecide, m_nFramePress);
}

void CPlexaWorkLudikFamily::ReportPressTool(int press)
{
    // A tool is reported once per touch, and only while size reporting or gesture is on.
    if (!(m_bSendPress || m_bGesture) || !m_bFirstSample)
        return;
    // Size reporting sends the raw press to the companion and takes precedence over the gesture
    // verdict.
    if (m_bSendPress)
        wxGetApp().AdviseCompanion(wxString::Format("%i", press));
    else
        AnnounceVerdict(LudikFrameTool(m_member.frameScale, press, m_nValue1, m_nValue2),
                        VERDICT_PRINT);
    m_bFirstSample = false;
}

void CPlexaWorkLudikFamily::FinishFrame(bool decide, int press)
{
    // Contacts are tracked before the tool is reported and before the frame acts.
    m_full.Track();
    if (decide && m_member.frameScale != FRAME_NONE)
        ReportPressTool(press);
    // Only the first style flag comes from the row; the other two are always false here.
    const FullFrameStyle style{m_member.sendSsup, false, false};
    ActOnFullFrame(m_full, style);
}
