// The in-process board every test area binds workers to: a CDeviceBase whose
// reads come from a script and whose writes are recorded.
//
// Two ways to fill the script:
// - the packets of the test board class (GoodPacket, FailedRead), read by
//   the generic loop through Read;
// - the reports of a virtual board type (vusb::Board("zorvik")), built by
//   that board's own encoder: Frame, Key and QueueReport queue its reports
//   as the board sends them. ReadRaw hands them out whole; Read hands out
//   the packet after the two framing bytes of a `framed` board, as
//   CDeviceHid::Read does.
// After the script, reads are idle time-outs of 2 ms (0 bytes).
//
// A board that talks back: SetAnswer gives the packets it sends in reply to
// each write (bytes as written; a framed board sends each behind its framing
// bytes), AnswerAsBoard makes the replies the virtual board type's own
// answers (the write reaches it as on the wire: the framed write's two
// header bytes from the board-traits table in front, a report id of 0 taken
// off as hidapi does). Unplug makes every later read and write fail.
//
// What the device saw lives in a FakeDeviceState shared with the test, so it
// outlives the device (the bound worker owns and deletes it).
#ifndef SLATEWICK_TESTKIT_FAKEDEVICE_H
#define SLATEWICK_TESTKIT_FAKEDEVICE_H

#include "BoardType.h"
#include "CDeviceBase.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testkit {

// One scripted read: `result` is what ReadRaw returns, copying up to the
// length asked for. Read skips the first `framing` bytes: it returns
// `result - framing` and copies the rest only when that equals the length
// asked for.
struct ScriptedRead {
    int result;
    std::vector<unsigned char> bytes;
    int framing = 0;
};

// The 8-byte packet EE <kind> <b2> 00 00 00 00 <xor>, which passes the base
// CheckPacket; the test board class takes byte 1 as the packet kind.
ScriptedRead GoodPacket(unsigned char kind, unsigned char b2 = 0);
// A failed read (time-out: 0 bytes).
ScriptedRead FailedRead();

// What a fake device saw. Events, in order: 'S' the 8-byte start command
// CE 00 .. 00 written while a script was pending, 'f' a failed read, 'g' a
// full read, 'G' the companion flag g_bSoftConnected found cleared since the
// last read.
struct FakeDeviceState {
    // What the board sends in reply to a write (see FakeDevice::SetAnswer).
    using Answer = std::function<std::vector<vusb::Bytes>(const vusb::Bytes& written)>;

    std::mutex mutex;
    std::deque<ScriptedRead> script;
    std::string events;
    std::vector<std::vector<unsigned char>> writes;  // Write and WriteRaw, in order
    bool scriptDone = false;  // a read found the script empty since the last Push
    bool acceptWrites = true;
    bool unplugged = false;  // every read and write fails (-1)
    Answer answer;       // packets, given the bytes as written
    Answer boardAnswer;  // whole reports, given the write as on the wire
    int opens = 0;
    int closes = 0;
    int destroyed = 0;
    bool lastSoftConnected = false;

    void Push(const ScriptedRead& read, int times = 1);
    std::string Events();
    // Every scripted read has been taken and a read came after the last one,
    // so the worker has handled it.
    bool ScriptDone();
    // Every scripted read has been taken (the worker may still be handling
    // the last one).
    bool ScriptTaken();
    std::vector<std::vector<unsigned char>> Writes();
    void SetAcceptWrites(bool accept);
    // How many writes were exactly `bytes`.
    int CountWrites(const std::vector<unsigned char>& bytes);
};

class FakeDevice : public CDeviceBase {
public:
    // A device of the Zorvik's ids with this work type, closed until the
    // worker opens it.
    FakeDevice(std::shared_ptr<FakeDeviceState> state, const char* path, int workType = 22,
               bool hasHand = false);
    // The virtual board `board` (its ids and work type), handed over opened
    // and initialised as the hot-plug thread does.
    explicit FakeDevice(const vusb::BoardType& board,
                        std::shared_ptr<FakeDeviceState> state = std::make_shared<FakeDeviceState>(),
                        const char* path = "/sys/devices/fake/board:1.0");
    ~FakeDevice() override;

    bool Open() override;
    bool Init() override;
    void Close() override;
    int Read(void* buf, int len) override;
    int Write(const void* buf, int len) override;
    int ReadRaw(void* buf, int len) override;
    int WriteRaw(const void* buf, int len) override;

    // Reports of the board type given at construction, queued in order.
    void Frame(const std::vector<vusb::Contact>& contacts);
    void Key(int x, int y, bool down);
    // One report as the board sends it (report id first).
    void QueueReport(const vusb::Bytes& report);
    // One packet of a framed board behind its framing bytes (report id, then
    // the packet's length), as the board sends it; other boards: the report.
    void QueuePacket(const vusb::Bytes& packet);

    // Reports queued in reply to each write (see above).
    void SetAnswer(FakeDeviceState::Answer answer);
    void AnswerAsBoard();
    // From now on every read and write fails, as on a board that is gone.
    void Unplug();
    // The read time-out the board class is told (CDeviceBase::m_nTimeout).
    void SetReadTimeout(int ms) { m_nTimeout = ms; }
    int CountWrites(const vusb::Bytes& bytes) { return m_state->CountWrites(bytes); }

    FakeDeviceState& State() { return *m_state; }
    const vusb::BoardType& Board() const { return m_board; }
    std::vector<std::vector<unsigned char>> Writes() { return m_state->Writes(); }
    void SetAcceptWrites(bool accept) { m_state->SetAcceptWrites(accept); }
    bool Drained() { return m_state->ScriptDone(); }
    bool Taken() { return m_state->ScriptTaken(); }

private:
    static DeviceInfo Info(const char* path, int workType, int vendor, int product);
    // Takes the next scripted read, or null after an idle wait.
    bool Next(ScriptedRead& read);
    // A packet behind the board's framing bytes (framed boards).
    vusb::Bytes AsReport(const vusb::Bytes& packet) const;
    // Records a write and queues the answer to it; false when unplugged.
    // Called with the state locked.
    bool Written(const void* buf, int len, const vusb::Bytes& onWire);

    std::shared_ptr<FakeDeviceState> m_state;
    vusb::BoardType m_board;
};

} // namespace testkit

#endif
