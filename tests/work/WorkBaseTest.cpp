// The work base: packet check, factory, set-up and tear-down with their
// settings effects, the generic read loop's reconnect logic and dispatch,
// Control, OnAppEvent and the soft side-key latches.
#include "WorkTestSupport.h"

#include "CConfigXML.h"
#include "CPlexaApp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace worktest;
using namespace testkit;
using testsupport::TempHome;

namespace {

// The device path that Init records under Global/Device and that IsSameDevice compares against.
const char* kPath = "/devices/pci0000:00/usb1/1-1/1-1:1.0";

// Opens the configuration afresh on each call, so the value read is what was last saved. The
// buffer starts with a marker and keeps it when the file cannot be opened, so such a failure fails
// the comparison instead of matching an expected value.
std::string ReadAttr(const char* section, const char* item, const char* attr)
{
    CConfigXML cfg;
    char buf[256] = "<unreadable>";
    if (cfg.Open(CONFIG_XML_PATH))
        cfg.ReadAttr(section, item, attr, buf, sizeof buf);
    cfg.Close();
    return buf;
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
int CountLines(const std::string& out, const std::string& line)
{
    int n = 0;
    for (size_t pos = out.find(line); pos != std::string::npos; pos = out.find(line, pos + 1))
        ++n;
    return n;
}

// Runs a bound test board on its own thread until its script is consumed,
// then stops and deletes it.
void RunUntilScriptDone(CTestWork* work, FakeDeviceState& state)
{
    // Polls every 2 ms for up to 20 s. Delete asks the loop to stop and Wait joins it; the object
    // is deleted only after that, as a joinable thread is not freed by itself.
    ASSERT_EQ(work->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(work->Run(), wxTHREAD_NO_ERROR);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!state.ScriptDone() && std::chrono::steady_clock::now() < end)
        wxMilliSleep(2);
    work->Delete();
    work->Wait();
    delete work;
    EXPECT_TRUE(state.ScriptDone());
}

class WorkBaseTest : public ::testing::Test {
protected:
    // Each test gets a fresh device script and call log. Cases that loop replace the state
    // themselves.
    void SetUp() override
    {
        home.Enter();
        state = std::make_shared<FakeDeviceState>();
        log = std::make_shared<TestWorkLog>();
    }

    // The fake device reports work type 22 and the given key flag; the caller owns the returned
    // worker, which owns the device.
    CTestWork* BoundWork(const wxString& type = "PlexaWorkZorvik", bool hasHand = false)
    {
        CTestWork* work = new CTestWork(type, log);
        work->Init(new FakeDevice(state, kPath, 22, hasHand));
        return work;
    }

    TempHome home;
    std::shared_ptr<FakeDeviceState> state;
    std::shared_ptr<TestWorkLog> log;
};

} // namespace

TEST(WorkPacketCheck, FirstByteAndXorOfSevenBytes)
{
    // Valid means lead byte 0xEE or 0xAA and byte 7 equal to the XOR of bytes 0 to 6. Example:
    // 0x01^0x02^0x03^0x04^0x05^0x06 is 0x07, so 0xEE gives 0xE9 and 0xAA gives 0xAD. The all-zero
    // packet has a matching XOR but a wrong lead.
    struct Case {
        unsigned char bytes[8];
        bool valid;
    } cases[] = {
        {{0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xE9}, true},
        {{0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xE8}, false},
        {{0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xAD}, true},
        {{0xAB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xAC}, false}, // xor right, wrong lead
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
    };
    CTestWork work("PlexaWorkZorvik", std::make_shared<TestWorkLog>());
    EXPECT_FALSE(work.CheckPacket()) << "no buffer before Init";
    work.m_pData.reset(new unsigned char[8]);
    for (const Case& c : cases) {
        std::copy(c.bytes, c.bytes + 8, work.m_pData.get());
        EXPECT_EQ(work.CheckPacket(), c.valid) << "lead byte " << int(c.bytes[0]);
    }
}

TEST(WorkFactory, TypesWithoutClassGiveNullAndTheTestHookComesFirst)
{
    // None of these types has a class; 99 is included so the same type can be shown to build once
    // the hook is set.
    for (int type : {3, 24, 5, 19, 28, -1, 99}) {
        std::unique_ptr<CPlexaWorkBase> work(CPlexaWorkBase::CreateWorkThread(type));
        EXPECT_EQ(work, nullptr) << "type " << type;
    }
    ScopedTestWork hook(99, "PlexaWorkSabu");
    std::unique_ptr<CPlexaWorkBase> test(CPlexaWorkBase::CreateWorkThread(99));
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->m_strWorkType, "PlexaWorkSabu");
    // With the hook active, a type other than the registered one still gives null.
    EXPECT_EQ(std::unique_ptr<CPlexaWorkBase>(CPlexaWorkBase::CreateWorkThread(3)), nullptr);
}

TEST_F(WorkBaseTest, InitRecordsTheBoardAndReleaseClearsTheRunTypeWithoutARun)
{
    CTestWork* work = BoundWork("PlexaWorkZorvik", true);
    EXPECT_EQ(ReadAttr("Global", "CurrentRun", "TYPE"), "PlexaWorkZorvik");
    EXPECT_EQ(ReadAttr("Global", "Device", "path"), kPath);
    EXPECT_EQ(ReadAttr("PlexaWorkZorvik", "Flag", "Is_Had_Hand"), "1");
    ASSERT_NE(work->m_pData, nullptr);
    EXPECT_EQ(work->m_nDataLen, 8);
    EXPECT_NE(work->m_pConversion, nullptr);
    EXPECT_NE(work->m_pMouseCtrl, nullptr);
    EXPECT_NE(work->m_pOrient, nullptr);
    EXPECT_NE(work->m_pSidekey, nullptr);

    // Deleting the worker releases it: the run type is cleared, the device path is left in place,
    // and the device is closed once and destroyed once.
    delete work;
    EXPECT_EQ(ReadAttr("Global", "CurrentRun", "TYPE"), "");
    EXPECT_EQ(ReadAttr("Global", "Device", "path"), kPath) << "the path stays";
    EXPECT_EQ(state->closes, 1);
    EXPECT_EQ(state->destroyed, 1);
}

TEST_F(WorkBaseTest, WithoutADeviceIoFailsAndReleaseStillClearsTheRunType)
{
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
        // The run type is written first so that its clearing by Release can be observed.
        cfg.WriteAttr("Global", "CurrentRun", "TYPE", "PlexaWorkZorvik");
        cfg.Save();
    }
    CTestWork work("PlexaWorkZorvik", log);
    unsigned char buf[8] = {0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(work.ReadPacket(buf, 8), -1);
    EXPECT_EQ(work.WritePacket(buf, 8), -1);
    EXPECT_EQ(work.SendStartCommand(), -1);
    // The three failing calls together print the null-device line exactly once.
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStdout(), "m_pDev = NULL\n"), 1);
    EXPECT_FALSE(work.IsSameDevice(nullptr));
    work.Release();
    EXPECT_EQ(ReadAttr("Global", "CurrentRun", "TYPE"), "");
}

TEST_F(WorkBaseTest, IsSameDeviceComparesPaths)
{
    std::unique_ptr<CTestWork> work(BoundWork());
    std::string same(kPath), other = std::string(kPath) + "x";
    // Only the path differs between the two comparisons.
    DeviceInfo info{0x1224, 0x1477, 1, 0, &same[0], 22, 0};
    EXPECT_TRUE(work->IsSameDevice(&info));
    info.pDevPath = &other[0];
    EXPECT_FALSE(work->IsSameDevice(&info));
    EXPECT_EQ(work->DeviceWorkType(), 22);
}

// With the 500 ms read time-out the reconnect limit is 3: failures 1 to 3
// are quiet, from the 4th on each failure repeats the start command, the 9th
// reports the board gone (once), and the first full packet reports it back
// and starts the count again. Sabu boards never count.
TEST_F(WorkBaseTest, SilentBoardReconnectSequence)
{
    struct Case {
        const char* workType;
        const char* events;
        int goneReports;
        int backReports;
    } cases[] = {
        {"PlexaWorkZorvik",
         "S" "fff" "fS" "fS" "fS" "fS" "fS" "fSG" "fS" "fS" "fS" "g" "fff" "fS", 1, 1},
        {"PlexaWorkSabu", "fff" "fff" "fff" "fff" "g" "fff" "f", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workType);
        state = std::make_shared<FakeDeviceState>();
        // Script: 12 failed reads, one good packet, 4 failed reads. For Zorvik this traces to S,
        // three quiet f, fS for failures 4 to 8, fSG at the 9th, fS for 10 to 12, g for the
        // packet, three quiet f, and fS at the 4th failure after it.
        state->Push(FailedRead(), 12);
        state->Push(GoodPacket(0));
        state->Push(FailedRead(), 4);
        // Both flags start as connected, so the Zorvik gone report turns the global to false,
        // while the Sabu case leaves it true.
        g_bSoftConnected = true;
        state->lastSoftConnected = true;
        CTestWork* work = BoundWork(c.workType);
        testing::internal::CaptureStdout();
        RunUntilScriptDone(work, *state);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(state->Events(), c.events);
        // The reconnect limit of 3 is printed once per run.
        EXPECT_EQ(CountLines(out, "**ZQLog**WorkBase::Entry()>>3\n"), 1);
        EXPECT_EQ(CountLines(out, "TIME_LIMIT\n"), c.goneReports);
        EXPECT_EQ(CountLines(out, "SendConnectToSoft: 0"), c.goneReports);
        EXPECT_EQ(CountLines(out, "SendConnectToSoft: 1"), c.backReports);
        EXPECT_EQ(g_bSoftConnected.load(), c.goneReports == 0);
        // The one good packet is kind 0, so OnTouchDown is called once in both cases.
        EXPECT_EQ(log->Count("OnTouchDown"), 1);
        // The log is shared by both cases, so it is emptied before the next.
        log->calls.clear();
    }
}

TEST_F(WorkBaseTest, PacketsAreDispatchedByKindAndBadOnesDropped)
{
    // Kinds 0 to 10 are sent; kinds 0 to 9 each produce one handler call in order, and kind 10
    // adds no logged call.
    for (unsigned char kind = 0; kind <= 10; ++kind)
        state->Push(GoodPacket(kind));
    ScriptedRead badSum = GoodPacket(0);
    // Flipping the low bit of the checksum makes CheckPacket refuse it; the next packet is refused
    // for its lead byte 0x55.
    badSum.bytes[7] ^= 1;
    ScriptedRead badLead = GoodPacket(1);
    badLead.bytes[0] = 0x55;
    state->Push(badSum);
    state->Push(badLead);
    state->Push(GoodPacket(2, 0xFF)); // refused by ParsePacket
    RunUntilScriptDone(BoundWork(), *state);
    std::vector<std::string> expected = {"OnTouchDown",   "OnTouchDown2",  "OnTouchUp",
                                         "OnTouchUp2",    "OnPacketKind4", "OnPacketKind5",
                                         "OnPacketKind6", "OnPacketKind7", "OnPacketKind8",
                                         "OnPacketKind9"};
    EXPECT_EQ(log->Calls(), expected);
}

// Dropped packets reset the failure count just as good ones do.
TEST_F(WorkBaseTest, DroppedPacketsResetTheFailureCount)
{
    // A zero lead byte makes this packet fail the check, yet it is a full read.
    ScriptedRead bad = GoodPacket(0);
    bad.bytes[0] = 0x00;
    state->Push(FailedRead(), 3);
    state->Push(bad);
    state->Push(FailedRead(), 4);
    RunUntilScriptDone(BoundWork(), *state);
    // The dropped packet shows as g and restarts the count: the next three failures are quiet and
    // only the fourth sends the start command again.
    EXPECT_EQ(state->Events(), "S" "fff" "g" "fff" "fS");
}

TEST_F(WorkBaseTest, HardwareKeyPacketsNeedADeviceWithKeys)
{
    for (bool hasHand : {false, true}) {
        SCOPED_TRACE(hasHand ? "with keys" : "without keys");
        state = std::make_shared<FakeDeviceState>();
        // Key byte 0x21 is mapped to a code below; 0x22 has no entry and must print nothing, which
        // the second count checks.
        state->Push(GoodPacket(10, 0x21));
        state->Push(GoodPacket(11, 0x22)); // a key byte without a code
        CTestWork* work = BoundWork("PlexaWorkZorvik", hasHand);
        // The map is filled before the thread runs, so the read loop sees it.
        work->m_mapKeyCode[0x21] = "anew";
        testing::internal::CaptureStdout();
        RunUntilScriptDone(work, *state);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(CountLines(out, ">>>StartSoftKey:anew\n"), hasHand ? 1 : 0);
        EXPECT_EQ(CountLines(out, ">>>StartSoftKey:"), hasHand ? 1 : 0);
    }
}

TEST_F(WorkBaseTest, ControlCommandsOfTheBase)
{
    // Command 0 with arg 0 returns to normal and with arg 1 keeps the screen state; command 1 sets
    // the screen state and command 2 the side-key state. A refused mark count forces WORK_NORMAL.
    // Command 3 succeeds without a change; 4, 14 and -1 are refused.
    struct Case {
        unsigned before;
        int command;
        int arg;
        bool result;
        unsigned after;
    } cases[] = {
        {WORK_ORIENT_SCREEN, 0, 0, true, WORK_NORMAL},
        {WORK_ORIENT_SCREEN, 0, 1, true, WORK_ORIENT_SCREEN},
        {WORK_NORMAL, 1, 9, true, WORK_ORIENT_SCREEN},
        {WORK_NORMAL, 2, 4, true, WORK_ORIENT_SIDEKEY},
        // Mark counts the grid cannot hold are refused and touches keep working.
        {WORK_NORMAL, 1, 0, false, WORK_NORMAL},
        {WORK_ORIENT_SCREEN, 1, 26, false, WORK_NORMAL},
        {WORK_NORMAL, 2, -3, false, WORK_NORMAL},
        {WORK_ORIENT_SIDEKEY, 3, 0, true, WORK_ORIENT_SIDEKEY},
        {WORK_NORMAL, 4, 0, false, WORK_NORMAL},
        {WORK_NORMAL, 14, 0, false, WORK_NORMAL},
        {WORK_NORMAL, -1, 0, false, WORK_NORMAL},
    };
    std::unique_ptr<CTestWork> work(BoundWork());
    for (const Case& c : cases) {
        // Each case sets its own starting state, so cases do not depend on one another.
        work->m_state = c.before;
        // Calling the base directly skips CTestWork's override, which would log each command.
        EXPECT_EQ(work->CPlexaWorkBase::Control(c.command, c.arg), c.result) << c.command;
        EXPECT_EQ(work->m_state.load(), c.after) << c.command;
    }
    // After command 1 with 9 marks, the orientation object holds 9 dots in mode 1.
    work->CPlexaWorkBase::Control(1, 9);
    EXPECT_EQ(work->m_pOrient->GetDotNum(), 9);
    EXPECT_EQ(work->m_pOrient->GetMode(), 1);
}

TEST_F(WorkBaseTest, AppEventZeroReleasesTheFirstPointerOthersDoNothing)
{
    std::unique_ptr<CTestWork> work(BoundWork());
    // Only event 0 has an effect, a single OnTouchUp.
    work->OnAppEvent(0);
    work->OnAppEvent(1); // side-key follow-up with no pending key
    work->OnAppEvent(7);
    EXPECT_EQ(log->Calls(), std::vector<std::string>{"OnTouchUp"});
}

// Soft keys at x 1000 (keys 0..13) and 31000 (14..27), 2000 apart in y:
// the hit box is 650 by 600 board units around each key.
TEST_F(WorkBaseTest, SoftSideKeyPressesOncePerZoneUntilTheLatchClears)
{
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
        // Key i sits at x 1000 for i below 14 and 31000 otherwise, with y 1000 + 2000 * (i % 14);
        // key 15, for example, is at (31000, 3000).
        for (int i = 0; i < 28; ++i) {
            char name[8], value[64];
            std::snprintf(name, sizeof name, "key%d", i);
            std::snprintf(value, sizeof value, "(%d.000000,%d.000000)", i < 14 ? 1000 : 31000,
                          1000 + 2000 * (i % 14));
            cfg.WriteAttr("PlexaWorkZorvik", "HOTKEY", name, value);
        }
        cfg.WriteInt("PlexaWorkZorvik", "Flag", "Enable_Soft_Sidekey", 1);
        cfg.Save();
    }
    std::unique_ptr<CTestWork> work(BoundWork());
    struct Step {
        int x, y, type;
        bool hit;
        int presses; // StartSoftKey lines printed by this step
    } steps[] = {
        {16000, 16000, 1, false, 0}, // no key there
        {1000, 1000, 0, true, 0},    // type 0 tests only
        {1000, 1000, 1, true, 1},    // zone 1 presses
        {1200, 3000, 1, true, 0},    // latched: no second press
        {31000, 1000, 2, true, 1},   // zone 2 has its own latch
        {31000, 1000, 2, true, 0},
    };
    for (const Step& s : steps) {
        testing::internal::CaptureStdout();
        // (1200, 3000) lies 200 units from key 1 at (1000, 3000), inside its hit box, so it hits
        // without pressing while zone 1 is latched.
        bool hit = work->CheckSideKey(s.x, s.y, s.type);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(hit, s.hit) << s.x << "," << s.y;
        EXPECT_EQ(CountLines(out, ">>>StartSoftKey:"), s.presses) << s.x << "," << s.y;
    }
    // Clearing the zone 1 latch by hand lets the key at (1000, 3000) press again, printing its
    // code once.
    work->m_bKeyDown1 = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(work->CheckSideKey(1000, 3000, 1));
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStdout(), ">>>StartSoftKey:save\n"), 1);
}
