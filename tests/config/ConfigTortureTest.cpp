// The settings file under stress, with the real slatewick program:
// - another program rewrites config.xml in place without a pause while the
//   driver starts, binds a board, runs a calibration and reloads its
//   settings: the driver reads through its retries, never takes the file for
//   broken (nothing is set aside, the default never replaces it), serves the
//   board and stores the run;
// - the driver is killed at random moments around the save that ends a
//   calibration run: afterwards config.xml is always byte for byte the file
//   before that save or the one a completed run writes, and the fresh files
//   of cut-off saves do not pile up.
//
// SLATEWICK_TORTURE_KILLS sets the number of killed runs (default 6).
#include "CompanionFixtures.h"
#include "DriverWorld.h"

#include "BoardTypes.h"
#include "CConversionBase.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const int kBindMs = 20000;
const int kWaitMs = 5000;
const char* const kServed = "SendConnectToSoft: 1";
const int kIpcPort = 4869;
const char* const kHandled = "orient ing...";
// The stand-in's line for a "fin" advise of a four-mark run.
const char* const kFin = "advise 4: 66 69 6E 00";

struct BoardXY {
    int x;
    int y;
};

// A four-mark run: the marks where the board sees them, and the reports of
// a touch on one (8 landing reports the capture drops, 20 samples, one
// report that completes the mark).
const BoardXY kMarks[4] = {{4000, 3000}, {4400, 28000}, {29000, 2600}, {28600, 28400}};
const int kMarkReports = 29;

int Kills()
{
    const char* env = std::getenv("SLATEWICK_TORTURE_KILLS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 6;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The file with the bound board's place on the bus left out: each run plugs
// its board at a new port, which the driver notes when it binds.
std::string WithoutDevicePath(const std::string& text)
{
    const std::string key = "<Device path=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return text;
    const size_t end = text.find('"', at + key.size());
    if (end == std::string::npos)
        return text;
    return text.substr(0, at + key.size()) + text.substr(end);
}

// Where two texts first differ, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i) + ": \"" + a.substr(i, 60) +
           "\" against \"" + b.substr(i, 60) + "\"";
}

// Names in `dir` that begin with `prefix`.
std::vector<std::string> Named(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

pid_t StartRewriter(const std::string& path)
{
    pid_t pid = fork();
    if (pid == 0) {
        execl(CONFIG_SAVE_LOOP, CONFIG_SAVE_LOOP, "--rewrite", path.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

// Ends the rewriter after a complete write of the file.
void StopRewriter(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

class ConfigTorture : public DriverWorld {
protected:
    void TearDown() override
    {
        if (m_rewriter > 0)
            StopRewriter(m_rewriter);
        if (HasFailure())
            PrintDriverTail(6000);
        m_driver.Stop();
    }

    // A fresh board present before the driver starts.
    void PlugBoard()
    {
        if (m_board) {
            m_bus->Unplug(*m_board);
            m_bus->RemoveEntries(*m_board);
        }
        m_board = &m_bus->Plug(vusb::Board("zorvik"), {1, false});
    }

    // The driver started with its output in a log of its own (a count of
    // lines never meets an earlier run's), bound, served and listening.
    void StartServed(int run = 0)
    {
        ASSERT_TRUE(m_driver.Start(m_home.Path(),
                                   m_home.Path() + "/driver-" + std::to_string(run) + ".log"));
        ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>22", kBindMs));
        ASSERT_TRUE(m_driver.WaitForOutput(kServed, kBindMs));
        ASSERT_TRUE(testkit::WaitListening(kIpcPort, kBindMs));
    }

    void CompanionDoes(StandIn& s, const std::string& command, const std::string& reply)
    {
        s.Command(command);
        ASSERT_EQ(s.WaitFor(reply, kWaitMs), reply) << command;
    }

    // The reports of a touch on mark `k` but the completing one, each paced
    // so the driver has handled the ones before.
    void TouchMarkBut1(int k)
    {
        const int before = m_driver.CountInOutput(kHandled);
        for (int n = 0; n < kMarkReports - 1; ++n) {
            const BoardXY m = kMarks[k];
            BoardXY p = n < 8 ? BoardXY{m.x + 5000, m.y + 4000} : BoardXY{m.x + n % 3, m.y + n % 3};
            m_board->Frame({{1, p.x, p.y}});
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            if (n % 7 == 6) {
                ASSERT_TRUE(m_driver.WaitForOutput(kHandled, kWaitMs, before + n + 1)) << k;
            }
        }
        ASSERT_TRUE(m_driver.WaitForOutput(kHandled, kWaitMs, before + kMarkReports - 1)) << k;
    }

    void CompleteMark(int k) { m_board->Frame({{1, kMarks[k].x, kMarks[k].y}}); }
    void Lift(int k) { m_board->Frame({{1, kMarks[k].x, kMarks[k].y, 0, 0, false}}); }

    // Marks 0 to 2 touched and completed, mark 3 but its completing report.
    void RunUpToTheLastReport(StandIn& s)
    {
        ASSERT_NO_FATAL_FAILURE(CompanionDoes(s, "connect Orient", "ipc connected Orient"));
        ASSERT_NO_FATAL_FAILURE(CompanionDoes(s, "advise 4", "advise started 4"));
        for (int k = 0; k < 3; ++k) {
            ASSERT_NO_FATAL_FAILURE(TouchMarkBut1(k));
            CompleteMark(k);
            ASSERT_EQ(s.WaitFor(kFin, kWaitMs), kFin) << "mark " << k;
            Lift(k);
        }
        ASSERT_NO_FATAL_FAILURE(TouchMarkBut1(3));
    }

    vusb::VirtualBoard* m_board = nullptr;
    pid_t m_rewriter = -1;
};

} // namespace

TEST_F(ConfigTorture, RewrittenInPlaceWhileTheDriverStartsBindsCalibratesAndReloads)
{
    PlugBoard();
    m_rewriter = StartRewriter(m_home.ConfigPath());
    ASSERT_GT(m_rewriter, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    ASSERT_NO_FATAL_FAILURE(StartServed());
    StandIn s;
    ASSERT_NO_FATAL_FAILURE(RunUpToTheLastReport(s));
    CompleteMark(3);
    ASSERT_EQ(s.WaitFor(kFin, kWaitMs), kFin) << "the run did not end";
    Lift(3);
    ASSERT_NO_FATAL_FAILURE(CompanionDoes(s, "unadvise 4", "advise stopped 4"));
    StandIn settings;
    ASSERT_NO_FATAL_FAILURE(CompanionDoes(settings, "connect DriversSet", "ipc connected DriversSet"));
    ASSERT_NO_FATAL_FAILURE(CompanionDoes(settings, "advise save", "advise started save"));

    // Still serving: a touch after all that moves the X pointer (to where
    // the run's grid or the rewritten file's grid puts it, whichever the
    // driver read last).
    m_board->Frame({{1, 16000, 16000}});
    bool moved = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!moved && std::chrono::steady_clock::now() < end)
        for (const XRecordedEvent& e : m_recorder.CollectFor(200))
            moved = moved || e.type == XRecordedEvent::MOTION;
    m_board->Frame({{1, 16000, 16000, 0, 0, false}});
    EXPECT_TRUE(moved) << "no pointer motion after the reload";

    StopRewriter(m_rewriter);
    m_rewriter = -1;
    EXPECT_TRUE(m_driver.Running());
    const std::string out = m_driver.Output();
    EXPECT_EQ(out.find("is not XML"), std::string::npos) << "the file was taken for broken";
    EXPECT_EQ(out.find("not saved"), std::string::npos) << "a save failed";
    EXPECT_TRUE(Named(m_home.Path() + "/Config", "config.xml.broken-").empty());
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(tinyxml2::XML_SUCCESS, doc.LoadFile(m_home.ConfigPath().c_str()));
    EXPECT_EQ(0, m_driver.Stop());
}

TEST_F(ConfigTorture, KilledAroundACalibrationSaveLeavesTheOldOrTheNewFile)
{
    const std::string base = ReadFile(m_home.ConfigPath());
    const std::string configDir = m_home.Path() + "/Config";
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    struct Outcome {
        std::string before;
        std::string after;
        int delayUs;
    };
    std::vector<Outcome> outcomes;
    const int kills = Kills();
    int leftBehind = 0;
    for (int attempt = 0; attempt <= kills; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        const bool last = attempt == kills;  // the run that completes
        std::ofstream(m_home.ConfigPath(), std::ios::binary | std::ios::trunc) << base;
        PlugBoard();
        ASSERT_NO_FATAL_FAILURE(StartServed(attempt));
        StandIn s;
        ASSERT_NO_FATAL_FAILURE(RunUpToTheLastReport(s));
        Outcome o;
        o.before = WithoutDevicePath(ReadFile(m_home.ConfigPath()));
        o.delayUs = last ? -1 : delayUs(rng);
        CompleteMark(3);
        if (last) {
            ASSERT_EQ(s.WaitFor(kFin, kWaitMs), kFin);
            ASSERT_TRUE(WaitUntil(kWaitMs, [&] {
                return WithoutDevicePath(ReadFile(m_home.ConfigPath())) != o.before;
            }));
            // The new file, before the driver's exit changes it again.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            o.after = WithoutDevicePath(ReadFile(m_home.ConfigPath()));
            Lift(3);
            EXPECT_EQ(0, m_driver.Stop());
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(o.delayUs));
            ASSERT_TRUE(m_driver.Signal(SIGKILL));
            ASSERT_TRUE(m_driver.WaitExit(5000));
        }
        if (!last)
            o.after = WithoutDevicePath(ReadFile(m_home.ConfigPath()));
        outcomes.push_back(o);
        const size_t temps = Named(configDir, ".config.xml.").size();
        leftBehind += static_cast<int>(temps);
        // A kill may leave its own save's fresh file, never those of the
        // kills before it (the runs since have saved).
        EXPECT_LE(temps, last ? 0u : 1u) << "fresh files pile up";
    }
    const Outcome& complete = outcomes.back();
    ASSERT_TRUE(complete.after != complete.before) << "the completed run stored nothing";
    int oldKept = 0;
    for (size_t i = 0; i + 1 < outcomes.size(); ++i) {
        const Outcome& o = outcomes[i];
        EXPECT_TRUE(o.before == complete.before)
            << "run " << i << " began from another file: "
            << FirstDifference(o.before, complete.before);
        const bool old = o.after == o.before;
        EXPECT_TRUE(old || o.after == complete.after)
            << "run " << i << " killed " << o.delayUs << " us after the last report left a file "
            << "that is neither the old nor the new one: " << FirstDifference(o.after, complete.after);
        oldKept += old ? 1 : 0;
    }
    std::printf("torture: %d runs killed around their save (%d kept the old file, %d had the new "
                "one), %d fresh files left behind by kills\n",
                kills, oldKept, kills - oldKept, leftBehind);
}
