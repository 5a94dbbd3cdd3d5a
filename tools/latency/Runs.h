// What the runs of slatewick-latency share: the options, the two programs
// measured, and how a program is started on a board of its own.
#ifndef SLATEWICK_LATENCY_RUNS_H
#define SLATEWICK_LATENCY_RUNS_H

#include "ChildProgram.h"

#include "VirtualUsb.h"

#include <string>
#include <vector>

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

inline const char* const kBoardName = "zorvik";
inline const char* const kServed = "SendConnectToSoft: 1";
inline const char* const kDriverUp = "**ZQLog**DriverIPCPortNum";

void SleepMs(int ms);

// Starts the program and, for the driver, waits for it to be up (with a
// board: to serve it).
bool StartProgram(ChildProgram& child, const Program& p, const std::string& home, bool board);

// Starts the program, on a board of its own when `withBoard` (a program that
// ended may leave a transfer behind on the board it had). Now and then a
// fresh program does not take the board the emulated bus gives it; such a
// start is said, and tried again on a fresh board, twice at the most.
bool StartOnBoard(ChildProgram& child, const Program& p, const std::string& home,
                  vusb::VirtualUsb& bus, bool withBoard, vusb::VirtualBoard** board);

// The measurements; each returns the program's exit status.
int RunLatency(const Options& o, const std::vector<Program>& programs, const std::string& home);
int RunRest(const Options& o, const std::vector<Program>& programs, const std::string& home);
int RunStart(const Options& o, const std::vector<Program>& programs, const std::string& home);

#endif
