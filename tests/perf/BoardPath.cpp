/*
 * Sets up the board classes for speed measurements: a work object is built for a virtual board on
 * a fake device that answers as that board would, and its mouse is replaced by a counting one.
 * Generated reports then go straight into the class's own processing call, with no USB read loop.
 * BoardsWithClass and ClassesWithoutBoard compare the virtual boards with the traits table to show
 * which classes can be driven this way. StartFramework prepares the wx app, the numeric locale and
 * a temporary home once, and ConsoleToNull with RestoreConsole silences stdout around noisy runs.
 */
#include "BoardPath.h"

#include "FakeDevice.h"

#include "BoardTraits.h"
#include "BoardTypes.h"
#include "CPlexaApp.h"
#include "CPlexaWorkBase.h"
#include "CPlexaWorkGormet.h"
#include "CPlexaWorkLudikFamily.h"
#include "CPlexaWorkLudo.h"
#include "CPlexaWorkPell.h"
#include "CPlexaWorkZorvFamily.h"
#include "CSidekeyProcess.h"
#include "TestSupport.h"

#include <wx/init.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace perfkit {

std::vector<const vusb::BoardType*> BoardsWithClass()
{
    std::vector<const vusb::BoardType*> out;
    for (const vusb::BoardType* b : vusb::AllBoardTypes())
        if (b->encodeFrame && !b->givenUp && HasBoardClass(b->workType))
            out.push_back(b);
    return out;
}

std::vector<int> ClassesWithoutBoard()
{
    std::vector<int> missing;
    int count = 0;
    const BoardTraits* table = BoardTraitsTable(&count);
    const std::vector<const vusb::BoardType*> boards = BoardsWithClass();
    for (int i = 0; i < count; ++i) {
        // Rows with no creator, or with a camera conversion, are not expected to have a board and
        // are skipped.
        if (!table[i].pfnCreate || (table[i].nHabits & HABIT_CAMERA_CONVERSION))
            continue;
        // Rows that share a class are covered by a board of any of them.
        auto create = table[i].pfnCreate;
        // Coverage is decided by comparing creator functions, so one board covers every row built
        // by the same class.
        if (std::none_of(boards.begin(), boards.end(), [create](const vusb::BoardType* b) {
                return FindBoardTraits(b->workType)->pfnCreate == create;
            }))
            missing.push_back(table[i].nWorkType);
    }
    return missing;
}

bool StartFramework()
{
    // Later calls return at once. A failed wxEntryStart leaves started false, so the next call
    // tries again.
    static bool started = false;
    if (started)
        return true;
    if (!wxTheApp) {
        wxApp::SetInstance(new CPlexaApp());
        static char name[] = "slatewick-perf";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        if (!wxEntryStart(argc, argv))
            return false;
    }
    // The "C" numeric locale makes numbers parse and print with a dot whatever the environment's
    // locale is.
    std::setlocale(LC_NUMERIC, "C");
    // Removed when the program ends.
    static testsupport::TempHome home(
        testsupport::ReadFile(std::string(PERFKIT_SOURCE_DIR) + "/Config/config.xml"));
    home.Enter();
    started = true;
    return true;
}

// Flushing before the swap sends text already buffered to the real console, not to /dev/null. The
// returned duplicate of the old fd 1 must be passed to RestoreConsole exactly once.
int ConsoleToNull()
{
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    return saved;
}

void RestoreConsole(int saved)
{
    // This flush drops text written while silenced into /dev/null before fd 1 is put back. The
    // saved descriptor is then closed, so it cannot be reused.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

BoardPath::BoardPath(const vusb::BoardType& board) : m_board(board)
{
    // If creation or Init leaves the data buffer, the side-key process or the conversion missing,
    // the constructor returns without setting m_pWork.
    CPlexaWorkBase* work = CPlexaWorkBase::CreateWorkThread(board.workType);
    if (!work)
        return;
    if (auto* ludo = dynamic_cast<CPlexaWorkLudo*>(work)) {
        // The fake device answers as the board does; no pauses are needed.
        CPlexaWorkLudo::HandshakeTiming t;
        t.settleMs = 0;
        t.openMs = 0;
        t.doneMs = 0;
        t.limitMs = 200;
        ludo->SetHandshakeTiming(t);
    }
    auto* dev = new testkit::FakeDevice(board);
    dev->AnswerAsBoard();
    work->Init(dev);
    if (!work->m_pData || !work->m_pSidekey || !work->m_pConversion) {
        delete work;
        return;
    }
    // m_pMouseCtrl takes ownership of the counting mouse, so deleting the work object frees it and
    // m_pMouse is only an observer. The side-key process reads the pointer position from the
    // work's current screen point.
    m_pMouse = new CountingMouse(work->m_strWorkType);
    m_pMouse->LoadConstants();
    work->m_pSidekey->SetPointer(m_pMouse, [work](int& x, int& y) {
        x = work->m_ptScreen.x;
        y = work->m_ptScreen.y;
    });
    work->m_pMouseCtrl.reset(m_pMouse);
    // Each family gets its own processing entry in Feed. Any other class keeps the default step.
    if (dynamic_cast<CPlexaWorkZorvFamily*>(work))
        m_step = STEP_REPORT;
    else if (dynamic_cast<CPlexaWorkLudikFamily*>(work))
        m_step = STEP_LUDIK;
    else if (dynamic_cast<CPlexaWorkGormet*>(work))
        m_step = STEP_GORMET;
    else if (dynamic_cast<CPlexaWorkPell*>(work))
        m_step = STEP_PELL;
    m_pWork = work;
}

BoardPath::~BoardPath()
{
    delete m_pWork;
}

// The stroke is moves + 1 touching frames, 64 units apart, then one lifting frame at the last
// position. Contact c is offset 6000 units in x and sits at y 8000 + 2000c. Units scale to the
// surface: for example, x 8000 on a 4096-wide surface is 8000 * 4096 / 32768 = 1000, and the 1L
// keeps the product in long. One frame may encode to several reports, and all of them are kept in
// order.
std::vector<vusb::Bytes> BoardPath::Stroke(int moves, int contacts) const
{
    // A point given on a surface of 32768 units, on this board's surface.
    auto X = [this](int u) { return static_cast<int>(1L * u * m_board.surfaceWidth / 32768); };
    auto Y = [this](int u) { return static_cast<int>(1L * u * m_board.surfaceHeight / 32768); };
    auto frame = [&](int u, bool touching) {
        std::vector<vusb::Contact> cs;
        for (int c = 0; c < contacts; ++c) {
            vusb::Contact k;
            k.id = c + 1;
            k.x = X(u + 6000 * c);
            k.y = Y(8000 + 2000 * c);
            k.width = 300;
            k.height = 200;
            k.touching = touching;
            cs.push_back(k);
        }
        return m_board.encodeFrame(cs);
    };
    std::vector<vusb::Bytes> out;
    for (int i = 0; i <= moves; ++i)
        for (const vusb::Bytes& r : frame(8000 + 64 * i, true))
            out.push_back(r);
    for (const vusb::Bytes& r : frame(8000 + 64 * moves, false))
        out.push_back(r);
    return out;
}

void BoardPath::Feed(const vusb::Bytes& report)
{
    unsigned char* data = m_pWork->m_pData.get();
    const int full = m_pWork->m_nDataLen;
    // The Zorv and Ludik families take the whole report, while the others skip a framed board's
    // 2-byte header. The buffer is zeroed first so a short report leaves nothing from the previous
    // one. len is capped at the buffer length and is 0 for a report no longer than the header.
    const bool whole = m_step == STEP_REPORT || m_step == STEP_LUDIK;
    const size_t skip = (!whole && m_board.framed) ? 2 : 0;
    const int size = static_cast<int>(report.size()) - static_cast<int>(skip);
    const int len = size > 0 ? std::min(size, full) : 0;
    std::memset(data, 0, full);
    std::memcpy(data, report.data() + skip, len);
    switch (m_step) {
    case STEP_REPORT: static_cast<CPlexaWorkZorvFamily*>(m_pWork)->ProcessReport(len); break;
    case STEP_LUDIK: static_cast<CPlexaWorkLudikFamily*>(m_pWork)->ProcessReport(len); break;
    case STEP_GORMET: static_cast<CPlexaWorkGormet*>(m_pWork)->ProcessPacket(); break;
    case STEP_PELL: static_cast<CPlexaWorkPell*>(m_pWork)->ProcessPacket(); break;
    case STEP_GENERIC: m_pWork->HandlePacket(); break;
    }
}

} // namespace perfkit
