// End to end: reports played at a fixed rate into each program in turn.
#include "MotionWatch.h"
#include "ProcessFigures.h"
#include "Runs.h"
#include "Stats.h"
#include "SweepPlan.h"

#include "BoardTypes.h"
#include "CConversionBase.h"

#include <X11/Xlib.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Plays the plan's reports at `rate` per second, noting when each was queued, then pairs them with
// the motions the watch saw and adds the process's CPU and thread figures over the same span.
RunFigures PlayRun(vusb::VirtualBoard& board, const SweepPlan& plan, int rate, pid_t pid,
                   MotionWatch& watch)
{
    // Nanoseconds between reports: at 1000 Hz, 1,000,000 ns; at 200 Hz, 5,000,000 ns.
    const long long period = 1000000000LL / rate;
    std::vector<long long> sent(plan.reports.size(), -1);
    // Emptying the watch first keeps motions from before this run out of its figures.
    watch.Take();
    const ProcessSample before = SampleProcess(pid);
    // The first report is due 20 ms after now.
    long long next = MonotonicNs() + 20000000LL;
    for (size_t i = 0; i < plan.reports.size(); ++i) {
        // Sleeping to an absolute deadline that grows by one period keeps the schedule from
        // drifting by the time each step takes.
        timespec at = {static_cast<time_t>(next / 1000000000LL),
                       static_cast<long>(next % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        // With a transfer pending, the report completes inside the call.
        board.QueueReport(plan.reports[i]);
        sent[i] = MonotonicNs();
        next += period;
    }
    // The lift goes after the sweep and is not among the timed reports; the 200 ms pause after
    // delivery lets the last motions reach the watch before it is taken.
    board.QueueReport(plan.lift);
    board.WaitUntilDelivered(2000);
    SleepMs(200);
    const ProcessSample after = SampleProcess(pid);
    RunFigures f = Summarise(plan, sent, watch.Take());
    // CPU ns to us, per report: 40,000,000 ns over 2000 reports gives 20.0 us.
    f.cpuUsPerReport = (after.cpuNs - before.cpuNs) / 1000.0 / plan.reports.size();
    for (const std::string& line : ThreadFigures(before, after, plan.reports.size(), true))
        f.threads.push_back(line);
    return f;
}

// The runs' figures of both programs, taken pair by pair: a pair is the
// same run number of both, played one after the other on the same machine.
void PrintPaired(const char* what, const std::vector<RunFigures>& ref,
                 const std::vector<RunFigures>& drv, double RunFigures::*field)
{
    // Only as many pairs as the shorter list holds are compared.
    std::vector<double> r, d;
    for (size_t i = 0; i < ref.size() && i < drv.size(); ++i) {
        r.push_back(ref[i].*field);
        d.push_back(drv[i].*field);
    }
    // The slatewick values go first, matching the heading's slatewick / reference.
    const PairedRatio p = ComparePairs(d, r);
    std::printf("| %s | %.2f | %.2f to %.2f | %d of %d |\n", what, p.median, p.lowest, p.highest,
                p.atMost, p.pairs);
}

void PrintLatency(int rate, int reports, const std::vector<RunFigures>& refRuns,
                  const std::vector<RunFigures>& drvRuns)
{
    const RunFigures ref = Combine(refRuns);
    const RunFigures drv = Combine(drvRuns);
    // A reference of zero or less gives a ratio of 0 instead of dividing by it.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%d Hz: %d reports x %zu runs (medians of the runs)\n", rate, reports,
                refRuns.size());
    std::printf("| | reference | slatewick | slatewick / reference |\n|---|---|---|---|\n");
    std::printf("| report -> X motion, median | %.0f us | %.0f us | %.2f |\n", ref.medianUs,
                drv.medianUs, ratio(drv.medianUs, ref.medianUs));
    std::printf("| report -> X motion, p99 | %.0f us | %.0f us | %.2f |\n", ref.p99Us, drv.p99Us,
                ratio(drv.p99Us, ref.p99Us));
    std::printf("| no motion of their own (dropped or coalesced) | %d of %d | %d of %d | |\n",
                ref.noMotion, ref.reports, drv.noMotion, drv.reports);
    std::printf("| CPU per report | %.1f us | %.1f us | %.2f |\n", ref.cpuUsPerReport,
                drv.cpuUsPerReport, ratio(drv.cpuUsPerReport, ref.cpuUsPerReport));
    std::printf("\n%d Hz, run by run (slatewick / reference of the same run)\n", rate);
    std::printf("| | median of the ratios | lowest to highest | runs slatewick <= reference |\n");
    std::printf("|---|---|---|---|\n");
    PrintPaired("report -> X motion, median", refRuns, drvRuns, &RunFigures::medianUs);
    PrintPaired("report -> X motion, p99", refRuns, drvRuns, &RunFigures::p99Us);
    PrintPaired("CPU per report", refRuns, drvRuns, &RunFigures::cpuUsPerReport);
    std::fflush(stdout);
}

} // namespace

// Sets up the watch and both sweeps once, then for each run starts each program on a fresh board,
// plays every rate into it, and finally prints the tables per rate.
int RunLatency(const Options& o, const std::vector<Program>& programs, const std::string& home)
{
    vusb::VirtualUsb bus;
    const vusb::BoardType& type = vusb::Board(kBoardName);
    MotionWatch watch;
    // The watch starts before any program, so every run's motions are recorded; without an X
    // display with XInput 2 nothing is measured.
    if (!watch.Start()) {
        std::fprintf(stderr, "no X display with XInput 2\n");
        return 1;
    }
    if (chdir(home.c_str()) != 0)
        return 1;
    std::unique_ptr<CConversionBase> conv = CreateConversion("PlexaWorkZorvik", "coordinate");
    conv->Init();
    // The screen size is read once, for the reference's mapping.
    Display* d = XOpenDisplay(nullptr);
    const long width = DisplayWidth(d, DefaultScreen(d));
    const long height = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);
    // The driver's expected screen point for each board point comes from the conversion.
    const SweepPlan drvPlan = MakeSweep(type, o.reports, [&](int bx, int by) {
        const ScreenPoint p = conv->Convert(BoardPoint{(double)bx, (double)by});
        return std::make_pair((int)p.x, (int)p.y);
    });
    // The reference scales board coordinates linearly from 0..32768 onto the screen: bx 16384 on a
    // 1920 wide screen gives x 960.
    const SweepPlan refPlan = MakeSweep(type, o.reports, [&](int bx, int by) {
        return std::make_pair((int)(bx * width / 32768), (int)(by * height / 32768));
    });
    std::map<std::string, std::map<int, std::vector<RunFigures>>> results;
    for (int run = 0; run < o.runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            // The order turns each run: run 0 plays programs 0 then 1, run 1 plays 1 then 0, so
            // neither program always goes first.
            const Program& p = programs[(run + k) % 2];
            vusb::VirtualBoard* bound = nullptr;
            ChildProgram child;
            // A failed start ends the whole measurement with status 1.
            if (!StartOnBoard(child, p, home, bus, true, &bound))
                return 1;
            vusb::VirtualBoard& board = *bound;
            // Half a second after the board is taken before the first run is played.
            SleepMs(500);
            for (int rate : o.rates) {
                const RunFigures f =
                    PlayRun(board, p.driver ? drvPlan : refPlan, rate, child.Pid(), watch);
                results[p.name][rate].push_back(f);
                std::fprintf(stderr, "run %d %s %d Hz: median %.0f us, p99 %.0f us, %d without motion\n",
                             run + 1, p.name.c_str(), rate, f.medianUs, f.p99Us, f.noMotion);
                SleepMs(300);
            }
            // Stopping, unplugging and removing the board's entries before the next start means
            // each start gets a board of its own.
            child.Stop();
            bus.Unplug(board);
            bus.RemoveEntries(board);
        }
    }
    for (int rate : o.rates) {
        // Results are looked up by the names "reference" and "slatewick", so the programs must
        // carry exactly these names to be tabled.
        PrintLatency(rate, o.reports, results["reference"][rate], results["slatewick"][rate]);
        for (const char* name : {"slatewick", "reference"}) {
            std::printf("%s, %d Hz, last run, by thread:\n", name, rate);
            // Only the last run's thread lines are printed.
            for (const std::string& line : results[name][rate].back().threads)
                std::printf("  %s\n", line.c_str());
        }
    }
    return 0;
}

