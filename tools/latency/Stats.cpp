/*
 * Turns one latency run's send times and the motions it saw into figures in microseconds, merges
 * several runs by taking medians, and compares paired runs by their ratios. Summarise ties each
 * motion to its report through the plan's owner map. Combine and ComparePairs then reduce the
 * per-run numbers, and all three read percentiles through Quantile.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank: with 4 values and q 0.5, ceil(2.0) is 2, giving index 1, the second smallest;
    // with 100 values and q 0.99 it gives index 98.
    size_t rank = static_cast<size_t>(std::ceil(q * v.size()));
    // q 0 gives rank 0, which stays at index 0 instead of wrapping below it; q 1 gives the size,
    // which the min below clamps to the last index.
    rank = rank == 0 ? 0 : rank - 1;
    return v[std::min(rank, v.size() - 1)];
}

RunFigures Summarise(const SweepPlan& plan, const std::vector<long long>& sentNs,
                     const std::vector<SeenMotion>& seen)
{
    RunFigures f;
    f.reports = static_cast<int>(sentNs.size());
    std::vector<bool> done(sentNs.size(), false);
    std::vector<double> latencies;
    for (const SeenMotion& m : seen) {
        auto it = plan.owner.find({m.x, m.y});
        if (it == plan.owner.end()) {
            ++f.otherMotions;
            continue;
        }
        const int i = it->second;
        // Only the first motion at a report's point counts. Later ones are passed over, and so is
        // any report with a negative time, which was not sent.
        if (i >= (int)sentNs.size() || done[i] || sentNs[i] < 0)
            continue;
        done[i] = true;
        latencies.push_back((m.ns - sentNs[i]) / 1000.0);
    }
    f.answered = static_cast<int>(latencies.size());
    // Reports whose pixel was shared are counted neither as answered nor as missing.
    f.noMotion = f.reports - plan.ambiguous - f.answered;
    f.medianUs = Quantile(latencies, 0.5);
    f.p99Us = Quantile(latencies, 0.99);
    return f;
}

RunFigures Combine(const std::vector<RunFigures>& runs)
{
    RunFigures c;
    std::vector<double> med, p99, cpu;
    for (const RunFigures& r : runs) {
        med.push_back(r.medianUs);
        p99.push_back(r.p99Us);
        cpu.push_back(r.cpuUsPerReport);
        c.reports += r.reports;
        c.answered += r.answered;
        c.noMotion += r.noMotion;
        c.otherMotions += r.otherMotions;
    }
    c.medianUs = Quantile(med, 0.5);
    c.p99Us = Quantile(p99, 0.5);
    c.cpuUsPerReport = Quantile(cpu, 0.5);
    return c;
}

PairedRatio ComparePairs(const std::vector<double>& first, const std::vector<double>& second)
{
    PairedRatio r;
    std::vector<double> ratios;
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        if (second[i] <= 0)
            continue;
        ratios.push_back(first[i] / second[i]);
        if (first[i] <= second[i])
            ++r.atMost;
    }
    r.pairs = static_cast<int>(ratios.size());
    if (ratios.empty())
        return r;
    r.median = Quantile(ratios, 0.5);
    r.lowest = Quantile(ratios, 0);
    r.highest = Quantile(ratios, 1);
    return r;
}
