/*
 * Builds the reports of a latency run by walking one touching contact across a grid of board
 * points. It records which screen pixel each point reaches, so a seen motion can be traced back to
 * the index of its contact.
 */
#include "SweepPlan.h"

#include <set>

namespace {

// 500 points a row, 56 board units apart (three pixels or more on a
// full-HD screen), in up to 10 rows.
const int kPerRow = 500;
const int kStepX = 56;
const int kFirstX = 1500;
const int kRows = 10;
const int kFirstY = 2000;
const int kStepY = 2800;

vusb::Contact At(int i, bool touching)
{
    vusb::Contact c;
    c.id = 1;
    c.x = kFirstX + kStepX * (i % kPerRow);
    // Point 1234 lands at x 1500 + 56·234 = 14604 and y 2000 + 2800·2 = 7600; after 5000 points
    // the rows start over and the pixels repeat.
    c.y = kFirstY + kStepY * ((i / kPerRow) % kRows);
    c.width = 300;
    c.height = 200;
    c.touching = touching;
    return c;
}

} // namespace

SweepPlan MakeSweep(const vusb::BoardType& type, int count,
                    const std::function<std::pair<int, int>(int bx, int by)>& toScreen)
{
    SweepPlan plan;
    std::set<std::pair<int, int>> shared;
    for (int i = 0; i < count; ++i) {
        const vusb::Contact c = At(i, true);
        for (const vusb::Bytes& r : type.encodeFrame({c}))
            plan.reports.push_back(r);
        const std::pair<int, int> p = toScreen(c.x, c.y);
        if (!plan.owner.emplace(p, i).second)
            shared.insert(p);
    }
    // Every report on a shared pixel is dropped, the first one too, so ambiguous counts each
    // report that had such a pixel.
    for (const auto& p : shared)
        plan.owner.erase(p);
    plan.ambiguous = count - static_cast<int>(plan.owner.size());
    const std::vector<vusb::Bytes> lift = type.encodeFrame({At(count - 1, false)});
    // Only the last report of the lifting frame is kept.
    plan.lift = lift.empty() ? vusb::Bytes() : lift.back();
    return plan;
}
