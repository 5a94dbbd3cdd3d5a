// Hardware key bytes through a worker bound by the application: the worker's
// loop maps the byte to a code and presses it, the application's own
// side-key timer reaches the worker's OnAppEvent(1), and the back button's
// right click comes from the worker's own pointer injector.
#include "CPlexaApp.h"
#include "DeviceInfo.h"
#include "TestSupport.h"
#include "CompanionListeners.h"
#include "WorkTestSupport.h"
#include "XButtonRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using testkit::Datagram;
using testkit::UdpListener;
using sidekeytest::XButtonRecorder;
using testsupport::RunEventLoop;
using testsupport::TempHome;
using Clock = std::chrono::steady_clock;

namespace {

const int kKeyBoardType = 98;
const char kDevPath[] = "/devices/sidekeys/1-1:1.0";

// A board with hardware keys: key packets (kind 10) carry the key byte.
class CKeyBoardWork : public worktest::CTestWork {
public:
    CKeyBoardWork() : worktest::CTestWork("PlexaWorkZorvik", std::make_shared<worktest::TestWorkLog>())
    {
        m_mapKeyCode[0x21] = "mous";
        m_mapKeyCode[0x22] = "back";
        m_mapKeyCode[0x23] = "bpen";
    }

    static CPlexaWorkBase* Create(int type)
    {
        return type == kKeyBoardType ? new CKeyBoardWork() : nullptr;
    }
};

class SidekeyBoundWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.Enter();
        ASSERT_TRUE(m_sink.Ok());
        ASSERT_TRUE(m_xrec.Ok());
        CPlexaWorkBase::SetFactoryHookForTests(&CKeyBoardWork::Create);
        m_board = std::make_shared<testkit::FakeDeviceState>();
        ASSERT_TRUE(wxGetApp().CreateWorkThread(
            kKeyBoardType, new testkit::FakeDevice(m_board, kDevPath, 22, true)));
        RunEventLoop(300); // the start command and the connection statuses go by
        m_sink.Poll();
        m_sink.Clear();
    }

    void TearDown() override
    {
        DeviceInfo gone{0, 0, 0, 0, const_cast<char*>(kDevPath), 0, 0};
        wxGetApp().DestroyWorkThread(&gone);
        CPlexaWorkBase::SetFactoryHookForTests(nullptr);
        g_bInBoardFrame = false;
    }

    // Pushes the key bytes `gapMs` apart and runs the event loop until `ms`
    // after the first.
    void Keys(const std::vector<unsigned char>& bytes, int gapMs, int ms)
    {
        m_t0 = Clock::now();
        m_sink.SetOrigin(m_t0);
        m_xrec.Poll();
        m_xrec.Clear();
        for (size_t i = 0; i < bytes.size(); ++i) {
            RunEventLoop(i ? gapMs : 0, [this] {
                m_sink.Poll();
                return false;
            });
            m_board->Push(testkit::GoodPacket(10, bytes[i]));
        }
        const auto end = m_t0 + std::chrono::milliseconds(ms);
        RunEventLoop(ms, [this, end] {
            m_sink.Poll();
            return Clock::now() >= end;
        });
        m_sink.Poll();
        m_xrec.Poll();
    }

    // The key codes received, without the board's connection statuses
    // ("#ZQ@Connect@StyleZorvik", "#ZQ@IsStart", "#ZQ@DisConnect@StyleZorvik"):
    // the fake board is silent between keys, so it is reported gone and back.
    std::vector<Datagram> Codes() const
    {
        static const char* const kStatuses[] = {"#ZQ@Connect", "#ZQ@IsStart", "#ZQ@DisConnect"};
        std::vector<Datagram> codes;
        for (const Datagram& d : m_sink.Received()) {
            if (std::none_of(std::begin(kStatuses), std::end(kStatuses), [&d](const char* s) {
                    return d.text == s || d.text.rfind(std::string(s) + "@", 0) == 0;
                }))
                codes.push_back(d);
        }
        return codes;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const Datagram& d : Codes())
            t.push_back(d.text);
        return t;
    }

    int Count(const char* ev) const
    {
        return static_cast<int>(std::count(m_xrec.Events().begin(), m_xrec.Events().end(), ev));
    }

    TempHome m_home;
    UdpListener m_sink;
    XButtonRecorder m_xrec;
    std::shared_ptr<testkit::FakeDeviceState> m_board;
    Clock::time_point m_t0;
};

TEST_F(SidekeyBoundWork, KeyByteCompletesOnTheApplicationTimer)
{
    Keys({0x21}, 0, 1200);
    ASSERT_EQ(std::vector<std::string>{"mous"}, Texts());
    EXPECT_GE(Codes()[0].ms, 450);
    EXPECT_LE(Codes()[0].ms, 1100);
}

TEST_F(SidekeyBoundWork, DoublePressOfAPenKey)
{
    Keys({0x23, 0x23}, 150, 1200);
    EXPECT_EQ(std::vector<std::string>{"bped"}, Texts());
}

TEST_F(SidekeyBoundWork, BackRightClicksThroughTheWorkersInjector)
{
    Keys({0x22}, 0, 1200);
    EXPECT_EQ(std::vector<std::string>{"elbc"}, Texts());
    EXPECT_EQ(1, Count("3+"));
    EXPECT_EQ(1, Count("3-"));

    g_bInBoardFrame = true;
    m_sink.Clear();
    Keys({0x22}, 0, 1200);
    EXPECT_EQ(std::vector<std::string>{"elbc"}, Texts());
    EXPECT_EQ(0, Count("3+")) << "no right click while the board frame is shown";
}

} // namespace
