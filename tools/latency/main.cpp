// slatewick-latency: the real slatewick beside a minimal reference program
// (slatewick-latency-reference: hidapi read, linear scaling, XTest motion and
// flush), each following the same virtual Zorvik board on the same X server.
//
//   slatewick-latency [--reports N] [--runs R] [--rates 200,1000]
//       Plays N reports at each rate into each program, R times, and prints
//       per rate the median and 99th percentile from a report's completion
//       at the virtual board to its X motion reaching a recording client
//       (both on CLOCK_MONOTONIC), the reports without a motion of their own
//       (dropped or coalesced), the CPU time per report, and the ratios.
//   slatewick-latency --rest SECONDS
//       Each program at rest for SECONDS, with no board and with a bound
//       board that sends nothing: CPU time, context switches (wake-ups) per
//       second, resident memory and private dirty memory.
//   --rounds R: with --rest, the bound silent board R times for each
//       program, the order turning round each time, and the CPU compared
//       round by round.
//   --maps: with --rest, also the driver's largest resident mappings.
//   --driver-quiet: the driver's console output to /dev/null instead of a
//       log file (what its per-report console lines cost end to end).
//   --keep: keep the home with the programs' output (printed first).
//   slatewick-latency --start N
//       Starts each program N times with the board present: the time from
//       launch to the board's first read pending and, for slatewick, to the
//       board being served (the companion told so).
//
// Needs an X server with XTest and XInput 2 (DISPLAY) and runs itself under
// umockdev's preload; scripts/bench-latency.sh and scripts/bench-rest.sh run
// it in private network, /tmp and X server.
#include "ChildProgram.h"
#include "MotionWatch.h"
#include "ProcessFigures.h"
#include "Stats.h"
#include "SweepPlan.h"

#include "BoardTypes.h"
#include "CConfigXML.h"
#include "CConversionBase.h"
#include "VirtualUsb.h"

#include <X11/Xlib.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    int reports = 2000;
    int runs = 3;
    std::vector<int> rates = {200, 1000};
    int restSeconds = 0;
    int rounds = 1;
    int starts = 0;
    bool maps = false;
    bool keep = false;
    bool driverQuiet = false;
};

struct Program {
    std::string name;
    std::vector<std::string> argv;
    bool driver;
    bool quiet = false;  // its output to /dev/null, not to a log in the home
};

const char* const kBoardName = "zorvik";
const char* const kServed = "SendConnectToSoft: 1";
const char* const kDriverUp = "**ZQLog**DriverIPCPortNum";

void EnsurePreload(char** argv)
{
    if (vusb::VirtualUsb::Available() || std::getenv("SLATEWICK_LATENCY_REEXEC"))
        return;
    setenv("SLATEWICK_LATENCY_REEXEC", "1", 1);
    vusb::VirtualUsb::ExportToChildren();
    execv("/proc/self/exe", argv);
}

void SleepMs(int ms)
{
    usleep(static_cast<useconds_t>(ms) * 1000);
}

// A driver home holding the repository's settings, with drag smoothing off
// so every drag report moves the pointer exactly to its own point.
std::string MakeHome()
{
    char tmpl[] = "/tmp/slatewick-latency.XXXXXX";
    if (!mkdtemp(tmpl))
        std::exit(1);
    const std::string home = tmpl;
    std::ifstream in(std::string(SLATEWICK_SOURCE_DIR) + "/Config/config.xml");
    if (system(("mkdir -p '" + home + "/Config'").c_str()) != 0)
        std::exit(1);
    std::ofstream(home + "/Config/config.xml") << in.rdbuf();
    CConfigXML cfg;
    if (!cfg.Open((home + "/Config/config.xml").c_str()) ||
        !cfg.WriteAttr("PlexaWorkZorvik", "Constants", "RC1", "1") ||
        !cfg.WriteAttr("PlexaWorkZorvik", "Constants", "RC2", "0") || !cfg.Save()) {
        std::fprintf(stderr, "cannot write the settings in %s\n", home.c_str());
        std::exit(1);
    }
    cfg.Close();
    return home;
}

std::vector<int> ParseRates(const char* text)
{
    std::vector<int> rates;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ','))
        if (std::atoi(item.c_str()) > 0)
            rates.push_back(std::atoi(item.c_str()));
    return rates;
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "0";
        if (a == "--reports")
            o.reports = std::atoi(next), ++i;
        else if (a == "--runs")
            o.runs = std::atoi(next), ++i;
        else if (a == "--rates")
            o.rates = ParseRates(next), ++i;
        else if (a == "--rest")
            o.restSeconds = std::atoi(next), ++i;
        else if (a == "--rounds")
            o.rounds = std::atoi(next), ++i;
        else if (a == "--start")
            o.starts = std::atoi(next), ++i;
        else if (a == "--maps")
            o.maps = true;
        else if (a == "--keep")
            o.keep = true;
        else if (a == "--driver-quiet")
            o.driverQuiet = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            std::exit(2);
        }
    }
    if (o.reports < 1 || o.reports > 5000 || o.runs < 1 || o.rates.empty() ||
        o.rounds < 1 || o.rounds > 50) {
        std::fprintf(stderr, "reports 1..5000, runs 1 or more, rounds 1..50, at least one rate\n");
        std::exit(2);
    }
    return o;
}

bool StartProgram(ChildProgram& child, const Program& p, const std::string& home, bool board)
{
    if (!child.Start(p.argv, home, p.quiet ? "/dev/null" : home + "/" + p.name + ".log"))
        return false;
    if (p.driver && !p.quiet)
        return child.WaitForOutput(board ? kServed : kDriverUp, 30000);
    // A quiet program says nothing to wait for: give it the time the driver
    // takes to bind a board present at start (the board's pending read is
    // waited for next).
    if (p.quiet)
        SleepMs(1500);
    return true;
}

// Starts the program, on a board of its own when `withBoard` (a program that
// ended may leave a transfer behind on the board it had). Now and then a
// fresh program does not take the board the emulated bus gives it; such a
// start is said, and tried again on a fresh board, twice at the most.
bool StartOnBoard(ChildProgram& child, const Program& p, const std::string& home,
                  vusb::VirtualUsb& bus, bool withBoard, vusb::VirtualBoard** board)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        *board = withBoard ? &bus.Plug(vusb::Board(kBoardName), {1, false}) : nullptr;
        if (StartProgram(child, p, home, withBoard) &&
            (!*board || (*board)->WaitForPendingIn(1, 15000)))
            return true;
        std::fprintf(stderr, "%s did not take the board (%s); its output:\n", p.name.c_str(),
                     child.Running() ? "still running" : "ended");
        std::ifstream log(home + "/" + p.name + ".log");
        std::cerr << log.rdbuf() << std::endl;
        child.Stop();
        if (*board) {
            bus.Unplug(**board);
            bus.RemoveEntries(**board);
        }
    }
    return false;
}

// ------------------------------------------------------------- latency

RunFigures PlayRun(vusb::VirtualBoard& board, const SweepPlan& plan, int rate, pid_t pid,
                   MotionWatch& watch)
{
    const long long period = 1000000000LL / rate;
    std::vector<long long> sent(plan.reports.size(), -1);
    watch.Take();
    const ProcessSample before = SampleProcess(pid);
    long long next = MonotonicNs() + 20000000LL;
    for (size_t i = 0; i < plan.reports.size(); ++i) {
        timespec at = {static_cast<time_t>(next / 1000000000LL),
                       static_cast<long>(next % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        // With a transfer pending, the report completes inside the call.
        board.QueueReport(plan.reports[i]);
        sent[i] = MonotonicNs();
        next += period;
    }
    board.QueueReport(plan.lift);
    board.WaitUntilDelivered(2000);
    SleepMs(200);
    const ProcessSample after = SampleProcess(pid);
    RunFigures f = Summarise(plan, sent, watch.Take());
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
    std::vector<double> r, d;
    for (size_t i = 0; i < ref.size() && i < drv.size(); ++i) {
        r.push_back(ref[i].*field);
        d.push_back(drv[i].*field);
    }
    const PairedRatio p = ComparePairs(d, r);
    std::printf("| %s | %.2f | %.2f to %.2f | %d of %d |\n", what, p.median, p.lowest, p.highest,
                p.atMost, p.pairs);
}

void PrintLatency(int rate, int reports, const std::vector<RunFigures>& refRuns,
                  const std::vector<RunFigures>& drvRuns)
{
    const RunFigures ref = Combine(refRuns);
    const RunFigures drv = Combine(drvRuns);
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

int RunLatency(const Options& o, const std::vector<Program>& programs, const std::string& home)
{
    vusb::VirtualUsb bus;
    const vusb::BoardType& type = vusb::Board(kBoardName);
    MotionWatch watch;
    if (!watch.Start()) {
        std::fprintf(stderr, "no X display with XInput 2\n");
        return 1;
    }
    if (chdir(home.c_str()) != 0)
        return 1;
    std::unique_ptr<CConversionBase> conv = CreateConversion("PlexaWorkZorvik", "coordinate");
    conv->Init();
    Display* d = XOpenDisplay(nullptr);
    const long width = DisplayWidth(d, DefaultScreen(d));
    const long height = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);
    const SweepPlan drvPlan = MakeSweep(type, o.reports, [&](int bx, int by) {
        const ScreenPoint p = conv->Convert(BoardPoint{(double)bx, (double)by});
        return std::make_pair((int)p.x, (int)p.y);
    });
    const SweepPlan refPlan = MakeSweep(type, o.reports, [&](int bx, int by) {
        return std::make_pair((int)(bx * width / 32768), (int)(by * height / 32768));
    });
    std::map<std::string, std::map<int, std::vector<RunFigures>>> results;
    for (int run = 0; run < o.runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            const Program& p = programs[(run + k) % 2];
            vusb::VirtualBoard* bound = nullptr;
            ChildProgram child;
            if (!StartOnBoard(child, p, home, bus, true, &bound))
                return 1;
            vusb::VirtualBoard& board = *bound;
            SleepMs(500);
            for (int rate : o.rates) {
                const RunFigures f =
                    PlayRun(board, p.driver ? drvPlan : refPlan, rate, child.Pid(), watch);
                results[p.name][rate].push_back(f);
                std::fprintf(stderr, "run %d %s %d Hz: median %.0f us, p99 %.0f us, %d without motion\n",
                             run + 1, p.name.c_str(), rate, f.medianUs, f.p99Us, f.noMotion);
                SleepMs(300);
            }
            child.Stop();
            bus.Unplug(board);
            bus.RemoveEntries(board);
        }
    }
    for (int rate : o.rates) {
        PrintLatency(rate, o.reports, results["reference"][rate], results["slatewick"][rate]);
        for (const char* name : {"slatewick", "reference"}) {
            std::printf("%s, %d Hz, last run, by thread:\n", name, rate);
            for (const std::string& line : results[name][rate].back().threads)
                std::printf("  %s\n", line.c_str());
        }
    }
    return 0;
}

// ------------------------------------------------------------- at rest

void PrintRest(const char* what, const std::string& name, const ProcessSample& a,
               const ProcessSample& b, int seconds)
{
    std::printf("| %s | %s | %.2f ms/s | %.1f /s | %.1f MB | %.1f MB |\n", what, name.c_str(),
                (b.cpuNs - a.cpuNs) / 1e6 / seconds, (double)(b.switches - a.switches) / seconds,
                b.rssKb / 1024.0, b.privateDirtyKb / 1024.0);
    std::fflush(stdout);
}

struct RestFigures {
    ProcessSample before, after;
};

// One program at rest for the given time, with a bound silent board or none.
bool RestOnce(const Options& o, const Program& p, const std::string& home, vusb::VirtualUsb& bus,
              bool withBoard, RestFigures& f)
{
    vusb::VirtualBoard* board = nullptr;
    ChildProgram child;
    if (!StartOnBoard(child, p, home, bus, withBoard, &board))
        return false;
    SleepMs(3000);
    f.before = SampleProcess(child.Pid());
    SleepMs(o.restSeconds * 1000);
    f.after = SampleProcess(child.Pid());
    PrintRest(withBoard ? "bound, silent" : "none", p.name, f.before, f.after, o.restSeconds);
    if (o.maps && p.driver && !withBoard)
        for (const std::string& m : LargestMappings(child.Pid(), 16))
            std::fprintf(stderr, "  %s\n", m.c_str());
    child.Stop();
    if (board) {
        bus.Unplug(*board);
        bus.RemoveEntries(*board);
    }
    return true;
}

double CpuMsPerSecond(const RestFigures& f, int seconds)
{
    return (f.after.cpuNs - f.before.cpuNs) / 1e6 / seconds;
}

void PrintThreads(const std::string& name, const RestFigures& f, int seconds)
{
    std::printf("%s, bound and silent, by thread:\n", name.c_str());
    for (const std::string& line : ThreadFigures(f.before, f.after, seconds))
        std::printf("  %s\n", line.c_str());
}

int RunRest(const Options& o, const std::vector<Program>& programs, const std::string& home)
{
    std::printf("\nAt rest, %d s each\n", o.restSeconds);
    std::printf("| board | program | CPU | wake-ups | RSS | private dirty |\n");
    std::printf("|---|---|---|---|---|---|\n");
    // One bus for the whole run (a testbed made after another one in the
    // same process is not seen by a program started later); each bound
    // start gets a board of its own.
    vusb::VirtualUsb bus;
    RestFigures f;
    for (const Program& p : programs)
        if (!RestOnce(o, p, home, bus, false, f))
            return 1;
    // Bound and silent, round by round; the order turns round each round.
    std::map<std::string, std::vector<double>> cpu;
    std::map<std::string, RestFigures> last;
    for (int round = 0; round < o.rounds; ++round) {
        for (size_t k = 0; k < programs.size(); ++k) {
            const Program& p = programs[round % 2 ? k : programs.size() - 1 - k];
            if (!RestOnce(o, p, home, bus, true, f))
                return 1;
            cpu[p.name].push_back(CpuMsPerSecond(f, o.restSeconds));
            last[p.name] = f;
        }
    }
    std::printf("\n");
    for (const Program& p : programs)
        PrintThreads(p.name, last[p.name], o.restSeconds);
    const PairedRatio r = ComparePairs(cpu["slatewick"], cpu["reference"]);
    std::printf("\nBound and silent, %d rounds: CPU slatewick / reference of the same round: "
                "median %.2f, lowest %.2f, highest %.2f; slatewick <= reference in %d of %d; "
                "medians %.1f and %.1f ms/s\n",
                r.pairs, r.median, r.lowest, r.highest, r.atMost, r.pairs,
                Quantile(cpu["slatewick"], 0.5), Quantile(cpu["reference"], 0.5));
    std::fflush(stdout);
    return 0;
}

// ------------------------------------------------------------- start-up

int RunStart(const Options& o, const std::vector<Program>& programs, const std::string& home)
{
    std::printf("\nStart-up with the board present, %d starts each (min / median / max)\n",
                o.starts);
    std::printf("| program | to the first read | to served |\n|---|---|---|\n");
    vusb::VirtualUsb bus;
    for (const Program& p : programs) {
        std::vector<double> read, served;
        for (int i = 0; i < o.starts; ++i) {
            vusb::VirtualBoard& board = bus.Plug(vusb::Board(kBoardName), {1, false});
            ChildProgram child;
            const long long t0 = MonotonicNs();
            if (!child.Start(p.argv, home, home + "/" + p.name + ".log") ||
                !board.WaitForPendingIn(1, 30000)) {
                std::fprintf(stderr, "%s did not open the board\n", p.name.c_str());
                return 1;
            }
            read.push_back((MonotonicNs() - t0) / 1e6);
            if (p.driver) {
                if (!child.WaitForOutput(kServed, 30000))
                    return 1;
                served.push_back((MonotonicNs() - t0) / 1e6);
            }
            child.Stop();
            bus.Unplug(board);
            bus.RemoveEntries(board);
        }
        auto row = [](const std::vector<double>& v) {
            if (v.empty())
                return std::string("-");
            char text[80];
            std::snprintf(text, sizeof text, "%.0f / %.0f / %.0f ms", Quantile(v, 0),
                          Quantile(v, 0.5), Quantile(v, 1));
            return std::string(text);
        };
        std::printf("| %s | %s | %s |\n", p.name.c_str(), row(read).c_str(), row(served).c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    EnsurePreload(argv);
    const Options o = Parse(argc, argv);
    if (!vusb::VirtualUsb::Available()) {
        std::fprintf(stderr, "umockdev's preload library is not active\n");
        return 1;
    }
    vusb::VirtualUsb::ExportToChildren();
    const std::string home = MakeHome();
    const vusb::BoardType& type = vusb::Board(kBoardName);
    char ids[2][8];
    std::snprintf(ids[0], sizeof ids[0], "%04x", type.vendorId);
    std::snprintf(ids[1], sizeof ids[1], "%04x", type.productId);
    std::vector<Program> programs = {
        {"slatewick", {SLATEWICK_DRIVER_PATH}, true},
        {"reference", {SLATEWICK_REFERENCE_PATH, ids[0], ids[1]}, false},
    };
    if (o.driverQuiet)
        programs[0].quiet = true;
    std::printf("home %s\n", home.c_str());
    int rc;
    if (o.starts > 0)
        rc = RunStart(o, programs, home);
    else
        rc = o.restSeconds > 0 ? RunRest(o, programs, home) : RunLatency(o, programs, home);
    if (rc == 0 && !o.keep && system(("rm -rf '" + home + "'").c_str()) != 0)
        std::fprintf(stderr, "cannot remove %s\n", home.c_str());
    return rc;
}
