// One board class's per-report path, from the raw bytes a board sends to the
// pointer injector's primitives, for measurements that walk every board:
// each registered virtual board whose work type has a board class in the
// board-traits table is bound to that class (made by the factory) on an
// in-process fake of its device, with a counting pointer injector. Reports
// are built by the virtual board's own encoder and handed to the class as
// its read loop hands them over: the Zorv and Ludik families take the whole report,
// other classes the packet after a framed board's two framing bytes,
// zero-padded to their packet length.
//
// The process needs the application object and the framework started
// (StartFramework) and a driver home as its working directory.
#ifndef SLATEWICK_PERFKIT_BOARDPATH_H
#define SLATEWICK_PERFKIT_BOARDPATH_H

#include "BoardType.h"
#include "CountingMouse.h"

#include <string>
#include <vector>

class CPlexaWorkBase;

namespace perfkit {

// Every registered virtual board served by a board class of this build
// (boards the driver gives up while binding are left out), by name.
std::vector<const vusb::BoardType*> BoardsWithClass();

// Work types of the table whose board class no virtual board plays (a
// class shared by several rows is played by a board of any of them); camera
// boards, which get frames instead of reports, are not counted.
std::vector<int> ClassesWithoutBoard();

// The application object and the framework (unless the program's main
// made them already) and a home holding the repository's settings, made the
// working directory; once per process.
bool StartFramework();

// The console of the driver's code to /dev/null from now on (returns the
// descriptor that stdout was, for RestoreConsole).
int ConsoleToNull();
void RestoreConsole(int saved);

class BoardPath {
public:
    explicit BoardPath(const vusb::BoardType& board);
    ~BoardPath();
    BoardPath(const BoardPath&) = delete;
    BoardPath& operator=(const BoardPath&) = delete;

    bool Bound() const { return m_pWork != nullptr; }
    const vusb::BoardType& Board() const { return m_board; }
    CPlexaWorkBase* Work() const { return m_pWork; }
    CountingMouse& Mouse() const { return *m_pMouse; }

    // The reports of a stroke of `contacts` contacts (1, or 2 on a
    // multi-touch board): the landing, `moves` drags to the right, the lift.
    std::vector<vusb::Bytes> Stroke(int moves, int contacts = 1) const;
    // One report through the class's per-report step.
    void Feed(const vusb::Bytes& report);

private:
    enum Step { STEP_REPORT, STEP_LUDIK, STEP_GORMET, STEP_PELL, STEP_GENERIC };

    vusb::BoardType m_board;
    CPlexaWorkBase* m_pWork = nullptr;
    CountingMouse* m_pMouse = nullptr;  // owned by the worker
    Step m_step = STEP_GENERIC;
};

} // namespace perfkit

#endif
