// Every board class of the build bound for a fuzz target: one worker per row
// of the board table that has a class (made by the factory, so classes added
// to the table are covered without a change here), bound to a device the
// target makes, with the recording pointer injector in place of the X one.
// A Ludo worker's handshake is kept short (nobody answers it here).
#ifndef SLATEWICK_FUZZ_FUZZBOARDS_H
#define SLATEWICK_FUZZ_FUZZBOARDS_H

#include <cstdint>
#include <functional>
#include <vector>

class CDeviceBase;
class CPlexaWorkBase;
namespace testkit {
class RecordingMouse;
}

namespace fuzzsupport {

struct BoundBoard {
    int workType = -1;
    CPlexaWorkBase* work = nullptr;
    testkit::RecordingMouse* mouse = nullptr;
};

// The device a board of `workType` is bound to (the worker owns it).
using DeviceMaker = std::function<CDeviceBase*(int workType)>;

// Binds every board class once; later calls return the same boards. Stops
// the run when a class the factory made cannot be bound, or none exists.
std::vector<BoundBoard>& BindEveryBoard(const DeviceMaker& makeDevice);

// One report of `len` bytes through the class's own per-report processing,
// the way its tests drive it: the Zorv family's ProcessReport (the length as
// read), the Pell and Gormet ProcessPacket, and for the others the generic
// loop's step (check, parse, dispatch by kind); the packet is zero-padded
// or cut to the class's packet length.
void FeedReport(CPlexaWorkBase* work, const uint8_t* bytes, int len);

// Back to the common mode: calibration and size reporting off, no dual
// mode, no key held.
void ResetMode(CPlexaWorkBase* work);

// Drops what a run left: the recorded pointer actions and the application
// events nobody runs here (key timers, companion starts).
void DropLeftovers(BoundBoard& board);

} // namespace fuzzsupport

#endif
