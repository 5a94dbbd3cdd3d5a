// The reports one latency run plays: a contact that lands and then sweeps
// the board in rows, each report at a board point whose screen point no
// other report of the run shares, so every X motion names its report.
#ifndef SLATEWICK_LATENCY_SWEEPPLAN_H
#define SLATEWICK_LATENCY_SWEEPPLAN_H

#include "BoardType.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

struct SweepPlan {
    std::vector<vusb::Bytes> reports;  // landing, sweep; the lift is `lift`
    vusb::Bytes lift;
    // The report a screen point belongs to; points two reports share are
    // left out (`ambiguous` counts those reports).
    std::map<std::pair<int, int>, int> owner;
    int ambiguous = 0;
};

// `count` reports of board `type`; `toScreen` maps a board point to the
// pixel a program under measurement moves the pointer to.
SweepPlan MakeSweep(const vusb::BoardType& type, int count,
                    const std::function<std::pair<int, int>(int bx, int by)>& toScreen);

#endif
