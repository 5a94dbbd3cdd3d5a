/*
 * Binds one worker per board-table row that has a creator and keeps the same vector for later
 * calls. It also pushes a raw report through each class's own processing, returns a worker to the
 * common mode and discards what a run left. BindEveryBoard must run before the other calls: it
 * installs the recording mouse that DropLeftovers drains and checks the data buffer that
 * FeedReport writes into.
 */
#include "FuzzBoards.h"

#include "FuzzSupport.h"
#include "RecordingMouse.h"

#include "BoardTraits.h"
#include "CDeviceBase.h"
#include "CPlexaWorkBase.h"
#include "CPlexaWorkGormet.h"
#include "CPlexaWorkLudo.h"
#include "CPlexaWorkPell.h"
#include "CPlexaWorkZorvFamily.h"
#include "CSidekeyProcess.h"
#include "WorkControl.h"

#include <wx/app.h>

#include <cstring>

namespace fuzzsupport {

namespace {

void ShortenHandshake(CPlexaWorkBase* work)
{
    // Only Ludo workers are changed: with no settle, open or done wait, a 20 ms limit and four
    // turns, an unanswered handshake gives up quickly. Every other class returns here untouched.
    auto* ludo = dynamic_cast<CPlexaWorkLudo*>(work);
    if (!ludo)
        return;
    CPlexaWorkLudo::HandshakeTiming t;
    t.settleMs = 0;
    t.openMs = 0;
    t.doneMs = 0;
    t.limitMs = 20;
    t.maxTurns = 4;
    ludo->SetHandshakeTiming(t);
}

void Record(BoundBoard& b)
{
    b.mouse = new testkit::RecordingMouse(b.work->m_strWorkType);
    b.mouse->LoadConstants();
    CPlexaWorkBase* w = b.work;
    // The side-key processor injects through the recording mouse and reads the worker's current
    // screen point through this callback. The worker then takes the mouse through reset, and
    // BoundBoard keeps only a raw pointer to it.
    b.work->m_pSidekey->SetPointer(b.mouse, [w](int& x, int& y) {
        x = w->m_ptScreen.x;
        y = w->m_ptScreen.y;
    });
    b.work->m_pMouseCtrl.reset(b.mouse);
}

} // namespace

std::vector<BoundBoard>& BindEveryBoard(const DeviceMaker& makeDevice)
{
    // The boards persist across calls, so a non-empty vector is returned at once and makeDevice is
    // used only on the first call.
    static std::vector<BoundBoard> boards;
    if (!boards.empty())
        return boards;
    int count = 0;
    const BoardTraits* table = BoardTraitsTable(&count);
    for (int i = 0; i < count; ++i) {
        if (!table[i].pfnCreate)
            continue;
        BoundBoard b;
        b.workType = table[i].nWorkType;
        b.work = CPlexaWorkBase::CreateWorkThread(b.workType);
        if (!b.work)
            continue;
        ShortenHandshake(b.work);
        (void)b.work->Init(makeDevice(b.workType));
        if (!b.work->m_pData || b.work->m_nDataLen <= 0 || !b.work->m_pSidekey ||
            !b.work->m_pConversion || !b.work->m_pOrient)
            Fail("a board class that the factory made could not be bound");
        Record(b);
        boards.push_back(b);
    }
    if (boards.empty())
        Fail("no board class in this build");
    return boards;
}

void FeedReport(CPlexaWorkBase* work, const uint8_t* bytes, int len)
{
    unsigned char* data = work->m_pData.get();
    const int full = work->m_nDataLen;
    const int take = len < full ? len : full;
    // The whole buffer is zeroed before the copy, so a short report is zero-padded and a long one
    // cut. For example, 10 bytes into a 64-byte packet leave bytes 10 to 63 zero. Only the Zorv
    // family is told the length taken.
    std::memset(data, 0, full);
    std::memcpy(data, bytes, take);
    if (auto* zorv = dynamic_cast<CPlexaWorkZorvFamily*>(work))
        zorv->ProcessReport(take);
    else if (auto* pell = dynamic_cast<CPlexaWorkPell*>(work))
        pell->ProcessPacket();
    else if (auto* gormet = dynamic_cast<CPlexaWorkGormet*>(work))
        gormet->ProcessPacket();
    else
        work->HandlePacket();
}

void ResetMode(CPlexaWorkBase* work)
{
    work->Control(CONTROL_ORIENT_CANCEL, 0);
    work->Control(CONTROL_DUAL_OFF, 0);
    work->Control(CONTROL_SIZE_REPORT, 0);
    work->m_bKeyDown1 = 0;
    work->m_bKeyDown2 = 0;
}

void DropLeftovers(BoundBoard& board)
{
    board.mouse->Take();
    if (wxTheApp)
        wxTheApp->DeletePendingEvents();
}

} // namespace fuzzsupport
