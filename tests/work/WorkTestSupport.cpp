#include "WorkTestSupport.h"

#include "CPlexaApp.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstring>

namespace worktest {

namespace {

const unsigned char kStartCommand[8] = {0xCE, 0, 0, 0, 0, 0, 0, 0};

struct Registration {
    std::mutex mutex;
    int type = -1;
    wxString name;
    bool initOk = true;
    std::shared_ptr<TestWorkLog> log;
};

Registration& TheRegistration()
{
    static Registration reg;
    return reg;
}

} // namespace

ScriptedRead GoodPacket(unsigned char kind, unsigned char b2)
{
    std::vector<unsigned char> p = {0xEE, kind, b2, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        p[7] ^= p[i];
    return ScriptedRead{8, p};
}

ScriptedRead FailedRead()
{
    return ScriptedRead{0, {}};
}

void FakeBoardState::Push(const ScriptedRead& read, int times)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < times; ++i)
        script.push_back(read);
    scriptDone = false;
}

std::string FakeBoardState::Events()
{
    std::lock_guard<std::mutex> lock(mutex);
    return events;
}

bool FakeBoardState::ScriptDone()
{
    std::lock_guard<std::mutex> lock(mutex);
    return scriptDone;
}

DeviceInfo CFakeDevice::Info(const char* path, int workType)
{
    return DeviceInfo{0x1224, 0x1477, DEVICE_KIND_HID, 0, const_cast<char*>(path), workType, 0};
}

CFakeDevice::CFakeDevice(std::shared_ptr<FakeBoardState> state, const char* path, int workType,
                         bool hasHand)
    : CDeviceBase(Info(path, workType)), m_state(std::move(state))
{
    m_bHasHand = hasHand;
}

CFakeDevice::~CFakeDevice()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->destroyed;
}

bool CFakeDevice::Open()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->opens;
    return true;
}

bool CFakeDevice::Init()
{
    m_bReady = true;
    return true;
}

void CFakeDevice::Close()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_bReady = false;
    ++m_state->closes;
}

int CFakeDevice::Read(void* buf, int len)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (m_state->script.empty()) {
        m_state->scriptDone = true;
        lock.unlock();
        wxMilliSleep(2);
        return 0;
    }
    bool soft = g_bSoftConnected;
    if (m_state->lastSoftConnected && !soft)
        m_state->events += 'G';
    m_state->lastSoftConnected = soft;
    ScriptedRead read = m_state->script.front();
    m_state->script.pop_front();
    if (read.result == len && static_cast<int>(read.bytes.size()) >= len) {
        std::memcpy(buf, read.bytes.data(), len);
        m_state->events += 'g';
    } else {
        m_state->events += 'f';
    }
    return read.result;
}

int CFakeDevice::Write(const void* buf, int len)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (len == 8 && std::memcmp(buf, kStartCommand, 8) == 0 && !m_state->scriptDone)
        m_state->events += 'S';
    return len;
}

void TestWorkLog::Add(const std::string& call)
{
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
}

std::vector<std::string> TestWorkLog::Calls()
{
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
}

int TestWorkLog::Count(const std::string& call)
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

CTestWork::CTestWork(const wxString& workType, std::shared_ptr<TestWorkLog> log, bool initOk)
    : m_log(std::move(log)), m_bInitOk(initOk)
{
    m_strWorkType = workType;
}

bool CTestWork::Init(CDeviceBase* dev)
{
    if (!m_bInitOk)
        return false;
    return CPlexaWorkBase::Init(dev);
}

int CTestWork::GetPacketKind() { return m_pData[1]; }
bool CTestWork::ParsePacket() { return m_pData[2] != 0xFF; }
void CTestWork::OnTouchDown() { m_log->Add("OnTouchDown"); }
void CTestWork::OnTouchDown2() { m_log->Add("OnTouchDown2"); }
void CTestWork::OnTouchUp() { m_log->Add("OnTouchUp"); }
void CTestWork::OnTouchUp2() { m_log->Add("OnTouchUp2"); }
void CTestWork::OnPacketKind4() { m_log->Add("OnPacketKind4"); }
void CTestWork::OnPacketKind5() { m_log->Add("OnPacketKind5"); }
void CTestWork::OnPacketKind6() { m_log->Add("OnPacketKind6"); }
void CTestWork::OnPacketKind7() { m_log->Add("OnPacketKind7"); }
void CTestWork::OnPacketKind8() { m_log->Add("OnPacketKind8"); }
void CTestWork::OnPacketKind9() { m_log->Add("OnPacketKind9"); }

bool CTestWork::Control(int command, int arg)
{
    m_log->Add("Control " + std::to_string(command) + " " + std::to_string(arg));
    return CPlexaWorkBase::Control(command, arg);
}

ScopedTestWork::ScopedTestWork(int type, const wxString& workTypeName, bool initOk)
    : m_log(std::make_shared<TestWorkLog>())
{
    Registration& reg = TheRegistration();
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.type = type;
        reg.name = workTypeName;
        reg.initOk = initOk;
        reg.log = m_log;
    }
    CPlexaWorkBase::SetFactoryHookForTests(&ScopedTestWork::Create);
}

ScopedTestWork::~ScopedTestWork()
{
    CPlexaWorkBase::SetFactoryHookForTests(nullptr);
    Registration& reg = TheRegistration();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.type = -1;
    reg.log.reset();
}

CPlexaWorkBase* ScopedTestWork::Create(int type)
{
    Registration& reg = TheRegistration();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (type != reg.type || !reg.log)
        return nullptr;
    return new CTestWork(reg.name, reg.log, reg.initOk);
}

} // namespace worktest
