// The Ludo frame's configuration handshake (DataHeadCheck) against answers
// from the input: a Ludo worker bound to the in-process fake device, the
// pauses shortened to nothing and the exchange bounded by the number of
// answers, over a HID or a serial device, with writes taken or refused.
//
// Input: flags (bit 0 serial device, bit 1 writes refused, bit 3 the
// answers are already queued when the handshake begins), then answers, each a tag byte and 16 bytes: tag % 4 is 0 a reply
// with its checksum made right, 1 a reply as given, 2 an empty read, 3 a
// short read of (tag >> 2) % 16 bytes. A reply's byte 2 is drawn from the
// handshake's reply kinds when the tag's top bit is set.
#include "FuzzSupport.h"

#include "FakeDevice.h"

#include "CDeviceBase.h"
#include "CPlexaWorkLudo.h"
#include "LudoFrame.h"

#include <wx/app.h>

#include <memory>

namespace {

using fuzzsupport::Input;

const int kMaxAnswers = 48;

struct Bound {
    CPlexaWorkLudo* work = nullptr;
    std::shared_ptr<testkit::FakeDeviceState> state;
};

Bound& Ludo()
{
    static Bound b;
    return b;
}

void Script(Input& in, testkit::FakeDeviceState& state, bool leftovers, int& answers)
{
    static const unsigned char kinds[] = {ludo::KIND_REPLY_ACK, ludo::KIND_REPLY_TYPE,
                                          ludo::KIND_REPLY_RESTART, ludo::KIND_REPLY_DONE};
    std::lock_guard<std::mutex> lock(state.mutex);
    state.script.clear();
    // The handshake first empties what the board queued before; unless the
    // input asks for such leftovers, the queue is empty then and the
    // answers come after that.
    if (!leftovers)
        state.script.push_back({0, {}});
    for (answers = 0; in.Left() > 0 && answers < kMaxAnswers; ++answers) {
        const uint8_t tag = in.Byte();
        std::vector<unsigned char> p(ludo::PACKET_LEN);
        for (unsigned char& byte : p)
            byte = in.Byte();
        if (tag & 0x80)
            p[2] = kinds[p[2] % 4];
        switch (tag % 4) {
        case 0:
            p[15] = ludo::Checksum(p.data());
            state.script.push_back({ludo::PACKET_LEN, p});
            break;
        case 1:
            state.script.push_back({ludo::PACKET_LEN, p});
            break;
        case 2:
            state.script.push_back({0, {}});
            break;
        default: {
            const int n = (tag >> 2) % ludo::PACKET_LEN;
            p.resize(n);
            state.script.push_back({n, p});
            break;
        }
        }
    }
    state.scriptDone = false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bound& b = Ludo();
    Input in(data, size);
    const uint8_t flags = in.Byte();
    b.work->m_pDev->m_nKind = (flags & 1) ? DEVICE_KIND_SERIAL : DEVICE_KIND_HID;
    b.state->SetAcceptWrites((flags & 2) == 0);
    {
        std::lock_guard<std::mutex> lock(b.state->mutex);
        b.state->writes.clear();
    }
    int answers = 0;
    Script(in, *b.state, (flags & 8) != 0, answers);

    CPlexaWorkLudo::HandshakeTiming t;
    t.settleMs = t.openMs = t.doneMs = 0;
    // Every answer gets its turn, plus a few empty reads after them.
    t.maxTurns = answers + 4;
    t.limitMs = 60000;
    b.work->SetHandshakeTiming(t);
    b.work->DataHeadCheck();

    for (const auto& w : b.state->Writes())
        if (w.size() != ludo::PACKET_LEN)
            fuzzsupport::Fail("the handshake wrote something else than a 16-byte command");
    if (wxTheApp)
        wxTheApp->DeletePendingEvents();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    Bound& b = Ludo();
    b.work = new CPlexaWorkLudo();
    b.state = std::make_shared<testkit::FakeDeviceState>();
    CPlexaWorkLudo::HandshakeTiming t;
    t.settleMs = t.openMs = t.doneMs = 0;
    t.limitMs = 20;
    t.maxTurns = 2;
    b.work->SetHandshakeTiming(t);
    // No answers yet: the binding's own handshake gives up at once.
    (void)b.work->Init(new testkit::FakeDevice(b.state, "/sys/devices/fuzz/ludo:1.0", 7));
    if (!b.work->m_pDev)
        fuzzsupport::Fail("the Ludo worker kept no device");
    return 0;
}
