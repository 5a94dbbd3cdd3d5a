// Start-up: from launch to the board present at start being read and served.
#include "MotionWatch.h"
#include "Runs.h"

#include "BoardTypes.h"
#include "Stats.h"

#include <cstdio>

int RunStart(const Options& o, const std::vector<Program>& programs, const std::string& home)
{
    std::printf("\nStart-up with the board present, %d starts each (min / median / max)\n",
                o.starts);
    std::printf("| program | to the first read | to served |\n|---|---|---|\n");
    // One bus serves every start; each start plugs a fresh board into it.
    vusb::VirtualUsb bus;
    for (const Program& p : programs) {
        std::vector<double> read, served;
        for (int i = 0; i < o.starts; ++i) {
            vusb::VirtualBoard& board = bus.Plug(vusb::Board(kBoardName), {1, false});
            ChildProgram child;
            // The time is taken before Start, so the fork and exec count toward both figures.
            const long long t0 = MonotonicNs();
            // A failed start or no pending read on the board within 30000 ends the whole
            // measurement with status 1, leaving later programs unmeasured.
            if (!child.Start(p.argv, home, home + "/" + p.name + ".log") ||
                !board.WaitForPendingIn(1, 30000)) {
                std::fprintf(stderr, "%s did not open the board\n", p.name.c_str());
                return 1;
            }
            // Milliseconds from launch to the board's first pending read.
            read.push_back((MonotonicNs() - t0) / 1e6);
            // Only the driver prints the served line, so the other program's served list stays
            // empty and shows as "-".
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
            // Quantiles 0, 0.5 and 1 give the minimum, median and maximum of the starts.
            std::snprintf(text, sizeof text, "%.0f / %.0f / %.0f ms", Quantile(v, 0),
                          Quantile(v, 0.5), Quantile(v, 1));
            return std::string(text);
        };
        std::printf("| %s | %s | %s |\n", p.name.c_str(), row(read).c_str(), row(served).c_str());
        std::fflush(stdout);
    }
    return 0;
}

