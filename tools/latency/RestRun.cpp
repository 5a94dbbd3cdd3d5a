// At rest: each program with no board, then with a bound silent board.
#include "ProcessFigures.h"
#include "Runs.h"

#include "BoardTypes.h"
#include "Stats.h"

#include <cstdio>
#include <map>

namespace {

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

} // namespace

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

