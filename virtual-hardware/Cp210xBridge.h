// A virtual CP210x USB-to-UART bridge: one vendor-class interface with a bulk
// IN and a bulk OUT endpoint, answering the bridge's vendor requests from a
// modelled state. Every vendor request is recorded; SET requests change the
// state that the GET requests report. Packets queued by the test are handed
// out one per bulk-in transfer; what the program writes is kept.
#ifndef SLATEWICK_VUSB_CP210XBRIDGE_H
#define SLATEWICK_VUSB_CP210XBRIDGE_H

#include "BoardType.h"
#include "VirtualBoard.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace vusb {

// A bridge with the ids of Silicon Labs' CP2102 (10c4:ea60).
const BoardType& Cp210xBoard();
// A bridge type with other ids; `output` false leaves out the bulk OUT
// endpoint. The caller keeps the type alive as long as boards use it.
BoardType MakeCp210xBoardType(uint16_t vendorId, uint16_t productId, bool output = true,
                              uint16_t bcdDevice = 0x0100);

// The bridge's vendor requests.
enum Cp210xRequest : uint8_t {
    CP210X_IFC_ENABLE = 0x00,
    CP210X_SET_BAUDDIV = 0x01,
    CP210X_GET_BAUDDIV = 0x02,
    CP210X_SET_LINE_CTL = 0x03,
    CP210X_GET_LINE_CTL = 0x04,
    CP210X_SET_MHS = 0x07,
    CP210X_SET_FLOW = 0x13,
    CP210X_GET_FLOW = 0x14,
};

// One vendor request as the bridge saw it: `data` holds what an OUT request
// carried, or what the bridge answered to an IN request.
struct VendorRequest {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    Bytes data;
};

struct Cp210xState {
    bool enabled = false;
    uint16_t divisor = 384;          // 9600 bit/s
    uint16_t lineControl = 0x0800;   // 8 data bits, no parity, one stop bit
    std::array<uint32_t, 4> flow{{0x01, 0x40, 0, 0}};  // no handshake
    bool dtr = false;
    bool rts = false;
};

// Line control word: data bits 5..8, parity 0 none 1 odd 2 even 3 mark
// 4 space, stop code 0 one, 1 one and a half, 2 two.
inline uint16_t LineControl(int dataBits, int parity, int stopCode)
{
    return (uint16_t)((dataBits << 8) | (parity << 4) | stopCode);
}

class Cp210xBridge {
public:
    // Takes over the board's vendor requests until destroyed.
    explicit Cp210xBridge(VirtualBoard& board);
    ~Cp210xBridge();
    Cp210xBridge(const Cp210xBridge&) = delete;
    Cp210xBridge& operator=(const Cp210xBridge&) = delete;

    VirtualBoard& Board() { return m_board; }

    Cp210xState State() const;
    void SetState(const Cp210xState& state);
    // RTS/CTS handshake on (word 0 bit 3, the flow words of a bridge set up
    // for it) or off.
    void SetRtsCts(bool on);
    // Requests with this code stall from now on (the bridge refuses them).
    void Refuse(uint8_t request);

    std::vector<VendorRequest> Requests() const;
    // The recorded requests with this code.
    std::vector<VendorRequest> Requests(uint8_t request) const;
    void ClearRequests();

    // A packet for the next bulk-in transfer.
    void Queue(const Bytes& packet) { m_board.QueueReport(packet); }
    // Each bulk-out transfer's bytes, in order.
    std::vector<Bytes> Writes() const { return m_board.Outputs(); }
    // Waits until a bulk-in transfer is pending (the program is reading).
    bool WaitForPendingRead(int timeoutMs) const { return m_board.WaitForPendingIn(1, timeoutMs); }

private:
    bool Handle(const ControlRequest& req, Bytes& reply);

    VirtualBoard& m_board;
    mutable std::mutex m_mutex;
    Cp210xState m_state;
    std::set<uint8_t> m_refused;
    std::vector<VendorRequest> m_requests;
};

} // namespace vusb

#endif
