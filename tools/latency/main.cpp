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
#include "Runs.h"

#include "BoardTypes.h"
#include "CConfigXML.h"
#include "VirtualUsb.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void EnsurePreload(char** argv)
{
    if (vusb::VirtualUsb::Available() || std::getenv("SLATEWICK_LATENCY_REEXEC"))
        return;
    setenv("SLATEWICK_LATENCY_REEXEC", "1", 1);
    vusb::VirtualUsb::ExportToChildren();
    execv("/proc/self/exe", argv);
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
