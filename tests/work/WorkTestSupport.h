// A scripted in-process board and a small board class for tests that need a
// worker bound to a device: the generic loop's tests, the application's
// binding, and any area that wants a bound worker (side keys, companion).
#ifndef SLATEWICK_WORKTESTSUPPORT_H
#define SLATEWICK_WORKTESTSUPPORT_H

#include "CDeviceBase.h"
#include "CPlexaWorkBase.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace worktest {

// One scripted read: `result` is what Read returns; when it equals the
// requested length, `bytes` are copied into the buffer.
struct ScriptedRead {
    int result;
    std::vector<unsigned char> bytes;
};

// The 8-byte packet EE <kind> <b2> 00 00 00 00 <xor>, which passes the
// base CheckPacket; the test board takes byte 1 as the packet kind.
ScriptedRead GoodPacket(unsigned char kind, unsigned char b2 = 0);
// A failed read (time-out: 0 bytes).
ScriptedRead FailedRead();

// What a fake board saw, shared with the test so it outlives the device.
// Events: 'S' start command written, 'f' failed read, 'g' full read, 'G' the
// companion flag g_bSoftConnected was found cleared since the last read.
struct FakeBoardState {
    std::mutex mutex;
    std::deque<ScriptedRead> script;
    std::string events;
    bool scriptDone = false;
    int opens = 0;
    int closes = 0;
    int destroyed = 0;
    bool lastSoftConnected = false;

    void Push(const ScriptedRead& read, int times = 1);
    std::string Events();
    bool ScriptDone();
};

// An in-process board: reads come from the script (then idle time-outs of
// 2 ms that are not recorded), writes are recorded.
class CFakeDevice : public CDeviceBase {
public:
    CFakeDevice(std::shared_ptr<FakeBoardState> state, const char* path, int workType = 22,
                bool hasHand = false);
    ~CFakeDevice() override;

    bool Open() override;
    bool Init() override;
    void Close() override;
    int Read(void* buf, int len) override;
    int Write(const void* buf, int len) override;

private:
    static DeviceInfo Info(const char* path, int workType);
    std::shared_ptr<FakeBoardState> m_state;
};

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
