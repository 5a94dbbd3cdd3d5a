// The key state machine end to end: presses come from a worker thread, the
// application's real side-key timer completes them on the main thread (a
// test handler of the timer event calls FinishKey, as the bound work object
// does), codes are caught on UDP 127.0.0.1:10000 where the application sends
// them, and the right click is watched on the X server.
#include "CMouseCtrlBase.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "SidekeyLayout.h"
#include "TestSupport.h"
#include "CompanionListeners.h"
#include "XButtonRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testkit::Datagram;
using testkit::UdpListener;
using sidekeytest::XButtonRecorder;
using testsupport::RunEventLoop;
using testsupport::TempHome;
using Clock = std::chrono::steady_clock;

namespace {

// One press at `atMs` after the start: a soft key (index, zone) or, when
// `code` is set, a key by code.
struct Press {
    int atMs;
    int index;
    int zone;
    const char* code;
};

// Something expected between minMs and maxMs after the start.
struct Expect {
    std::string text;
    long minMs;
    long maxMs;
};

long Ms(Clock::time_point t0)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// Runs the presses on a thread of its own, like the work thread does.
class WorkerScript {
public:
    WorkerScript(CSidekeyProcess& keys, const std::vector<Press>& presses, Clock::time_point t0)
        : m_thread([&keys, presses, t0] {
              for (const Press& p : presses) {
                  std::this_thread::sleep_until(t0 + std::chrono::milliseconds(p.atMs));
                  if (p.code)
                      keys.StartSoftKey(p.code);
                  else
                      keys.PressKey(p.index, p.zone);
              }
          })
    {
    }
    ~WorkerScript() { m_thread.join(); }

private:
    std::thread m_thread;
};

class SidekeyKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.Enter();
        ASSERT_TRUE(sidekeytest::WriteKeys(m_home.ConfigPath(), "PlexaWorkZorvik",
                                           sidekeytest::kLayout, 1));
        ASSERT_TRUE(m_sink.Ok()) << "cannot bind UDP 127.0.0.1:10000";
        // As with a bound board, the status socket exists (made on the main
        // thread) before any key is pressed.
        ASSERT_TRUE(wxGetApp().CreateIPCSock());
        m_keys.reset(new CSidekeyProcess(false, "PlexaWorkZorvik"));
        m_keys->LoadSettings();
        m_mouse.reset(CreateMouseCtrl("PlexaWorkZorvik"));
        m_mouse->LoadConstants();
        m_keys->SetPointer(m_mouse.get(), [](int& x, int& y) {
            x = 640;
            y = 480;
        });
        wxGetApp().Bind(wxEVT_TIMER, &SidekeyKeys::OnSideKeyTimer, this, ID_TIMER_SIDEKEY);
        wxGetApp().Bind(wxEVT_MENU, &SidekeyKeys::OnAppCommand, this, ID_START_SOFTWARE);
        wxGetApp().Bind(wxEVT_MENU, &SidekeyKeys::OnAppCommand, this, ID_ORIENT_RUN);
        m_t0 = Clock::now();
    }

    void TearDown() override
    {
        wxGetApp().Unbind(wxEVT_TIMER, &SidekeyKeys::OnSideKeyTimer, this, ID_TIMER_SIDEKEY);
        wxGetApp().Unbind(wxEVT_MENU, &SidekeyKeys::OnAppCommand, this, ID_START_SOFTWARE);
        wxGetApp().Unbind(wxEVT_MENU, &SidekeyKeys::OnAppCommand, this, ID_ORIENT_RUN);
        RunEventLoop(20);
        wxGetApp().StopSideKeyTimer();
        if (m_keys)
            m_keys->SetPointer(nullptr, nullptr);
        g_bInBoardFrame = false;
    }

    void OnSideKeyTimer(wxTimerEvent& event)
    {
        m_keys->FinishKey();
        event.Skip();
    }

    void OnAppCommand(wxCommandEvent& event)
    {
        m_events.push_back(Datagram{event.GetId() == ID_START_SOFTWARE ? "start" : "orient",
                                    Ms(m_t0)});
    }

    // Starts the clock, runs the presses on a worker thread and the event
    // loop for `ms` on this thread, collecting what arrives.
    void Run(const std::vector<Press>& presses, int ms)
    {
        m_t0 = Clock::now();
        m_sink.SetOrigin(m_t0);
        {
            WorkerScript worker(*m_keys, presses, m_t0);
            RunEventLoop(ms, [this] {
                m_sink.Poll();
                return false;
            });
        }
        m_sink.Poll();
        m_xrec.Poll();
    }

    int RightClicks() const
    {
        const auto& ev = m_xrec.Events();
        return static_cast<int>(std::count(ev.begin(), ev.end(), "3+"));
    }

    static std::string Describe(const std::vector<Datagram>& got)
    {
        std::ostringstream s;
        for (const Datagram& d : got)
            s << "\"" << d.text << "\"@" << d.ms << "ms ";
        return s.str();
    }

    static void ExpectSequence(const char* what, const std::vector<Expect>& want,
                               const std::vector<Datagram>& got)
    {
        ASSERT_EQ(want.size(), got.size()) << what << ": got " << Describe(got);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(want[i].text, got[i].text) << what << " #" << i << ": " << Describe(got);
            EXPECT_GE(got[i].ms, want[i].minMs) << what << " #" << i << ": " << Describe(got);
            EXPECT_LE(got[i].ms, want[i].maxMs) << what << " #" << i << ": " << Describe(got);
        }
    }

    TempHome m_home;
    UdpListener m_sink;
    XButtonRecorder m_xrec;
    std::unique_ptr<CMouseCtrlBase> m_mouse;
    std::unique_ptr<CSidekeyProcess> m_keys;
    std::vector<Datagram> m_events;
    Clock::time_point m_t0;
};

// Windows: "at once" is within 250 ms of the press, "500 ms later" from 450
// to 1000 ms after it.
Expect AtOnce(const char* text, int pressMs) { return Expect{text, pressMs, pressMs + 250}; }
Expect Later(const char* text, int pressMs) { return Expect{text, pressMs + 450, pressMs + 1000}; }

struct KeyCase {
    const char* name;
    const char* frontCode; // null: the default action
    const char* backCode;  // null: the default action
    bool inBoardFrame;
    std::vector<Press> presses;
    std::vector<Expect> codes;
    std::vector<Expect> events; // "start" (event 0), "orient" (event 1)
    int rightClicks;
};

const std::vector<KeyCase>& KeyCases()
{
    static const std::vector<KeyCase> cases = {
        {"key 18 (mous) from zone 1", nullptr, nullptr, false,
         {{0, 18, 1, nullptr}}, {Later("mous", 0)}, {}, 0},
        {"key 18 (mous) from zone 2 carries the second user's tag", nullptr, nullptr, false,
         {{0, 18, 2, nullptr}}, {Later("#ZQ@Stumous", 0)}, {}, 0},
        {"bpen twice within 500 ms sends only bped", nullptr, nullptr, false,
         {{0, 5, 1, nullptr}, {200, 5, 1, nullptr}}, {AtOnce("bped", 200)}, {}, 0},
        {"bpen double press from zone 2 is tagged", nullptr, nullptr, false,
         {{0, 19, 2, nullptr}, {200, 19, 2, nullptr}}, {AtOnce("#ZQ@Stubped", 200)}, {}, 0},
        {"bpen 600 ms apart is sent twice", nullptr, nullptr, false,
         {{0, 5, 1, nullptr}, {600, 5, 1, nullptr}}, {Later("bpen", 0), Later("bpen", 600)}, {}, 0},
        {"save then next: save at the second press, next 500 ms later", nullptr, nullptr, false,
         {{0, 1, 1, nullptr}, {200, 3, 1, nullptr}}, {AtOnce("save", 200), Later("next", 200)},
         {}, 0},
        {"save pressed twice: sent at the second press and again 500 ms later", nullptr, nullptr,
         false, {{0, 1, 1, nullptr}, {200, 1, 1, nullptr}},
         {AtOnce("save", 200), Later("save", 200)}, {}, 0},
        {"a zone-2 pen key keeps its tag when a zone-1 key completes it", nullptr, nullptr, false,
         {{0, 18, 2, nullptr}, {200, 1, 1, nullptr}},
         {AtOnce("#ZQ@Stumous", 200), Later("save", 200)}, {}, 0},
        {"orient sends nothing and runs the calibration tool", nullptr, nullptr, false,
         {{0, 12, 1, nullptr}}, {}, {Later("orient", 0)}, 0},
        {"board starts the whiteboard software", nullptr, nullptr, false,
         {{0, 27, 1, nullptr}}, {}, {Later("start", 0)}, 0},
        {"a long hardware code goes out cut to 4 characters", nullptr, nullptr, false,
         {{0, 0, 0, "abcdefg"}}, {Later("abcd", 0)}, {}, 0},
        {"front with the default action", nullptr, nullptr, false,
         {{0, 0, 0, "front"}}, {AtOnce("elfc", 0)}, {}, 0},
        {"front pressed twice with the default action", nullptr, nullptr, false,
         {{0, 0, 0, "front"}, {200, 0, 0, "front"}}, {AtOnce("elfc", 0), AtOnce("elfd", 200)},
         {}, 0},
        {"front with a configured code sends it plain on finish", "cust", nullptr, false,
         {{0, 0, 0, "front"}}, {Later("cust", 0)}, {}, 0},
        {"back with the default action: elbc, then a right click", nullptr, nullptr, false,
         {{0, 0, 0, "back"}}, {AtOnce("elbc", 0)}, {}, 1},
        {"back while the companion's board frame is shown: no right click", nullptr, nullptr, true,
         {{0, 0, 0, "back"}}, {AtOnce("elbc", 0)}, {}, 0},
        {"back pressed twice: elbd and the whiteboard software", nullptr, nullptr, false,
         {{0, 0, 0, "back"}, {200, 0, 0, "back"}}, {AtOnce("elbc", 0), AtOnce("elbd", 200)},
         {AtOnce("start", 200)}, 0},
        {"back with a configured pen code: right click and the code, plain after zone 2",
         nullptr, "rpen", false, {{0, 18, 2, nullptr}, {100, 0, 0, "back"}},
         {AtOnce("#ZQ@Stumous", 100), Later("rpen", 100)}, {}, 1},
        {"back with a configured code pressed twice: the code twice", nullptr, "rpen", false,
         {{0, 0, 0, "back"}, {200, 0, 0, "back"}}, {AtOnce("rpen", 200), AtOnce("rpen", 200)},
         {AtOnce("start", 200)}, 0},
    };
    return cases;
}

TEST_F(SidekeyKeys, PressesAndTimeouts)
{
    ASSERT_TRUE(m_xrec.Ok()) << "no XInput2 on the display";
    for (const KeyCase& c : KeyCases()) {
        SCOPED_TRACE(c.name);
        m_keys.reset(new CSidekeyProcess(false, "PlexaWorkZorvik"));
        m_keys->LoadSettings();
        m_keys->SetPointer(m_mouse.get(), [](int& x, int& y) {
            x = 640;
            y = 480;
        });
        if (c.frontCode)
            m_keys->SetFrontCode(c.frontCode);
        if (c.backCode)
            m_keys->SetBackCode(c.backCode);
        g_bInBoardFrame = c.inBoardFrame;
        m_sink.Clear();
        m_events.clear();
        m_xrec.Poll();
        m_xrec.Clear();

        Run(c.presses, c.presses.back().atMs + 1200);

        ExpectSequence("codes", c.codes, m_sink.Received());
        ExpectSequence("application events", c.events, m_events);
        EXPECT_EQ(c.rightClicks, RightClicks());
        if (c.rightClicks) {
            EXPECT_EQ(std::count(m_xrec.Events().begin(), m_xrec.Events().end(), "3-"),
                      c.rightClicks)
                << "every right press is released";
        }
    }
}

// The main thread is busy when the timer of the first key is due; the
// second key arrives meanwhile. Each key goes out once, the second a full
// 500 ms after its press.
TEST_F(SidekeyKeys, BusyMainThreadNeitherLosesNorDoublesAKey)
{
    m_t0 = Clock::now();
    m_sink.SetOrigin(m_t0);
    {
        WorkerScript worker(*m_keys, {{0, 1, 1, nullptr}, {600, 3, 1, nullptr}}, m_t0);
        RunEventLoop(100); // the timer of "save" starts
        std::this_thread::sleep_until(m_t0 + std::chrono::milliseconds(700));
        RunEventLoop(1500, [this] {
            m_sink.Poll();
            return false;
        });
    }
    m_sink.Poll();
    ExpectSequence("codes", {Expect{"save", 600, 850}, Expect{"next", 600 + 450, 2200}},
                   m_sink.Received());
}

// Both presses of a double press arrive before the main thread has even
// started the timer of the first: still a double press.
TEST_F(SidekeyKeys, DoublePressBeforeTheTimerStarts)
{
    m_t0 = Clock::now();
    m_sink.SetOrigin(m_t0);
    {
        WorkerScript worker(*m_keys, {{0, 5, 1, nullptr}, {100, 5, 1, nullptr}}, m_t0);
        std::this_thread::sleep_until(m_t0 + std::chrono::milliseconds(300));
        RunEventLoop(1200, [this] {
            m_sink.Poll();
            return false;
        });
    }
    m_sink.Poll();
    ExpectSequence("codes", {Expect{"bped", 100, 400}}, m_sink.Received());
}

// A timer fire that belongs to an older start of the timer (here: one that
// comes 100 ms after the press) completes nothing; the key still goes out
// once, on the fire of its own timer. A fire after a double press does
// nothing either.
TEST_F(SidekeyKeys, StaleTimerFireCompletesNothing)
{
    m_t0 = Clock::now();
    m_sink.SetOrigin(m_t0);
    {
        WorkerScript worker(*m_keys, {{0, 1, 1, nullptr}}, m_t0);
        std::this_thread::sleep_until(m_t0 + std::chrono::milliseconds(100));
        m_keys->FinishKey();
        RunEventLoop(1100, [this] {
            m_sink.Poll();
            return false;
        });
    }
    m_sink.Poll();
    ExpectSequence("codes", {Later("save", 0)}, m_sink.Received());

    m_sink.Clear();
    Run({{0, 5, 1, nullptr}, {100, 5, 1, nullptr}}, 300);
    m_keys->FinishKey();
    RunEventLoop(800, [this] {
        m_sink.Poll();
        return false;
    });
    ExpectSequence("codes", {AtOnce("bped", 100)}, m_sink.Received());
}

// A quick run of alternating keys: each press completes the one before, the
// last completes on its own timer.
TEST_F(SidekeyKeys, RunOfAlternatingKeys)
{
    std::vector<Press> presses;
    std::vector<Expect> want;
    for (int i = 0; i < 10; ++i) {
        presses.push_back(Press{i * 60, (i % 2) ? 3 : 1, 1, nullptr});
        if (i > 0)
            want.push_back(Expect{(i % 2) ? "save" : "next", i * 60, i * 60 + 250});
    }
    want.push_back(Later("next", 9 * 60));
    Run(presses, 9 * 60 + 1200);
    ExpectSequence("codes", want, m_sink.Received());
}

} // namespace
