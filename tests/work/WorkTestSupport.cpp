/*
 * Provides the test board and its registration with the work factory. CTestWork reads its packet
 * kind and parse verdict straight from the data buffer, records every handler call by name in a
 * shared mutex-guarded TestWorkLog, and hands Init and Control on to CPlexaWorkBase.
 * ScopedTestWork stores a type, section name, init flag and log in one static registration and
 * installs Create as the factory hook. Create builds a CTestWork only for the registered type and
 * only while a log is held; the destructor removes the hook before clearing the registration.
 */
#include "WorkTestSupport.h"

#include "CPlexaApp.h"

#include <algorithm>

namespace worktest {

namespace {

struct Registration {
    std::mutex mutex;
    int type = -1;
    wxString name;
    bool initOk = true;
    std::shared_ptr<TestWorkLog> log;
};

Registration& TheRegistration()
{
    // A function-local static, built on first use and shared by every ScopedTestWork and every
    // Create call.
    static Registration reg;
    return reg;
}

} // namespace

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
    // When initOk is false the base Init is never reached, so no device is bound and no settings
    // are written.
    if (!m_bInitOk)
        return false;
    return CPlexaWorkBase::Init(dev);
}

// Indexes the data buffer directly, so it must only be called once Init has allocated it.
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
    // Logged before delegating, so refused commands are recorded too.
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
    // After the destructor the type is -1 and the log is empty, so any late factory call gets
    // null.
    if (type != reg.type || !reg.log)
        return nullptr;
    return new CTestWork(reg.name, reg.log, reg.initOk);
}

} // namespace worktest
