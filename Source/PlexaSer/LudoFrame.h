// The Ludo touch frame's 16-byte packets, as pure functions: the commands the
// driver sends, the touch report decoded into a sub-unit position and a size,
// the tool a size stands for, the configuration handshake's replies and its
// tuning table, the automatic threshold measurement and the one-report hold
// of kind B2. Nothing here touches a device, a pointer or the companion; the
// board class (CPlexaWorkLudo) turns these results into actions.
//
// Packet (both directions, 16 bytes, 16-bit values big-endian):
//   0-1 EE CC (commands; reports are not tested), 2 kind or command code,
//   3-4 X1, 5 Ax, 6-7 X2, 8 Bx, 9-10 Y1, 11 Ay, 12-13 Y2, 14 By,
//   15 XOR of bytes 0 to 14.
// X1 and X2 are the edges of the span the touching object covers on the x
// axis, Ax and Bx the intensities beside them; the same for y.
#ifndef SLATEWICK_LUDOFRAME_H
#define SLATEWICK_LUDOFRAME_H

namespace ludo {

enum { PACKET_LEN = 16 };

// Byte 2 of a report.
enum ReportKind : unsigned char {
    KIND_TOUCH_FIRST = 0xB0, // B0..BF: touch reports
    KIND_TOUCH_PRESS = 0xB1, // pen pressed: sizes, measurement, calibration
    KIND_TOUCH_HOLD = 0xB2,  // held back once per run
    KIND_TOUCH_LAST = 0xBF,
    KIND_RELEASE = 0xAA,
    KIND_REPLY_RESTART = 0xC0, // handshake: the board starts the exchange over
    KIND_REPLY_DONE = 0xCF,    // handshake: finished
    KIND_REPLY_TYPE = 0xD0,    // handshake: '[' type, 'W' tuning request
    KIND_REPLY_ACK = 0xF8,     // handshake: '5' wants an acknowledge, ';' finished
};

// Byte 2 of a command.
enum CommandCode : unsigned char {
    CMD_START = 0xF0,       // start / query
    CMD_OPEN = 0x40,        // opens the handshake (HID boards)
    CMD_ACK = 0xEB,         // acknowledges F8 '5'
    CMD_TUNE = 0xF5,        // tuning bytes P1 P2 at bytes 3 and 4
    CMD_GESTURE_ON = 0xAB,
    CMD_GESTURE_OFF = 0xAC,
};

// XOR of bytes 0 to 14.
unsigned char Checksum(const unsigned char* packet);
// Byte 15 is the XOR of bytes 0 to 14 (the header is not tested).
bool ChecksumOk(const unsigned char* packet);

// Fills `out` (16 bytes) with command `code`: EE CC code p1 p2, zeros and the
// checksum.
void MakeCommand(unsigned char* out, unsigned char code, unsigned char p1 = 0,
                 unsigned char p2 = 0);

// A touch report decoded.
struct Touch {
    unsigned char kind; // byte 2
    double x;           // board position in 1/256 of the edge units
    double y;
    int diag; // length of the covered rectangle's diagonal, truncated
};

// Position and size of a report. Both axes take the middle of their span
// plus a fraction 255 * A / (A + B) of a unit; x also follows the span's
// parity (an even span puts the middle on an edge between two units).
Touch DecodeTouch(const unsigned char* packet);

// The fraction 255 * a / (a + b), truncated; 0 when a + b is 0.
int Fraction(int a, int b);

// The base loop's packet kind of report kind `kind`: 0 touch, 2 release, 10
// anything else (a hardware key).
int PacketKindOf(unsigned char kind);

// The tool a contact of size `diag` stands for, with the pen bound `value1`
// (inclusive) and the eraser bound `value2` (exclusive), both on 5 * diag.
enum Tool { TOOL_PEN, TOOL_ERASER, TOOL_MOUSE };
Tool ToolForSize(int diag, int value1, int value2);
// The four-letter code of a tool: "pend", "earh", "moue".
const char* ToolCode(Tool tool);

// The tuning bytes of a 'W' request (bytes 4 and 5 are w4, w5) from a board
// of type `type`. p1 and p2 hold the values of the previous request of the
// same handshake (zeros at first) and receive the new ones. `tunedBefore`:
// a tuning command has been sent already in this handshake. Returns true
// when a tuning command is to be sent with p1, p2.
bool ChooseTuning(int type, int w4, int w5, bool tunedBefore, unsigned char& p1,
                  unsigned char& p2);

// The reply side of the configuration handshake: what one checked reply or
// one empty read asks of the driver. The driver sends the commands and
// tells the result of an acknowledge back with AckSent.
class Handshake {
public:
    enum Step {
        STEP_NONE,        // nothing to send; read on
        STEP_SEND_ACK,    // send CMD_ACK and report the result with AckSent
        STEP_SEND_TUNING, // send CMD_TUNE with P1() and P2()
        STEP_DONE,        // the handshake is finished
    };

    // A reply whose checksum is right.
    Step OnReply(const unsigned char* packet);
    // A read that returned no bytes; true at every third one, when the
    // query is to be sent again (Awaiting() is then false).
    bool OnEmptyRead();
    void AckSent(bool written);

    // An acknowledge has been sent: the start query is not repeated.
    bool Awaiting() const { return m_bAwaiting; }
    int Type() const { return m_nType; }
    bool Tuned() const { return m_bTuned; }
    unsigned char P1() const { return m_p1; }
    unsigned char P2() const { return m_p2; }

private:
    bool m_bAwaiting = false;
    int m_nMisses = 0;
    int m_nType = 0;
    bool m_bTuned = false;
    unsigned char m_p1 = 0;
    unsigned char m_p2 = 0;
};

// The automatic threshold measurement: 30 contact sizes within the bounds
// of a preset, then their mean.
class Measurement {
public:
    enum { SAMPLES = 30 };

    // Presets: 0 stops (bounds 0, 0), 1: 0..10, 2: 3..20, 3: 10..80. Each
    // starts the count over. False for any other preset (nothing changes).
    bool Start(int preset);
    // The touch ended: its samples are discarded.
    void Restart() { m_nCount = 0; }
    bool Running() const { return m_nMode != 0; }
    // One press report of size `diag` while running. With 30 samples held
    // the measurement ends and `mean` receives their mean (true); otherwise
    // a size within the bounds is kept.
    bool Offer(int diag, int& mean);

    int Mode() const { return m_nMode; }
    int Count() const { return m_nCount; }
    int Min() const { return m_nMin; }
    int Max() const { return m_nMax; }

private:
    int m_nMode = 0;
    int m_nCount = 0;
    int m_nMax = 0;
    int m_nMin = 0;
    int m_nSample[SAMPLES] = {};
};

// The one-report hold of kind B2. `holdDone`: the hold of the current run of
// B2 reports has been served; `holdCount` is the counter shared by every
// Ludo worker of the process. True when the report moves the pointer.
bool HoldStep(bool& holdDone, int& holdCount);

} // namespace ludo

#endif
