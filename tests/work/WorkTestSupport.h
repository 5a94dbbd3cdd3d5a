// A small board class for tests that need a worker bound to a device: the
// generic loop's tests, the application's binding, and any area that wants a
// bound worker (side keys, companion). The device it binds to is the shared
// testkit::FakeDevice (FakeDevice.h), scripted with GoodPacket/FailedRead.
#ifndef SLATEWICK_WORKTESTSUPPORT_H
#define SLATEWICK_WORKTESTSUPPORT_H

#include "CPlexaWorkBase.h"
#include "FakeDevice.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace worktest {

// What the test board did, in order: one name per handler call.
struct TestWorkLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    void Add(const std::string& call);
    std::vector<std::string> Calls();
    int Count(const std::string& call);
};

// The test board: packet kind = byte 1; ParsePacket refuses byte 2 = 0xFF;
// every handler is recorded.
class CTestWork : public CPlexaWorkBase {
public:
    CTestWork(const wxString& workType, std::shared_ptr<TestWorkLog> log, bool initOk = true);

    bool Init(CDeviceBase* dev) override;
    int GetPacketKind() override;
    bool ParsePacket() override;
    void OnTouchDown() override;
    void OnTouchDown2() override;
    void OnTouchUp() override;
    void OnTouchUp2() override;
    void OnPacketKind4() override;
    void OnPacketKind5() override;
    void OnPacketKind6() override;
    void OnPacketKind7() override;
    void OnPacketKind8() override;
    void OnPacketKind9() override;
    bool Control(int command, int arg) override;

private:
    std::shared_ptr<TestWorkLog> m_log;
    bool m_bInitOk;
};

// Registers the test board with the real work factory for one work type
// while it lives: CPlexaApp::CreateWorkThread(type, dev) then binds a
// CTestWork of `workTypeName` (a config section) to the device.
class ScopedTestWork {
public:
    explicit ScopedTestWork(int type, const wxString& workTypeName = "PlexaWorkZorvik",
                            bool initOk = true);
    ~ScopedTestWork();
    std::shared_ptr<TestWorkLog> Log() const { return m_log; }

private:
    static CPlexaWorkBase* Create(int type);
    std::shared_ptr<TestWorkLog> m_log;
};

} // namespace worktest

#endif
