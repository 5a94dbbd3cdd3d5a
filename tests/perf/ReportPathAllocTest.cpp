// No board class allocates on its per-report path: every registered virtual
// board served by a class of this build plays strokes (landing, drags, lift)
// built by its own encoder through its class's per-report step down to the
// pointer injector, counted by the shared allocation counter once the class
// has seen a first stroke.
#include "AllocCounter.h"
#include "BoardBench.h"
#include "BoardPath.h"

#include "BoardTypes.h"
#include "CPlexaWorkBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int kMoves = 40;
const int kStrokes = 3;

class ReportPathAlloc : public ::testing::TestWithParam<const vusb::BoardType*> {
protected:
    void SetUp() override { ASSERT_TRUE(perfkit::StartFramework()); }
};

// Allocations while `strokes` strokes of `contacts` contacts play through
// the path, after one stroke to warm it up; the console goes to /dev/null.
long CountedAllocations(perfkit::BoardPath& path, int contacts, long* moves)
{
    const std::vector<vusb::Bytes> stroke = path.Stroke(kMoves, contacts);
    const int console = perfkit::ConsoleToNull();
    for (const vusb::Bytes& r : stroke)
        path.Feed(r);
    const long movesBefore = path.Mouse().Moves();
    const long before = testkit::AllocationCount();
    for (int s = 0; s < kStrokes; ++s)
        for (const vusb::Bytes& r : stroke)
            path.Feed(r);
    const long allocations = testkit::AllocationCount() - before;
    *moves = path.Mouse().Moves() - movesBefore;
    perfkit::RestoreConsole(console);
    return allocations;
}

} // namespace

// A zero below means no allocation, not a counter that is not linked in.
TEST(ReportPathAllocCounter, SeesAnAllocation)
{
    const long before = testkit::AllocationCount();
    auto* p = new std::string(100, 'x');
    EXPECT_GE(testkit::AllocationCount() - before, 1);
    delete p;
}

// Every board class (cameras aside) is measured through a virtual board.
TEST(ReportPathAllocCounter, EveryBoardClassHasAVirtualBoard)
{
    for (int type : perfkit::ClassesWithoutBoard())
        ADD_FAILURE() << "work type " << type << " has a board class but no virtual board";
}

TEST_P(ReportPathAlloc, StrokesAllocateNothing)
{
    perfkit::BoardPath path(*GetParam());
    ASSERT_TRUE(path.Bound()) << GetParam()->name << " could not be bound";
    long moves = 0;
    EXPECT_EQ(0, CountedAllocations(path, 1, &moves));
    // Filtering boards move on some reports only, but every stroke moves.
    EXPECT_GE(moves, kStrokes) << "the strokes did not reach the pointer";
    if (GetParam()->features & vusb::FEATURE_MULTI_TOUCH) {
        SCOPED_TRACE("two contacts");
        EXPECT_EQ(0, CountedAllocations(path, 2, &moves));
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, ReportPathAlloc, ::testing::ValuesIn(perfkit::BoardsWithClass()),
                         [](const ::testing::TestParamInfo<const vusb::BoardType*>& info) {
                             return testkit::AsTestName(info.param->name);
                         });
