// The figures of one run of one program at one rate, and how runs combine.
#ifndef SLATEWICK_LATENCY_STATS_H
#define SLATEWICK_LATENCY_STATS_H

#include "SeenMotion.h"
#include "SweepPlan.h"

#include <string>
#include <vector>

struct RunFigures {
    double medianUs = 0;
    double p99Us = 0;
    int reports = 0;    // reports played
    int answered = 0;   // reports whose own X motion arrived
    int noMotion = 0;   // dropped or coalesced: no motion of their own
    int otherMotions = 0;  // motions to points of no report (the program's own)
    double cpuUsPerReport = 0;
    std::vector<std::string> threads;  // CPU per report of each thread
};

// Latencies from each report's completion at the board (`sentNs`, -1: not
// sent) to the first motion to its screen point.
RunFigures Summarise(const SweepPlan& plan, const std::vector<long long>& sentNs,
                     const std::vector<SeenMotion>& seen);

// The median of the runs' figures (medians of medians and of p99s; counts summed).
RunFigures Combine(const std::vector<RunFigures>& runs);

// Runs taken in pairs (the same run number of both programs, one after the
// other) compared pair by pair: the median, lowest and highest of the ratios
// first / second, and in how many pairs first was at most second.
struct PairedRatio {
    double median = 0;
    double lowest = 0;
    double highest = 0;
    int atMost = 0;  // pairs with first <= second
    int pairs = 0;
};

PairedRatio ComparePairs(const std::vector<double>& first, const std::vector<double>& second);

// The value at fraction q (0..1) of sorted `v`, nearest rank.
double Quantile(std::vector<double> v, double q);

#endif
