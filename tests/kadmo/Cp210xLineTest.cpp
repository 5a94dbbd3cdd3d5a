// Line configuration through the bridge's vendor requests: speed divisor,
// termios flags in both directions, modem lines and the UART enable.
#include "BridgeFixture.h"

using vusb::Cp210xState;
using vusb::LineControl;
using vusb::VendorRequest;

namespace {

// Just the request codes in sending order, so a test can compare which transfers went out.
std::vector<uint8_t> Codes(const std::vector<VendorRequest>& requests)
{
    std::vector<uint8_t> codes;
    for (const VendorRequest& r : requests)
        codes.push_back(r.request);
    return codes;
}

// Flags with no line setting of their own: in the cases below they send nothing and only show up
// in the changed bits set_termios returns.
const unsigned kRaw = CP210X_CREAD | CP210X_CLOCAL;

} // namespace

class Cp210xLine : public BridgeFixture {
protected:
    // A bridge in `state`, opened, with the open's own requests forgotten.
    cp210x_device* OpenIn(const Cp210xState& state)
    {
        m_bridge = &PlugBridge();
        m_bridge->SetState(state);
        cp210x_device* dev = Open(*m_bridge);
        EXPECT_NE(nullptr, dev);
        m_bridge->ClearRequests();
        return dev;
    }
    // Closes the handle and releases libusb, so that the next case's bridge,
    // plugged now, is found by a fresh scan.
    void CloseAndRescan(cp210x_device* dev)
    {
        Close(dev);
        cp210x_exit();
    }
    vusb::Cp210xBridge* m_bridge = nullptr;
};

TEST_F(Cp210xLine, SpeedSetsTheRoundedDivisorAndZeroOrTooFastIsRefusedBeforeAnyRequest)
{
    cp210x_device* dev = OpenIn(Cp210xState());
    struct Case { unsigned speed; int result; int divisorSent; };
    // The expected divisors fit 3686400 / speed rounded to nearest: 115200 gives 32, 9600 gives
    // 384, 300 gives 12288; 7372801 gives just under 0.5, so 0, and 40 gives 92160, over 65535.
    const Case cases[] = {
        {115200, 0, 32},
        {9600, 0, 384},
        {300, 0, 12288},
        {0, -1, -1},         // no division by zero, nothing sent
        {7372801, -1, -1},   // the divisor would round to 0
        {40, -1, -1},        // the divisor does not fit the request's 16 bits
    };
    for (const Case& c : cases) {
        m_bridge->ClearRequests();
        EXPECT_EQ(c.result, cp210x_set_termios(dev, 0, c.speed)) << c.speed;
        std::vector<VendorRequest> sent = m_bridge->Requests();
        if (c.divisorSent < 0) {
            EXPECT_TRUE(sent.empty()) << c.speed;
        } else {
            ASSERT_EQ(1u, sent.size()) << c.speed;
            EXPECT_EQ(vusb::CP210X_SET_BAUDDIV, sent[0].request);
            // 0x41 is a vendor request from host to device addressed to an interface.
            EXPECT_EQ(0x41, sent[0].requestType);
            EXPECT_EQ(c.divisorSent, sent[0].value) << c.speed;
        }
    }
}

TEST_F(Cp210xLine, ASpeedJustBelowStillRoundsToTheSameDivisorWhichIsNotSentAgain)
{
    cp210x_device* dev = OpenIn(Cp210xState());
    cp210x_set_termios(dev, 0, 115200);
    m_bridge->ClearRequests();
    // 3686400 / 115199 is about 32.0003, which rounds to 32 again, so nothing is sent.
    cp210x_set_termios(dev, 0, 115199);
    EXPECT_TRUE(m_bridge->Requests().empty());
    EXPECT_EQ(32, m_bridge->State().divisor);
}

TEST_F(Cp210xLine, ARefusedDivisorKeepsTheOldOneAndIsTriedAgain)
{
    cp210x_device* dev = OpenIn(Cp210xState());
    // The refused request leaves the bridge at its starting 384, and the library does not take 32
    // as set, so the second identical call sends it again.
    m_bridge->Refuse(vusb::CP210X_SET_BAUDDIV);
    cp210x_set_termios(dev, 0, 115200);
    cp210x_set_termios(dev, 0, 115200);
    EXPECT_EQ(2u, m_bridge->Requests(vusb::CP210X_SET_BAUDDIV).size());
    EXPECT_EQ(384, m_bridge->State().divisor);
}

TEST_F(Cp210xLine, GetTermiosReadsTheLineAndPutsBackWhatTheFlagsCannotSay)
{
    struct Case {
        const char* name;
        uint16_t line;
        bool rtscts;
        unsigned cflag;
        uint16_t lineAfter;
    };
    const unsigned PARENB = CP210X_PARENB, PARODD = CP210X_PARODD;
    // LineControl(data bits, parity, stop bits), with parity 0 none, 1 odd, 2 even, 3 mark, 4
    // space and stop 0, 1, 2 for 1, 1.5 and 2, as the case names read. Mark parity and 1.5 stop
    // bits have no flag, so they come back as none and 1 and are written back that way; 9 data
    // bits come back as CS8 and become 8.
    const Case cases[] = {
        {"8N1", LineControl(8, 0, 0), false, CP210X_CS8, LineControl(8, 0, 0)},
        {"7E2 RTS/CTS", LineControl(7, 2, 2), true,
         CP210X_CS7 | PARENB | CP210X_CSTOPB | CP210X_CRTSCTS, LineControl(7, 2, 2)},
        {"6O1", LineControl(6, 1, 0), false, CP210X_CS6 | PARENB | PARODD, LineControl(6, 1, 0)},
        {"5 mark 1.5", LineControl(5, 3, 1), false, CP210X_CS5, LineControl(5, 0, 0)},
        {"9 space 1", LineControl(9, 4, 0), false, CP210X_CS8, LineControl(8, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cp210xState state;
        state.lineControl = c.line;
        state.divisor = 32;
        cp210x_device* dev = OpenIn(state);
        // Flow is set after the open but before get_termios, which reads it into CRTSCTS.
        m_bridge->SetRtsCts(c.rtscts);
        // 0xDEAD shows the whole value is overwritten.
        unsigned cflag = 0xDEAD;
        cp210x_get_termios(dev, &cflag);
        EXPECT_EQ(c.cflag, cflag);
        EXPECT_EQ(c.lineAfter, m_bridge->State().lineControl);
        // The divisor read back counts as set: the same speed sends nothing.
        m_bridge->ClearRequests();
        cp210x_set_termios(dev, cflag, 115200);
        EXPECT_TRUE(m_bridge->Requests().empty());
        CloseAndRescan(dev);
    }
}

TEST_F(Cp210xLine, SetTermiosRightAfterOpenChangesOnlyTheDataBits)
{
    Cp210xState state;
    state.lineControl = LineControl(7, 2, 2);
    cp210x_device* dev = OpenIn(state);
    m_bridge->SetRtsCts(true);
    // With no get_termios before, the old flags count as 0, so the whole new cflag comes back as
    // changed. Parity, stop bits and CRTSCTS are clear in both, so only the data bits are written,
    // by reading the line control and setting it back; the divisor differs from the starting 384,
    // so it is sent first.
    int changed = cp210x_set_termios(dev, CP210X_CS8 | kRaw, 115200);
    EXPECT_EQ((int)(CP210X_CS8 | kRaw), changed);
    std::vector<uint8_t> expected{vusb::CP210X_SET_BAUDDIV, vusb::CP210X_GET_LINE_CTL,
                                  vusb::CP210X_SET_LINE_CTL};
    EXPECT_EQ(expected, Codes(m_bridge->Requests()));
    // Parity and stop bits on the bridge are untouched, and so is the flow.
    EXPECT_EQ(LineControl(8, 2, 2), m_bridge->State().lineControl);
    // 0x09 in these bits goes with RTS/CTS on and 0x01 with it off, as the next test's cases show.
    EXPECT_EQ(0x09u, m_bridge->State().flow[0] & 0x7Bu);
}

TEST_F(Cp210xLine, SetTermiosAfterGetTermiosSendsEachChangedSetting)
{
    struct Case {
        const char* name;
        uint16_t line;
        bool rtscts;
        unsigned cflag;
        uint16_t lineAfter;
        uint32_t flow0LowBits;  // word 0 & 0x7B after
        std::vector<uint8_t> requests;
    };
    const unsigned PARENB = CP210X_PARENB, PARODD = CP210X_PARODD;
    const uint8_t GL = vusb::CP210X_GET_LINE_CTL, SL = vusb::CP210X_SET_LINE_CTL,
                  GF = vusb::CP210X_GET_FLOW, SF = vusb::CP210X_SET_FLOW;
    // Each of data bits, parity and stop bits that changed costs its own GET_LINE_CTL and
    // SET_LINE_CTL pair, and a CRTSCTS change adds GET_FLOW and SET_FLOW; even to odd changes
    // parity only, so one pair.
    const Case cases[] = {
        {"8N1 to 7O2 RTS/CTS", LineControl(8, 0, 0), false,
         CP210X_CS7 | PARENB | PARODD | CP210X_CSTOPB | CP210X_CRTSCTS | kRaw,
         LineControl(7, 1, 2), 0x09, {GL, SL, GL, SL, GL, SL, GF, SF}},
        {"7E2 RTS/CTS to 8N1", LineControl(7, 2, 2), true, CP210X_CS8 | kRaw,
         LineControl(8, 0, 0), 0x01, {GL, SL, GL, SL, GL, SL, GF, SF}},
        {"even to odd only", LineControl(8, 2, 0), false, CP210X_CS8 | PARENB | PARODD,
         LineControl(8, 1, 0), 0x01, {GL, SL}},
        {"nothing changed", LineControl(8, 0, 0), false, CP210X_CS8, LineControl(8, 0, 0),
         0x01, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cp210xState state;
        state.lineControl = c.line;
        state.divisor = 32;
        cp210x_device* dev = OpenIn(state);
        m_bridge->SetRtsCts(c.rtscts);
        unsigned cflag = 0;
        // Reading first makes the library compare against the bridge's real settings instead of 0.
        cp210x_get_termios(dev, &cflag);
        m_bridge->ClearRequests();
        int result = cp210x_set_termios(dev, c.cflag, 115200);
        EXPECT_EQ(c.requests, Codes(m_bridge->Requests()));
        EXPECT_EQ(c.lineAfter, m_bridge->State().lineControl);
        Cp210xState after = m_bridge->State();
        EXPECT_EQ(c.flow0LowBits, after.flow[0] & 0x7Bu);
        if ((cflag ^ c.cflag) & CP210X_CRTSCTS) {
            EXPECT_EQ(16, result);  // the SET_FLOW transfer's result: its 16 bytes
            if (c.cflag & CP210X_CRTSCTS)
                EXPECT_EQ(0x80u, after.flow[1]);
            else
                EXPECT_EQ(0x40u, after.flow[1] & 0x40u);
        } else {
            // Otherwise the result is the changed bits: CS8|PARENB xor CS8|PARENB|PARODD gives
            // PARODD for even to odd.
            EXPECT_EQ((int)(cflag ^ c.cflag), result);
        }
        CloseAndRescan(dev);
    }
}

TEST_F(Cp210xLine, ModemLinesAreSentAsOneHandshakeWord)
{
    cp210x_device* dev = OpenIn(Cp210xState());
    struct Case {
        const char* name;
        int (*call)(cp210x_device*);
        uint16_t word;
        bool dtr, rts;
    };
    // The handshake word has the mask in the high byte and the values in the low byte, DTR bit 0
    // and RTS bit 1: 0x0301 raises DTR and drops RTS. 0x0202 touches RTS only, so DTR stays as the
    // case before left it; the cases run in order on one handle.
    const Case cases[] = {
        {"dtr_rts on", [](cp210x_device* d) { return cp210x_dtr_rts(d, 1); }, 0x0303, true, true},
        {"dtr_rts off", [](cp210x_device* d) { return cp210x_dtr_rts(d, 0); }, 0x0300, false,
         false},
        {"raise DTR, drop RTS",
         [](cp210x_device* d) {
             return cp210x_tiocmset_port(d, CP210X_TIOCM_DTR, CP210X_TIOCM_RTS);
         },
         0x0301, true, false},
        {"raise RTS only",
         [](cp210x_device* d) { return cp210x_tiocmset_port(d, CP210X_TIOCM_RTS, 0); }, 0x0202,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_bridge->ClearRequests();
        EXPECT_EQ(1, c.call(dev));
        std::vector<VendorRequest> sent = m_bridge->Requests();
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(vusb::CP210X_SET_MHS, sent[0].request);
        EXPECT_EQ(c.word, sent[0].value);
        EXPECT_EQ(c.dtr, m_bridge->State().dtr);
        EXPECT_EQ(c.rts, m_bridge->State().rts);
    }
}

TEST_F(Cp210xLine, InterfaceEnableReturnsTheTransfersResult)
{
    cp210x_device* dev = OpenIn(Cp210xState());
    // The IFC_ENABLE transfer's result is passed back: 0 when accepted, negative when refused, and
    // a refused enable leaves the UART off.
    EXPECT_EQ(0, cp210x_set_IFC(dev, 1));
    EXPECT_TRUE(m_bridge->State().enabled);
    EXPECT_EQ(0, cp210x_set_IFC(dev, 0));
    EXPECT_FALSE(m_bridge->State().enabled);
    m_bridge->Refuse(vusb::CP210X_IFC_ENABLE);
    EXPECT_LT(cp210x_set_IFC(dev, 1), 0);
    EXPECT_FALSE(m_bridge->State().enabled);
}

TEST_F(Cp210xLine, RequestsGoToTheOpenedInterface)
{
    // A vendor-specific interface numbered 1 behind a HID interface 0.
    static const vusb::BoardType type = [] {
        vusb::BoardType t = vusb::MakeCp210xBoardType(0x10C4, 0xEA61);
        vusb::InterfaceSpec hid{0, 3, 0, 0, vusb::VendorReportDescriptor(1, 2, 8),
                                {{0x83, vusb::EP_INTERRUPT, 16, 1}}};
        // Renumbered before the insert, while the vendor interface is still at index 0.
        t.interfaces[0].number = 1;
        t.interfaces.insert(t.interfaces.begin(), hid);
        return t;
    }();
    m_bridge = &PlugBridge(type);
    cp210x_device* dev = Open(*m_bridge, 1);
    ASSERT_NE(nullptr, dev);
    m_bridge->ClearRequests();
    cp210x_dtr_rts(dev, 1);
    unsigned cflag = 0;
    cp210x_get_termios(dev, &cflag);
    std::vector<VendorRequest> sent = m_bridge->Requests();
    ASSERT_FALSE(sent.empty());
    // For an interface-addressed request the index field names the interface, so every one must
    // carry 1.
    for (const VendorRequest& r : sent)
        EXPECT_EQ(1, r.index) << (int)r.request;
}
