// The Ludo touch frame's packets: commands, touch decoding, tool sizes, the
// handshake's replies and tuning table, the measurement and the B2 hold.
#include "LudoFrame.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ludo {

namespace {

// Packet kinds of the base read loop (touch, release, hardware key).
const int kPacketTouch = 0;
const int kPacketRelease = 2;
const int kPacketKey = 10;

// Handshake reply sub-codes (byte 3).
const unsigned char kAckWanted = 0x35;   // '5'
const unsigned char kAckFinished = 0x3B; // ';'
const unsigned char kTypeFollows = 0x5B; // '['
const unsigned char kTuneWanted = 0x57;  // 'W'

// Every third empty read sends the query again.
const int kMissesPerQuery = 3;

// Board type code and its tuning bytes, searched in this order.
struct TuningRow {
    int type;
    int p1;
    int p2;
};
const TuningRow kTuning[] = {
    {11, 6, 5},   {12, 7, 5},   {13, 8, 5},  {14, 8, 6},  {17, 10, 7},
    {18, 10, 8},  {20, 13, 7},  {20, 12, 8}, {22, 14, 8}, {24, 15, 9},
};
// Type 19 has no row: it always gets these.
const int kType19 = 19;
const int kType19P1 = 12;
const int kType19P2 = 7;

// Measurement presets: bounds of an accepted size.
struct Preset {
    int min;
    int max;
};
const Preset kPresets[] = {{0, 0}, {0, 10}, {3, 20}, {10, 80}};
const int kPresetCount = sizeof kPresets / sizeof kPresets[0];

int Be16(const unsigned char* p)
{
    return (p[0] << 8) | p[1];
}

// The x axis: the middle of the span, and the fraction placed by the
// span's parity.
double AxisX(int e1, int e2, int a, int b)
{
    const int d = e2 - e1;
    const int span = std::abs(d);
    const int f = Fraction(a, b);
    int unit = e1 + ((span >> 1) & 0xFF);
    int frac;
    if (span & 1) {
        frac = f & 0xFF;
    } else if (d == 0) {
        frac = 0;
    } else if (f & 0x80) {
        frac = (f - 126) & 0xFF;
    } else {
        unit -= 1;
        frac = (f + 126) & 0xFF;
    }
    return unit * 256.0 + frac;
}

// The y axis: the middle of the span and the fraction, without a parity rule.
double AxisY(int e1, int e2, int a, int b)
{
    const int span = std::abs(e2 - e1);
    const int unit = e1 + ((span >> 1) & 0xFF);
    return unit * 256.0 + (Fraction(a, b) & 0xFF);
}

unsigned char Byte(int v)
{
    return static_cast<unsigned char>(v & 0xFF);
}

} // namespace

unsigned char Checksum(const unsigned char* packet)
{
    unsigned char sum = 0;
    for (int i = 0; i < PACKET_LEN - 1; ++i)
        sum ^= packet[i];
    return sum;
}

bool ChecksumOk(const unsigned char* packet)
{
    return packet && Checksum(packet) == packet[PACKET_LEN - 1];
}

void MakeCommand(unsigned char* out, unsigned char code, unsigned char p1, unsigned char p2)
{
    std::memset(out, 0, PACKET_LEN);
    out[0] = 0xEE;
    out[1] = 0xCC;
    out[2] = code;
    out[3] = p1;
    out[4] = p2;
    out[PACKET_LEN - 1] = Checksum(out);
}

int Fraction(int a, int b)
{
    const int sum = a + b;
    if (sum == 0)
        return 0;
    // a and b are intensity bytes: the quotient lies in 0..255.
    return static_cast<int>(255.0 * a / sum);
}

Touch DecodeTouch(const unsigned char* p)
{
    const int x1 = Be16(p + 3), x2 = Be16(p + 6);
    const int y1 = Be16(p + 9), y2 = Be16(p + 12);
    const long long dx = x2 - x1, dy = y2 - y1;
    Touch t;
    t.kind = p[2];
    t.diag = static_cast<int>(std::fabs(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
    t.x = AxisX(x1, x2, p[5], p[8]);
    t.y = AxisY(y1, y2, p[11], p[14]);
    return t;
}

int PacketKindOf(unsigned char kind)
{
    if (kind >= KIND_TOUCH_FIRST && kind <= KIND_TOUCH_LAST)
        return kPacketTouch;
    if (kind == KIND_RELEASE)
        return kPacketRelease;
    return kPacketKey;
}

Tool ToolForSize(int diag, int value1, int value2)
{
    const long long v = 5LL * diag;
    if (v <= value1)
        return TOOL_PEN;
    if (v > value2)
        return TOOL_ERASER;
    return TOOL_MOUSE;
}

const char* ToolCode(Tool tool)
{
    switch (tool) {
    case TOOL_PEN: return "pend";
    case TOOL_ERASER: return "earh";
    default: return "moue";
    }
}

bool ChooseTuning(int type, int w4, int w5, bool tunedBefore, unsigned char& p1,
                  unsigned char& p2)
{
    if (type == kType19) {
        p1 = Byte(kType19P1);
        p2 = Byte(kType19P2);
        return true;
    }
    const TuningRow* last = nullptr;
    for (const TuningRow& row : kTuning) {
        if (row.type != type)
            continue;
        last = &row;
        const int a = row.p1, b = row.p2;
        if (w4 == 0 && w5 == 0) {
            p1 = Byte(a);
            p2 = Byte(b);
            return true;
        }
        if (w4 == a) {
            if (w5 == 0) {
                p1 = Byte(a - 128);
                p2 = Byte(b);
                return true;
            }
            if (w5 == type) {
                p1 = Byte(a - 128);
                p2 = Byte(b - 128);
                return true;
            }
            continue;
        }
        if (w4 == type) {
            p1 = Byte(b - 128);
            p2 = Byte(b);
            return true;
        }
    }
    // No row decided: the last row of the type gives the values, which are
    // sent only to repeat an earlier tuning command.
    if (last) {
        p2 = Byte(last->p2);
        p1 = Byte(w4 == last->p1 ? last->p1 - 128 : last->p1);
    }
    return tunedBefore;
}

Handshake::Step Handshake::OnReply(const unsigned char* p)
{
    switch (p[2]) {
    case KIND_REPLY_ACK:
        if (p[3] == kAckWanted) {
            if (m_bAwaiting) {
                m_nMisses = 0;
                return STEP_NONE;
            }
            return STEP_SEND_ACK;
        }
        return p[3] == kAckFinished ? STEP_DONE : STEP_NONE;
    case KIND_REPLY_RESTART:
        m_bAwaiting = false;
        m_nMisses = 0;
        return STEP_NONE;
    case KIND_REPLY_DONE:
        return STEP_DONE;
    case KIND_REPLY_TYPE:
        if (p[3] == kTypeFollows) {
            m_nType = p[4];
            return STEP_NONE;
        }
        if (p[3] == kTuneWanted && m_nType != 0) {
            m_nMisses = 0;
            if (!ChooseTuning(m_nType, p[4], p[5], m_bTuned, m_p1, m_p2))
                return STEP_NONE;
            m_bTuned = true;
            return STEP_SEND_TUNING;
        }
        return STEP_NONE;
    default:
        return STEP_NONE;
    }
}

void Handshake::AckSent(bool written)
{
    if (written)
        m_bAwaiting = true;
    else
        m_nMisses = 0;
}

bool Handshake::OnEmptyRead()
{
    ++m_nMisses;
    if (m_nMisses % kMissesPerQuery != 0)
        return false;
    m_bAwaiting = false;
    return true;
}

bool Measurement::Start(int preset)
{
    if (preset < 0 || preset >= kPresetCount)
        return false;
    m_nMode = preset;
    m_nMin = kPresets[preset].min;
    m_nMax = kPresets[preset].max;
    m_nCount = 0;
    return true;
}

bool Measurement::Offer(int diag, int& mean)
{
    if (m_nMode == 0)
        return false;
    if (m_nCount >= SAMPLES) {
        long long sum = 0;
        for (int s : m_nSample)
            sum += s;
        mean = static_cast<int>(sum / SAMPLES);
        m_nMode = 0;
        m_nCount = 0;
        return true;
    }
    if (diag >= m_nMin && diag <= m_nMax)
        m_nSample[m_nCount++] = diag;
    return false;
}

bool HoldStep(bool& holdDone, int& holdCount)
{
    if (holdDone) {
        holdCount = 0;
        return true;
    }
    ++holdCount;
    if (holdCount <= 1)
        return false;
    holdDone = true;
    return true;
}

} // namespace ludo
