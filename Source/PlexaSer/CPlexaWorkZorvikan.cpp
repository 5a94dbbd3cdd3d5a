// The Zorvikan board: two report lengths, frames over two reports, nine
// users.
#include "CPlexaWorkZorvikan.h"

#include "CDeviceBase.h"

#include <atomic>
#include <cstdio>

namespace {

// The contact count of the last first report: the second report of a frame
// only knows its contacts from it.
std::atomic<int> s_lastFrameCount{-1};

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

const unsigned char CPlexaWorkZorvikan::s_startCommand[ZORV_REPORT_LEN] = {
    0x09, 0x53, 0x73, 0x01, 0xCC, 0x03, 0x00, 0x00, 0x00, 0x20};

CPlexaWorkZorvikan::CPlexaWorkZorvikan()
    : CPlexaWorkZorvFamily("PlexaWorkZorvik", ZORVIKAN_USERS, ZORVIKAN_FRAME_CONTACTS),
      m_nReadLen(ZORV_REPORT_LEN)
{
}

CPlexaWorkZorvikan::~CPlexaWorkZorvikan() = default;

int CPlexaWorkZorvikan::LastFrameCount()
{
    return s_lastFrameCount.load();
}

void CPlexaWorkZorvikan::ResetLastFrameCount()
{
    s_lastFrameCount = -1;
}

wxThread::ExitCode CPlexaWorkZorvikan::Entry()
{
    std::printf("ggg:%d\n", ProcessReconnectLimit());
    std::fflush(stdout);
    RunLoop(false);
    return 0;
}

void CPlexaWorkZorvikan::ProcessReport(int len)
{
    if (!m_pData || !AcceptLength(len))
        return;
    m_nReadLen = len;
    PrintReport(m_pData.get(), len, 2);
    if (len == ZORV_KEY_REPORT_LEN) {
        std::printf("x=%d,y=%d\n", m_report.contact[0].x, m_report.contact[0].y);
        std::fflush(stdout);
    }
    if (!CheckPacket() || !ParsePacket())
        return;
    const bool key = len == ZORV_KEY_REPORT_LEN;
    switch (m_state.load()) {
    case WORK_NORMAL: {
        auto lock = TouchLock();
        if (key) {
            CheckKeyTouch();
        } else if (m_bDual || m_bDualSplit) {
            OnFullTouch();
            PrintLine("onfull................");
        } else {
            OnCommonTouch();
        }
        break;
    }
    case WORK_ORIENT_SCREEN:
        // Screen marks come as touches; key reports are not marks.
        if (!key) {
            PrintLine("ONORIENT");
            OnOrient();
        }
        break;
    case WORK_ORIENT_SIDEKEY:
        // Side-key marks come as key reports only.
        if (key)
            OnOrient();
        break;
    default:
        break;
    }
}

bool CPlexaWorkZorvikan::CheckPacket()
{
    return m_pData && (m_pData[0] == ZORVIKAN_KEY_ID || m_pData[0] == ZORVIKAN_TOUCH_ID);
}

bool CPlexaWorkZorvikan::ParsePacket()
{
    return DecodeZorvikanReport(m_pData.get(), m_nReadLen, m_report);
}

bool CPlexaWorkZorvikan::CheckKeyTouch()
{
    int flag = m_report.keyFlag;
    return KeyTouch(flag == 0                       ? KEY_TOUCH_LIFTED
                    : flag == ZORVIKAN_KEY_TOUCHING ? KEY_TOUCH_PRESSED
                                                    : KEY_TOUCH_OTHER);
}

void CPlexaWorkZorvikan::OnCommonTouch()
{
    auto lock = TouchLock();
    const ContactRecord& c1 = m_report.contact[0];
    // Two contacts do not make a midpoint on this board: they release.
    if (c1.status == ZORVIKAN_TOUCHING && m_report.contact[1].status == ZORVIKAN_LIFTED) {
        m_ptBoard.x = c1.x;
        m_ptBoard.y = c1.y;
        OnTouchDown();
    } else {
        OnTouchUp();
    }
}

void CPlexaWorkZorvikan::OnFullTouch()
{
    auto lock = TouchLock();
    const ContactRecord& c1 = m_report.contact[0];
    const bool lifted = c1.status == ZORVIKAN_LIFTED;
    if (lifted)
        FullContactOneLifted();
    ZorvikanFramePart part = PlanZorvikanFramePart(m_report.frameCount, s_lastFrameCount);
    if (!part.take)
        return;
    s_lastFrameCount = part.lastCount;
    // A first report starts a new frame, even when the second report of the
    // frame before never came.
    if (m_report.frameCount != 0)
        m_full.Clear();
    for (int i = 0; i < part.records; ++i)
        if (m_report.contact[i].status == ZORVIKAN_TOUCHING)
            FullAdd(m_report.contact[i], false);
    if (!part.completes)
        return;
    FullFinish(part.measured && !lifted, FullModeSize(c1), {true, true, false});
}

void CPlexaWorkZorvikan::OnOrient()
{
    bool touching = m_report.reportId == ZORVIKAN_KEY_ID ? m_report.keyFlag != 0
                                                         : m_report.contact[0].status != 0;
    OrientStep(touching, ORIENT_PRINT_ZORVIK);
}
