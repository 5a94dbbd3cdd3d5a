// The Ludo touch frame: settings, the configuration handshake, touch reports
// (position, tool sizes, measurement, the B2 hold), release and calibration.
#include "CPlexaWorkLudo.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Names both the work type and the config section of every Ludo setting.
const char* const LUDO_SECTION = "PlexaWorkLudo";

// Pauses are taken in steps this long, so a stop request ends them soon.
const int kPauseStepMs = 10;

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

// Static, so the hold count is shared by every Ludo instance.
int CPlexaWorkLudo::s_nHoldCount = 0;

CPlexaWorkLudo::CPlexaWorkLudo()
    : m_nValue1(0),
      m_nValue2(0),
      m_bGesture(0),
      m_bSendPress(false),
      m_bFirstSample(true),
      m_bHoldDone(false),
      m_nDiag(0)
{
    m_strWorkType = LUDO_SECTION;
    m_nDataLen = ludo::PACKET_LEN;
    // The key-code map starts empty.
    m_mapKeyCode.clear();
}

CPlexaWorkLudo::~CPlexaWorkLudo() = default;

// ---------------------------------------------------------------- binding

bool CPlexaWorkLudo::Init(CDeviceBase* dev)
{
    // The steps run in order: device binding, then settings (which send a gesture command), then
    // the handshake. A failure at any step leaves the board unbound.
    if (!CPlexaWorkBase::Init(dev))
        return false;
    if (!LoadDriverSettings())
        return false;
    if (DataHeadCheck())
        return true;
    PrintLine("**ZQLog**Ludo board did not finish its configuration: not bound");
    return false;
}

// The result is true even when config.xml cannot be read; all three values are then 0 and gesture
// off is sent.
bool CPlexaWorkLudo::LoadDriverSettings()
{
    int v1 = 0, v2 = 0, gesture = 0;
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.ReadInt(LUDO_SECTION, "DriverSet", "VALUE1_T", &v1, 0);
        cfg.ReadInt(LUDO_SECTION, "DriverSet", "VALUE2_T", &v2, 0);
        cfg.ReadInt(LUDO_SECTION, "DriverSet", "GESTURE_T", &gesture, 0);
    }
    cfg.Close();
    m_nValue1 = v1;
    m_nValue2 = v2;
    m_bGesture = gesture;
    // Only a gesture value of exactly 1 turns gestures on; any other value sends off.
    SendCommand(gesture == 1 ? ludo::CMD_GESTURE_ON : ludo::CMD_GESTURE_OFF);
    std::printf("*****VALUE1=%d VALUE2=%d m_bGesture=%d\n", v1, v2, gesture);
    std::fflush(stdout);
    return true;
}

bool CPlexaWorkLudo::SendCommand(unsigned char code, unsigned char p1, unsigned char p2)
{
    unsigned char cmd[ludo::PACKET_LEN];
    ludo::MakeCommand(cmd, code, p1, p2);
    // The command counts as sent only when a whole packet is written, and it is tried up to
    // COMMAND_TRIES times.
    for (int i = 0; i < COMMAND_TRIES; ++i)
        if (WritePacket(cmd, ludo::PACKET_LEN) == ludo::PACKET_LEN)
            return true;
    return false;
}

int CPlexaWorkLudo::SendStartCommand()
{
    unsigned char cmd[ludo::PACKET_LEN];
    ludo::MakeCommand(cmd, ludo::CMD_START);
    // Unlike SendCommand, the start command is written once and the write count is returned as it
    // is.
    return WritePacket(cmd, ludo::PACKET_LEN);
}

// ---------------------------------------------------------------- handshake

bool CPlexaWorkLudo::StopRequested()
{
    // The handshake runs on the worker (after a reconnection) or on the
    // hot-plug thread (Init); either is asked to stop through its own
    // thread object. The main thread is never stopped this way.
    wxThread* self = wxThread::This();
    // On the main thread This() is null, so pauses there are never cut short.
    return self && self->TestDestroy();
}

bool CPlexaWorkLudo::PauseUnlessStopped(int ms)
{
    // The pause checks for a stop before each step and once after the last. For example, 25 ms
    // sleeps 10, 10 and 5; 0 ms does not sleep and only checks.
    for (int waited = 0; waited < ms; waited += kPauseStepMs) {
        if (StopRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kPauseStepMs, ms - waited)));
    }
    return !StopRequested();
}

void CPlexaWorkLudo::PrintBytes(const unsigned char* p)
{
    static const char hex[] = "0123456789ABCDEF";
    char line[ludo::PACKET_LEN * 3 + 1];
    for (int i = 0; i < ludo::PACKET_LEN; ++i) {
        // Each byte becomes two hex digits and a space. The line has no terminating null and is
        // written with fwrite, ending in a newline.
        line[i * 3] = hex[p[i] >> 4];
        line[i * 3 + 1] = hex[p[i] & 0x0F];
        line[i * 3 + 2] = ' ';
    }
    line[ludo::PACKET_LEN * 3] = '\n';
    std::fwrite(line, 1, sizeof line, stdout);
    std::fflush(stdout);
}

bool CPlexaWorkLudo::DataHeadCheck()
{
    using Clock = std::chrono::steady_clock;
    // A buffer of its own: the read loop's packet (the one that reported
    // the board back) is still to be handled after a reconnection.
    unsigned char buf[ludo::PACKET_LEN];

    // The same event is posted again once the handshake succeeds.
    wxGetApp().PostAppEvent(APP_EVENT_NOTTOUCH_RUN);
    if (!PauseUnlessStopped(m_timing.settleMs))
        return false;

    // Whatever the board queued before is not an answer.
    for (int i = 0; i < DRAIN_MAX_READS; ++i) {
        std::memset(buf, 0, sizeof buf);
        if (ReadPacket(buf, ludo::PACKET_LEN) != ludo::PACKET_LEN)
            break;
    }

    // Only HID boards get the open command and its pause; a failed open aborts the handshake.
    if (m_pDev && m_pDev->m_nKind == DEVICE_KIND_HID) {
        if (!SendCommand(ludo::CMD_OPEN))
            return false;
        if (!PauseUnlessStopped(m_timing.openMs))
            return false;
    }

    unsigned char start[ludo::PACKET_LEN];
    ludo::MakeCommand(start, ludo::CMD_START);
    ludo::Handshake handshake;
    // The exchange is bounded twice, by turns and by a wall-clock deadline, and whichever runs out
    // first fails it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timing.limitMs);
    bool finished = false;
    for (int turn = 0; !finished; ++turn) {
        if (turn >= m_timing.maxTurns || Clock::now() >= deadline) {
            std::printf("**ZQLog**Ludo handshake: no answer after %d tries\n", turn);
            std::fflush(stdout);
            return false;
        }
        // Each turn waits 1 ms and gives up if a stop was requested.
        if (!PauseUnlessStopped(1))
            return false;
        // A start command the board no longer takes ends the exchange.
        if (!handshake.Awaiting() && WritePacket(start, ludo::PACKET_LEN) != ludo::PACKET_LEN)
            break;
        std::memset(buf, 0, sizeof buf);
        int n = ReadPacket(buf, ludo::PACKET_LEN);
        // Every read is printed, short or empty ones too.
        PrintBytes(buf);
        if (n != ludo::PACKET_LEN) {
            // Only empty reads are counted by the handshake; negative reads just retry.
            if (n == 0 && handshake.OnEmptyRead())
                PrintLine("ggggggggg...");
            continue;
        }
        bool sound = ludo::ChecksumOk(buf);
        std::printf("DataHeadCheck():....%d\n", sound ? 1 : 0);
        std::fflush(stdout);
        // A packet with a bad checksum is ignored, and the turn still counts.
        if (!sound)
            continue;
        switch (handshake.OnReply(buf)) {
        case ludo::Handshake::STEP_SEND_ACK: {
            unsigned char ack[ludo::PACKET_LEN];
            ludo::MakeCommand(ack, ludo::CMD_ACK);
            // The handshake is told whether the ack was fully written.
            handshake.AckSent(WritePacket(ack, ludo::PACKET_LEN) == ludo::PACKET_LEN);
            break;
        }
        case ludo::Handshake::STEP_SEND_TUNING: {
            unsigned char tune[ludo::PACKET_LEN];
            ludo::MakeCommand(tune, ludo::CMD_TUNE, handshake.P1(), handshake.P2());
            // The tuning parameters come from the board's reply; this write's result is not
            // checked.
            WritePacket(tune, ludo::PACKET_LEN);
            break;
        }
        case ludo::Handshake::STEP_DONE:
            finished = true;
            break;
        case ludo::Handshake::STEP_NONE:
            break;
        }
    }

    // Gestures are switched on again after the handshake, since the configuration exchange came
    // after the settings command.
    if (m_bGesture == 1)
        SendCommand(ludo::CMD_GESTURE_ON);
    if (!PauseUnlessStopped(m_timing.doneMs))
        return false;
    wxGetApp().PostAppEvent(APP_EVENT_NOTTOUCH_RUN);
    return true;
}

// ---------------------------------------------------------------- reports

bool CPlexaWorkLudo::CheckPacket()
{
    return m_pData && ludo::ChecksumOk(m_pData.get());
}

int CPlexaWorkLudo::GetPacketKind()
{
    // The packet kind is read from byte 2.
    return ludo::PacketKindOf(m_pData[2]);
}

bool CPlexaWorkLudo::ParsePacket()
{
    // Decoding happens outside the lock; only the stored fields are written under it.
    const ludo::Touch t = ludo::DecodeTouch(m_pData.get());
    std::lock_guard<std::mutex> lock(m_touchMutex);
    m_ptBoard.x = t.x;
    m_ptBoard.y = t.y;
    m_nDiag = t.diag;
    return true;
}

void CPlexaWorkLudo::OnTouchDown()
{
    // Calibration states go to OrientTouch, WORK_NORMAL moves the pointer, and any other state
    // does nothing. In every case the first sample is cleared at the end.
    const unsigned state = m_state;
    if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        OrientTouch();
    } else if (state == WORK_NORMAL) {
        std::lock_guard<std::mutex> lock(m_touchMutex);
        const double pt[2] = {m_ptBoard.x, m_ptBoard.y};
        m_ptScreen = m_pConversion->Convert(pt);
        const unsigned char kind = m_pData[2];
        // A press report runs the press path and re-arms the hold. A hold report sends a down only
        // when HoldStep allows. Any other kind sends a down and re-arms the hold.
        if (kind == ludo::KIND_TOUCH_PRESS) {
            HandlePress();
            m_bHoldDone = false;
        } else if (kind == ludo::KIND_TOUCH_HOLD) {
            if (ludo::HoldStep(m_bHoldDone, s_nHoldCount))
                PointerDown();
        } else {
            PointerDown();
            m_bHoldDone = false;
        }
    }
    // The earlier lock has gone out of scope, so it is taken again here.
    std::lock_guard<std::mutex> lock(m_touchMutex);
    m_bFirstSample = false;
}

void CPlexaWorkLudo::PointerDown()
{
    m_pMouseCtrl->MouseEventFiltered(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
}

void CPlexaWorkLudo::HandlePress()
{
    // A press on a side key ends there, with no pointer down.
    if (CheckSideKey((int)m_ptBoard.x, (int)m_ptBoard.y, 1))
        return;
    // While auto measurement runs, each press offers its size and a mean is advised once Offer
    // yields one. Otherwise only the first sample of a touch reports, and size reporting takes
    // precedence over the gesture tool.
    if (m_auto.Running()) {
        int mean = 0;
        if (m_auto.Offer(m_nDiag, mean))
            AdviseValue(mean);
    } else if (m_bFirstSample) {
        if (m_bSendPress)
            AdviseValue(m_nDiag);
        else if (m_bGesture != 0)
            SendToolCode(ludo::ToolForSize(m_nDiag, m_nValue1, m_nValue2));
    }
    PointerDown();
}

void CPlexaWorkLudo::AdviseValue(int value)
{
    wxGetApp().AdviseCompanion(wxString::Format("%i", value));
}

void CPlexaWorkLudo::SendToolCode(ludo::Tool tool)
{
    // The eraser also posts the start-software event before its tool code goes out.
    if (tool == ludo::TOOL_ERASER)
        wxGetApp().PostAppEvent(APP_EVENT_START_SOFTWARE);
    wxGetApp().OnSend(ludo::ToolCode(tool), 4);
}

void CPlexaWorkLudo::OnTouchUp()
{
    std::lock_guard<std::mutex> lock(m_touchMutex);
    // Both pointers are checked because a release can arrive before binding has set them.
    if (m_pOrient)
        m_pOrient->ResetPoint();
    m_bKeyDown1 = 0;
    if (m_pMouseCtrl)
        m_pMouseCtrl->MouseEventFiltered(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
    m_bHoldDone = false;
    // Re-arming the first sample and restarting auto measurement let the next touch report again.
    m_bFirstSample = true;
    m_auto.Restart();
}

// ---------------------------------------------------------------- calibration

void CPlexaWorkLudo::OrientTouch()
{
    // Only press reports give calibration samples.
    if (m_pData[2] != ludo::KIND_TOUCH_PRESS)
        return;
    // The state is read before the sample, so FinishOrient takes the result for the calibration
    // that was running.
    const unsigned state = m_state;
    if (!m_pOrient->AddSample((int)m_ptBoard.x, (int)m_ptBoard.y))
        return;
    FinishOrient(state);
}

void CPlexaWorkLudo::FinishOrient(unsigned state)
{
    // The run is saved and the conversion replaced: show where the last
    // mark landed, wait for the pen to lift, then take the new settings.
    if (!PauseUnlessStopped(1000))
        return;
    const double pt[2] = {m_ptBoard.x, m_ptBoard.y};
    m_ptScreen = m_pConversion->Convert(pt);
    m_pMouseCtrl->MouseEventFiltered(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    // Reads continue until a report is no longer a press, and the buffer is cleared before each
    // read. A stop request ends the loop without taking the result.
    do {
        if (StopRequested())
            return;
        std::memset(m_pData.get(), 0, m_nDataLen);
        ReadPacket(m_pData.get(), m_nDataLen);
    } while (m_pData[2] == ludo::KIND_TOUCH_PRESS);
    TakeOrientResult(state);
}

// ---------------------------------------------------------------- commands

bool CPlexaWorkLudo::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_RELOAD_SETTINGS:
        return LoadDriverSettings();
    case CONTROL_SIZE_REPORT:
        return SetSwitch(m_bSendPress, arg);
    case CONTROL_AUTO: {
        // Auto measurement state is shared with the touch handlers, so it changes under their
        // mutex.
        std::lock_guard<std::mutex> lock(m_touchMutex);
        return m_auto.Start(arg);
    }
    case CONTROL_RECONNECTED:
        // A reconnection reruns the whole handshake on whichever thread calls Control.
        return DataHeadCheck();
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}

int CPlexaWorkLudo::GetAutoMode() const
{
    // The getters lock the same mutex as the touch handlers that update auto measurement.
    std::lock_guard<std::mutex> lock(m_touchMutex);
    return m_auto.Mode();
}

int CPlexaWorkLudo::GetAutoCount() const
{
    std::lock_guard<std::mutex> lock(m_touchMutex);
    return m_auto.Count();
}
