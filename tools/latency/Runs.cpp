#include "Runs.h"

#include "BoardTypes.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

void SleepMs(int ms)
{
    usleep(static_cast<useconds_t>(ms) * 1000);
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
        if (log.peek() != std::ifstream::traits_type::eof())
            std::cerr << log.rdbuf() << std::endl;
        child.Stop();
        if (*board) {
            bus.Unplug(**board);
            bus.RemoveEntries(**board);
        }
    }
    return false;
}
