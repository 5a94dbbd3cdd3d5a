// Board reports through every board class the build has (every row of the
// board table with a class, made by the factory), bound to the in-process
// fake device with the recording pointer injector, in each mode: common,
// dual (Control 8), split (Control 9 and the split line), calibration
// (Control 1) and contact-size reporting (Control 6). Reports go through the
// class's own per-report processing the way its tests drive it: the Zorv
// family's ProcessReport, the Pell and Gormet ProcessPacket, and for the
// others the generic loop's step (check, parse, dispatch by kind).
//
// Input: row, mode, argument, flags, then reports, each a length byte and
// that many bytes (the Zorv family takes the length as read; the other
// classes get their packet length, zero-padded).
#include "FuzzSupport.h"

#include "FakeDevice.h"
#include "RecordingMouse.h"

#include "BoardTraits.h"
#include "CPlexaWorkBase.h"
#include "CPlexaWorkGormet.h"
#include "CPlexaWorkLudo.h"
#include "CPlexaWorkPell.h"
#include "CPlexaWorkZorvFamily.h"
#include "CSidekeyProcess.h"
#include "WorkControl.h"

#include <wx/app.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Bound {
    int workType = -1;
    CPlexaWorkBase* work = nullptr;
    testkit::RecordingMouse* mouse = nullptr;
};

std::vector<Bound>& Boards()
{
    static std::vector<Bound> boards;
    return boards;
}

void BindAll()
{
    int count = 0;
    const BoardTraits* table = BoardTraitsTable(&count);
    for (int i = 0; i < count; ++i) {
        if (!table[i].pfnCreate)
            continue;
        Bound b;
        b.workType = table[i].nWorkType;
        b.work = CPlexaWorkBase::CreateWorkThread(b.workType);
        if (!b.work)
            continue;
        if (auto* ludo = dynamic_cast<CPlexaWorkLudo*>(b.work)) {
            // The handshake gets no answers here: keep it short.
            CPlexaWorkLudo::HandshakeTiming t;
            t.settleMs = 0;
            t.openMs = 0;
            t.doneMs = 0;
            t.limitMs = 20;
            t.maxTurns = 4;
            ludo->SetHandshakeTiming(t);
        }
        auto state = std::make_shared<testkit::FakeDeviceState>();
        (void)b.work->Init(new testkit::FakeDevice(state, "/sys/devices/fuzz/board:1.0",
                                                   b.workType));
        if (!b.work->m_pData || b.work->m_nDataLen <= 0 || !b.work->m_pSidekey ||
            !b.work->m_pConversion || !b.work->m_pOrient) {
            fuzzsupport::Fail("a board class that the factory made could not be bound");
        }
        b.mouse = new testkit::RecordingMouse(b.work->m_strWorkType);
        b.mouse->LoadConstants();
        CPlexaWorkBase* w = b.work;
        b.work->m_pSidekey->SetPointer(b.mouse, [w](int& x, int& y) {
            x = w->m_ptScreen.x;
            y = w->m_ptScreen.y;
        });
        b.work->m_pMouseCtrl.reset(b.mouse);
        Boards().push_back(b);
    }
    if (Boards().empty())
        fuzzsupport::Fail("no board class in this build");
}

void Feed(CPlexaWorkBase* work, const uint8_t* bytes, int len)
{
    unsigned char* data = work->m_pData.get();
    const int full = work->m_nDataLen;
    if (auto* zorv = dynamic_cast<CPlexaWorkZorvFamily*>(work)) {
        std::memset(data, 0, full);
        std::memcpy(data, bytes, len < full ? len : full);
        zorv->ProcessReport(len < full ? len : full);
        return;
    }
    std::memset(data, 0, full);
    std::memcpy(data, bytes, len < full ? len : full);
    if (auto* pell = dynamic_cast<CPlexaWorkPell*>(work))
        pell->ProcessPacket();
    else if (auto* gormet = dynamic_cast<CPlexaWorkGormet*>(work))
        gormet->ProcessPacket();
    else
        work->HandlePacket();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    Bound& b = Boards()[in.Byte() % Boards().size()];
    CPlexaWorkBase* work = b.work;
    const int mode = in.Byte() % 5;
    const int arg = static_cast<int16_t>(in.U16());
    const uint8_t flags = in.Byte();

    // Every run starts from the common mode.
    work->Control(CONTROL_ORIENT_CANCEL, 0);
    work->Control(CONTROL_DUAL_OFF, 0);
    work->Control(CONTROL_SIZE_REPORT, 0);
    work->m_bKeyDown1 = 0;
    work->m_bKeyDown2 = 0;
    work->m_pDev->m_bHasHand = (flags & 1) != 0;
    switch (mode) {
    case 1:
        work->Control(CONTROL_DUAL, arg);
        break;
    case 2:
        work->Control(CONTROL_DUAL_SPLIT, arg);
        work->Control(CONTROL_SPLIT_X, static_cast<int>(in.U16()));
        break;
    case 3:
        // Enough marks that a run rarely completes (a completed run sleeps).
        work->Control(CONTROL_ORIENT_SCREEN, 9 + (arg & 0xFFFF) % 17);
        break;
    case 4:
        work->Control(CONTROL_SIZE_REPORT, 1);
        break;
    default:
        break;
    }

    while (in.Left() > 0) {
        const int len = in.Byte();
        const int take = len < static_cast<int>(in.Left()) ? len : static_cast<int>(in.Left());
        Feed(work, in.Here(), take);
        in.Skip(take);
    }
    // Nothing runs the application's event loop here: the events the run
    // queued (key timers, companion starts) are dropped, not run.
    b.mouse->Take();
    if (wxTheApp)
        wxTheApp->DeletePendingEvents();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    BindAll();
    return 0;
}
