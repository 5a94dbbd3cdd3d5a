// A Ludik16's reports allocate nothing once warmed up: single-user strokes,
// dual-user frames over three reports and split-mode reports, counted by the
// shared allocation counter. (The end of a dual-user touch tells the
// companion "ssup" through the application, which formats a log line: that
// once-per-touch message is not part of the count.)
#include "AllocCounter.h"
#include "BoardTypes.h"
#include "FakeDevice.h"

#include "CMouseCtrlBase.h"
#include "CPlexaWorkLudik16.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pointer injector whose primitives only count.
class CountingMouse : public CMouseCtrlBase {
public:
    CountingMouse() : CMouseCtrlBase("PlexaWorkLudik") {}
    int LeftDown() override { return ++m_nCalls; }
    int RightDown() override { return ++m_nCalls; }
    int LeftUp() override { return ++m_nCalls; }
    int RightUp() override { return ++m_nCalls; }
    int LeftPress() override { return ++m_nCalls; }
    int MoveTo(int, int) override { return ++m_nCalls; }
    int m_nCalls = 0;
};

} // namespace

TEST(LudikNoAllocation, StrokesFramesAndSplitReports)
{
    testsupport::TempHome home;
    home.Enter();
    CPlexaWorkLudik16 work;
    ASSERT_TRUE(work.Init(new testkit::FakeDevice(vusb::Board("ludik16"))));
    auto* mouse = new CountingMouse();
    work.m_pMouseCtrl.reset(mouse);

    // The reports, built before counting.
    const vusb::BoardType& board = vusb::Board("ludik16");
    std::vector<vusb::Bytes> stroke;
    for (int i = 0; i < 20; ++i)
        stroke.push_back(board.encodeFrame({{1, 8000 + 40 * i, 8000, 20, 20, true}})[0]);
    stroke.push_back(board.encodeFrame({{1, 8760, 8000, 0, 0, false}})[0]);
    std::vector<vusb::Contact> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.push_back(vusb::Contact{i + 1, 2000 + 2000 * i, 9000, 20, 20, true});
    const std::vector<vusb::Bytes> frame = board.encodeFrame(thirteen);

    auto feed = [&](const vusb::Bytes& r) {
        std::copy(r.begin(), r.end(), work.m_pData.get());
        work.ProcessReport(static_cast<int>(r.size()));
    };
    auto round = [&] {
        work.m_bDual = false;
        work.m_bDualSplit = false;
        for (const vusb::Bytes& r : stroke)
            feed(r);
        work.m_bDual = true;
        for (int k = 0; k < 5; ++k)
            for (const vusb::Bytes& r : frame)
                feed(r);
        work.m_bDual = false;
        work.m_bDualSplit = true;
        for (const vusb::Bytes& r : stroke)
            feed(r);
    };
    round();
    const int calls = mouse->m_nCalls;
    const long before = testkit::AllocationCount();
    for (int k = 0; k < 10; ++k)
        round();
    EXPECT_EQ(0, testkit::AllocationCount() - before);
    EXPECT_GT(mouse->m_nCalls, calls) << "the reports reached the pointer";
}
