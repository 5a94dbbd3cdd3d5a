// Board reports through every board class the build has (every row of the
// board table with a class, made by the factory), bound to the in-process
// fake device with the recording pointer injector, in each mode: common,
// dual (Control 8), split (Control 9 and the split line), calibration
// (Control 1) and contact-size reporting (Control 6). Reports go through the
// class's own per-report processing the way its tests drive it: the Zorv
// family's ProcessReport, the Pell and Gormet ProcessPacket, and for the
// others the generic loop's step (check, parse, dispatch by kind).
//
// Input: row, mode, argument, flags, then reports, each a length byte and
// that many bytes (the Zorv family takes the length as read; the other
// classes get their packet length, zero-padded).
#include "FuzzBoards.h"
#include "FuzzSupport.h"

#include "FakeDevice.h"

#include "CPlexaWorkBase.h"
#include "WorkControl.h"

#include <memory>
#include <vector>

namespace {

std::vector<fuzzsupport::BoundBoard>& Boards()
{
    return fuzzsupport::BindEveryBoard([](int workType) {
        return new testkit::FakeDevice(std::make_shared<testkit::FakeDeviceState>(),
                                       "/sys/devices/fuzz/board:1.0", workType);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    fuzzsupport::BoundBoard& b = Boards()[in.Byte() % Boards().size()];
    CPlexaWorkBase* work = b.work;
    const int mode = in.Byte() % 5;
    const int arg = static_cast<int16_t>(in.U16());
    const uint8_t flags = in.Byte();

    // Every run starts from the common mode.
    fuzzsupport::ResetMode(work);
    work->m_pDev->m_bHasHand = (flags & 1) != 0;
    switch (mode) {
    case 1:
        work->Control(CONTROL_DUAL, arg);
        break;
    case 2:
        work->Control(CONTROL_DUAL_SPLIT, arg);
        work->Control(CONTROL_SPLIT_X, static_cast<int>(in.U16()));
        break;
    case 3:
        // Enough marks that a run rarely completes (a completed run sleeps).
        work->Control(CONTROL_ORIENT_SCREEN, 9 + (arg & 0xFFFF) % 17);
        break;
    case 4:
        work->Control(CONTROL_SIZE_REPORT, 1);
        break;
    default:
        break;
    }

    while (in.Left() > 0) {
        const int len = in.Byte();
        const int take = len < static_cast<int>(in.Left()) ? len : static_cast<int>(in.Left());
        fuzzsupport::FeedReport(work, in.Here(), take);
        in.Skip(take);
    }
    // Nothing runs the application's event loop here: the events the run
    // queued (key timers, companion starts) are dropped, not run.
    fuzzsupport::DropLeftovers(b);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    Boards();
    return 0;
}
