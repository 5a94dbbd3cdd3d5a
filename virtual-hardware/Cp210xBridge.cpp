// The modelled state of a virtual CP210x bridge and its vendor requests.
#include "Cp210xBridge.h"

namespace vusb {

namespace {

// Only these two request types are handled; Handle declines any other without recording it,
// treating the first as OUT and the second as IN.
const uint8_t kHostToDevice = 0x41;
const uint8_t kDeviceToHost = 0xC1;

// Modem handshake word: DTR bit 0, RTS bit 1, and their write masks 8 and 9.
const uint16_t kMhsDtr = 0x0001;
const uint16_t kMhsRts = 0x0002;
// SET_MHS changes DTR or RTS only when the matching write-mask bit is also set in the value.
const uint16_t kMhsWriteDtr = 0x0100;
const uint16_t kMhsWriteRts = 0x0200;

// GET replies go out low byte first, e.g. divisor 384 (0x0180) gives 80 01.
Bytes Le16(uint16_t value)
{
    return Bytes{(uint8_t)(value & 0xFF), (uint8_t)(value >> 8)};
}

// The caller guarantees four bytes from `offset`; SET_FLOW checks for exactly 16 before reading.
uint32_t Le32At(const Bytes& data, size_t offset)
{
    return (uint32_t)data[offset] | ((uint32_t)data[offset + 1] << 8) |
           ((uint32_t)data[offset + 2] << 16) | ((uint32_t)data[offset + 3] << 24);
}

} // namespace

Cp210xBridge::Cp210xBridge(VirtualBoard& board) : m_board(board)
{
    // The handler captures `this`, which is why the destructor clears it before the bridge goes
    // away.
    m_board.SetControlHandler(
        [this](const ControlRequest& req, Bytes& reply) { return Handle(req, reply); });
}

Cp210xBridge::~Cp210xBridge()
{
    m_board.SetControlHandler(nullptr);
}

Cp210xState Cp210xBridge::State() const
{
    // A copy is taken under the lock because Handle changes the state on umockdev's thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void Cp210xBridge::SetState(const Cp210xState& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
}

void Cp210xBridge::SetRtsCts(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (on) {
        // Both branches clear the same bits of word 0 before setting their own pattern; word 1 is
        // replaced when turning on but only gains a bit when turning off, so its other bits
        // survive.
        m_state.flow[0] = (m_state.flow[0] & ~0x7Bu) | 0x09u;
        m_state.flow[1] = 0x80u;
    } else {
        m_state.flow[0] = (m_state.flow[0] & ~0x7Bu) | 0x01u;
        m_state.flow[1] |= 0x40u;
    }
}

void Cp210xBridge::Refuse(uint8_t request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refusals are never lifted for the life of the bridge.
    m_refused.insert(request);
}

std::vector<VendorRequest> Cp210xBridge::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<VendorRequest> Cp210xBridge::Requests(uint8_t request) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<VendorRequest> result;
    for (const VendorRequest& r : m_requests)
        if (r.request == request)
            result.push_back(r);
    return result;
}

void Cp210xBridge::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

// Runs on umockdev's worker thread for every control request the board does
// not answer itself.
bool Cp210xBridge::Handle(const ControlRequest& req, Bytes& reply)
{
    if (req.requestType != kHostToDevice && req.requestType != kDeviceToHost)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    VendorRequest record{req.requestType, req.request, req.value, req.index, req.data};
    // A refused code fails with an empty reply but is still recorded below.
    bool ok = !m_refused.count(req.request);
    if (ok) {
        // Each SET needs an OUT request and each GET an IN request; the wrong direction fails, and
        // a GET's reply filled anyway is cleared below.
        bool in = req.requestType == kDeviceToHost;
        switch (req.request) {
        case CP210X_IFC_ENABLE:
            ok = !in;
            if (ok)
                m_state.enabled = req.value != 0;
            break;
        case CP210X_SET_BAUDDIV:
            ok = !in;
            if (ok)
                m_state.divisor = req.value;
            break;
        case CP210X_GET_BAUDDIV:
            ok = in;
            reply = Le16(m_state.divisor);
            break;
        case CP210X_SET_LINE_CTL:
            ok = !in;
            if (ok)
                m_state.lineControl = req.value;
            break;
        case CP210X_GET_LINE_CTL:
            ok = in;
            reply = Le16(m_state.lineControl);
            break;
        case CP210X_SET_MHS:
            ok = !in;
            if (ok && (req.value & kMhsWriteDtr))
                m_state.dtr = req.value & kMhsDtr;
            if (ok && (req.value & kMhsWriteRts))
                m_state.rts = req.value & kMhsRts;
            break;
        case CP210X_SET_FLOW:
            // Exactly 16 data bytes, read as four little-endian words.
            ok = !in && req.data.size() == 16;
            if (ok)
                for (size_t w = 0; w < 4; ++w)
                    m_state.flow[w] = Le32At(req.data, 4 * w);
            break;
        case CP210X_GET_FLOW:
            ok = in;
            reply.clear();
            // The reply is always 16 bytes, each word low byte first.
            for (uint32_t word : m_state.flow)
                for (int b = 0; b < 4; ++b)
                    reply.push_back((uint8_t)((word >> (8 * b)) & 0xFF));
            break;
        default:
            ok = false;
            break;
        }
    }
    // On success an IN request records what was answered, while an OUT request keeps the data it
    // carried.
    if (!ok)
        reply.clear();
    else if (req.requestType == kDeviceToHost)
        record.data = reply;
    // Every request of an accepted type is kept in arrival order, whether it succeeded or not.
    m_requests.push_back(record);
    return ok;
}

} // namespace vusb
