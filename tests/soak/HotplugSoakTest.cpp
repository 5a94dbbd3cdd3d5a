// Hot-plug soak: the real slatewick program on a virtual USB bus while boards
// of several classes are plugged, touched and unplugged, one after another,
// many times. Every plug binds (the work thread is created and the companion
// told), every touch reaches the X server (the pointer goes to the touch's
// converted point, button 1 presses and releases), every unplug unbinds; and
// the program's threads, file descriptors and resident memory, measured
// with no board plugged, do not grow once each class has been bound once.
//
// SLATEWICK_SOAK_CYCLES sets the number of cycles (default 12, two rounds of
// the classes); docs/hardening.md gives the command for a long soak.
#include "DriverWorld.h"
#include "ProcessFootprint.h"

#include "BoardTraits.h"
#include "BoardTypes.h"
#include "CConversionBase.h"
#include "DeviceInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

const int kWaitMs = 20000;
const char* const kCreated = "**ZQLog**CreateWorkThread>>";
const char* const kDestroyed = "**ZQLog**DestoryWorkThread";
const char* const kServed = "SendConnectToSoft: 1";
const int kIpcPort = 4869;
// Growth of the resident set the soak accepts over its run (allocator pages
// that are kept, not a leak; a leak of 16 kB a cycle passes it in 300 cycles).
const long kRssSlackKb = 4096;

// Board classes of the soak: served over HID, each with touches of its own.
const char* const kBoards[] = {"zorvik", "zorvikan", "zorv", "gorm", "melkat", "sabu"};

int Cycles()
{
    const char* env = std::getenv("SLATEWICK_SOAK_CYCLES");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 12;
}

struct SoakBoard {
    const vusb::BoardType* type;
    std::unique_ptr<CConversionBase> conv;
};

class HotplugSoak : public DriverWorld {
protected:
    void SetUp() override
    {
        DriverWorld::SetUp();
        std::ofstream conf(m_home.Path() + "/Config/devices.conf");
        for (const char* name : kBoards) {
            const vusb::BoardType& t = vusb::Board(name);
            ASSERT_TRUE(HasBoardClass(t.workType)) << name;
            ASSERT_TRUE(t.features & vusb::FEATURE_TOUCH) << name;
            ASSERT_FALSE(t.givenUp) << name;
            if (!FindDeviceEntry(t.vendorId, t.productId)) {
                char line[64];
                std::snprintf(line, sizeof line, "%04x %04x 1 0 %d\n", t.vendorId, t.productId,
                              t.TableWorkType());
                conf << line;
            }
            SoakBoard b{&t, CreateConversion(FindBoardTraits(t.workType)->pszWorkTypeString,
                                             "coordinate")};
            b.conv->Init();
            m_boards.push_back(std::move(b));
        }
    }

    // Plug, served, a touch that reaches X, unplug, unbound: cycle `i`
    // (counted from 1).
    void Cycle(int i)
    {
        const SoakBoard& b = m_boards[(i - 1) % m_boards.size()];
        const vusb::BoardType& t = *b.type;
        SCOPED_TRACE("cycle " + std::to_string(i) + ", " + t.name);
        vusb::VirtualBoard& board = m_bus->Plug(t, {1 + i % 4, true});
        ASSERT_TRUE(m_driver.WaitForOutput(kCreated, kWaitMs, i)) << Tail();
        ASSERT_TRUE(m_driver.WaitForOutput(kServed, kWaitMs, i)) << Tail();

        // A different point every cycle, so the pointer has to move there.
        const int u = 6000 + (i * 2377) % 20000;
        const int bx = static_cast<int>(static_cast<long>(u) * t.surfaceWidth / 32768);
        const int by = static_cast<int>(static_cast<long>(32768 - u) * t.surfaceHeight / 32768);
        const ScreenPoint p = b.conv->Convert(BoardPoint{(double)bx, (double)by});
        board.Down(bx, by);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        board.Move(bx, by);
        bool found = false;
        std::vector<XRecordedEvent> events = m_recorder.CollectUntil(p.x, p.y, 5000, &found);
        ASSERT_TRUE(found) << "the touch did not reach " << p.x << "," << p.y << "\n" << Tail();
        board.Up();
        ASSERT_TRUE(board.WaitUntilDelivered(5000));
        for (const XRecordedEvent& e : m_recorder.CollectFor(400))
            events.push_back(e);
        const std::vector<std::string> buttons = Buttons(events);
        ASSERT_FALSE(buttons.empty()) << XEventRecorder::Format(events);
        EXPECT_EQ("P1", buttons.front()) << XEventRecorder::Format(events);
        EXPECT_EQ("R1", buttons.back()) << XEventRecorder::Format(events);

        m_bus->Unplug(board);
        ASSERT_TRUE(m_driver.WaitForOutput(kDestroyed, kWaitMs, i)) << Tail();
        m_bus->RemoveEntries(board);
        ASSERT_TRUE(m_driver.Running());
    }

    std::string Tail() const
    {
        const std::string out = m_driver.Output();
        return out.size() > 3000 ? out.substr(out.size() - 3000) : out;
    }

    std::vector<SoakBoard> m_boards;
};

TEST_F(HotplugSoak, EveryCycleBindsTouchesAndUnbindsWithoutGrowth)
{
    const int cycles = Cycles();
    const int warmUp = static_cast<int>(m_boards.size());
    ASSERT_GT(cycles, warmUp) << "a soak needs more cycles than board classes";
    ASSERT_TRUE(StartDriver());
    // Up: its IPC server (the shipped settings' port) takes connections.
    ASSERT_TRUE(testkit::WaitListening(kIpcPort, kWaitMs)) << Tail();

    testkit::Footprint baseline;
    for (int i = 1; i <= cycles; ++i) {
        ASSERT_NO_FATAL_FAILURE(Cycle(i)) << "survived " << i - 1 << " cycles";
        if (i == warmUp) {
            // Every class has been bound once: what stays from here is the
            // program's steady state without a board.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            baseline = testkit::MeasureFootprint(m_driver.Pid());
            ASSERT_TRUE(baseline.Valid());
            std::printf("soak: baseline after %d cycles: %s\n", i, baseline.Text().c_str());
        } else if (i > warmUp && (i % 50 == 0 || i == cycles)) {
            testkit::Footprint now = testkit::SettledFootprint(m_driver.Pid(), baseline, 3000);
            std::printf("soak: after %d cycles: %s\n", i, now.Text().c_str());
            EXPECT_LE(now.threads, baseline.threads) << "threads grew by cycle " << i;
            EXPECT_LE(now.fds, baseline.fds) << "descriptors grew by cycle " << i;
            if (testkit::kResidentSetComparable) {
                EXPECT_LE(now.rssKb, baseline.rssKb + kRssSlackKb) << "memory grew by cycle " << i;
            }
        }
        std::fflush(stdout);
    }
    std::printf("soak: %d cycles survived\n", cycles);
    EXPECT_EQ(0, m_driver.Stop());
}

} // namespace
