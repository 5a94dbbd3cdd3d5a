// Serial byte streams: USB bulk transfers of a CP210x bridge through
// libkadmo's completion handler and queue, read back through `CDeviceCom`
// by every board class of the table the way the generic loop reads a board
// behind a bridge (one queued packet per read, a packet of the class's
// length handled as a report), interleaved with reads of any length.
//
// A model of the queue checks what comes back: packets in arrival order, at
// most 31 waiting (the oldest dropped beyond that), each cut to the length
// asked for, -1 once the queue is empty (the handle counts as gone).
//
// Input: board, then steps: a tag byte; tag % 4 is 0 a completed transfer
// (a length byte % 65, then the bytes), 1 a transfer that failed (a status
// byte, a length byte % 65 and the bytes, which are not data), 2 a read by
// the board's loop, 3 a read of a length byte's count of bytes.
#include "FuzzBoards.h"
#include "FuzzSupport.h"
#include "KadmoInside.h"

#include "CDeviceCom.h"
#include "CPlexaWorkBase.h"
#include "DeviceInfo.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

using fuzzsupport::Input;
using Packet = std::vector<uint8_t>;

// Packets beyond this many waiting drop the oldest.
const size_t kQueueHolds = 31;
const int kMaxPacket = 64;

std::vector<fuzzsupport::BoundBoard>& Boards()
{
    return fuzzsupport::BindEveryBoard([](int workType) {
        DeviceInfo info{0xEA60, 0x10C4, DEVICE_KIND_SERIAL, 115200, nullptr, workType, 0};
        auto* dev = new CDeviceCom(info);
        dev->m_hPort = kadmo_inside_open();
        if (!dev->m_hPort)
            fuzzsupport::Fail("no memory for a bridge handle");
        dev->m_bReady = true;
        return dev;
    });
}

class QueueModel {
public:
    void Arrived(const uint8_t* bytes, int len)
    {
        if (len <= 0)
            return;
        m_packets.emplace_back(bytes, bytes + len);
        if (m_packets.size() > kQueueHolds)
            m_packets.pop_front();
    }
    // Checks one read of `asked` bytes that returned `got` into `buf`.
    void Read(int asked, int got, const uint8_t* buf)
    {
        if (m_packets.empty()) {
            if (got != -1)
                fuzzsupport::Fail("a read of an empty queue of a gone bridge did not give -1");
            return;
        }
        const Packet& p = m_packets.front();
        const int want = static_cast<int>(p.size()) < asked ? static_cast<int>(p.size()) : asked;
        if (got != want || (want > 0 && std::memcmp(buf, p.data(), want) != 0))
            fuzzsupport::Fail("a read did not give the oldest queued packet");
        m_packets.pop_front();
    }
    size_t Size() const { return m_packets.size(); }
    void Clear() { m_packets.clear(); }

private:
    std::deque<Packet> m_packets;
};

int Length(Input& in)
{
    const int len = in.Byte() % (kMaxPacket + 1);
    return len < static_cast<int>(in.Left()) ? len : static_cast<int>(in.Left());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QueueModel model;
    Input in(data, size);
    fuzzsupport::BoundBoard& b = Boards()[in.Byte() % Boards().size()];
    auto* dev = static_cast<CDeviceCom*>(b.work->m_pDev.get());
    fuzzsupport::ResetMode(b.work);

    while (in.Left() > 0) {
        const uint8_t tag = in.Byte();
        switch (tag % 4) {
        case 0: {
            const int len = Length(in);
            kadmo_inside_arrive(dev->m_hPort, in.Here(), len, KADMO_INSIDE_COMPLETED);
            model.Arrived(in.Here(), len);
            in.Skip(len);
            break;
        }
        case 1: {
            const int status = 1 + in.Byte() % 6;
            const int len = Length(in);
            kadmo_inside_arrive(dev->m_hPort, in.Here(), len, status);
            in.Skip(len);
            break;
        }
        case 2: {
            const int full = b.work->m_nDataLen;
            std::unique_ptr<uint8_t[]> buf(new uint8_t[full]());
            const int got = b.work->CPlexaWorkBase::ReadPacket(buf.get(), full);
            model.Read(full, got, buf.get());
            if (got == full)
                fuzzsupport::FeedReport(b.work, buf.get(), got);
            break;
        }
        default: {
            // Exactly the length asked for: a read past it is an overflow.
            const int asked = in.Byte();
            std::unique_ptr<uint8_t[]> buf(new uint8_t[asked ? asked : 1]);
            const int got = dev->Read(buf.get(), asked);
            model.Read(asked, got, buf.get());
            break;
        }
        }
        if (static_cast<size_t>(kadmo_inside_queued(dev->m_hPort)) != model.Size())
            fuzzsupport::Fail("the queue's count differs from the packets it holds");
    }
    kadmo_inside_clear(dev->m_hPort);
    model.Clear();
    fuzzsupport::DropLeftovers(b);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    Boards();
    return 0;
}
