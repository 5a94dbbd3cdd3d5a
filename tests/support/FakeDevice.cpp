/*
 * A CDeviceBase backed by a FakeDeviceState: reads pop ScriptedRead entries from its deque, writes
 * go onto its write list, and the events string records what happened in order. Each access to
 * that state takes its mutex, because the worker thread reads and writes while the test thread
 * pushes and inspects. Writes can feed the script: Written runs the configured answers and appends
 * their reports, which later reads hand back. Next is the single place where reads take from the
 * script and notice an unplugged board.
 */
#include "FakeDevice.h"

#include "BoardTraits.h"
#include "CPlexaApp.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace testkit {

namespace {

const unsigned char kStartCommand[8] = {0xCE, 0, 0, 0, 0, 0, 0, 0};

} // namespace

ScriptedRead GoodPacket(unsigned char kind, unsigned char b2)
{
    // Byte 7 starts at 0 and ends as the XOR of bytes 0 to 6: kind 0x01 with b2 = 0 gives 0xEE ^
    // 0x01 = 0xEF.
    std::vector<unsigned char> p = {0xEE, kind, b2, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        p[7] ^= p[i];
    return ScriptedRead{8, p};
}

ScriptedRead FailedRead()
{
    // A result of 0 is the idle time-out, not an error.
    return ScriptedRead{0, {}};
}

void FakeDeviceState::Push(const ScriptedRead& read, int times)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < times; ++i)
        script.push_back(read);
    // Cleared so that ScriptDone waits for a read that comes after these new entries.
    scriptDone = false;
}

std::string FakeDeviceState::Events()
{
    std::lock_guard<std::mutex> lock(mutex);
    return events;
}

bool FakeDeviceState::ScriptDone()
{
    std::lock_guard<std::mutex> lock(mutex);
    return scriptDone;
}

bool FakeDeviceState::ScriptTaken()
{
    std::lock_guard<std::mutex> lock(mutex);
    return script.empty();
}

std::vector<std::vector<unsigned char>> FakeDeviceState::Writes()
{
    std::lock_guard<std::mutex> lock(mutex);
    return writes;
}

void FakeDeviceState::SetAcceptWrites(bool accept)
{
    std::lock_guard<std::mutex> lock(mutex);
    acceptWrites = accept;
}

int FakeDeviceState::CountWrites(const std::vector<unsigned char>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count(writes.begin(), writes.end(), bytes));
}

DeviceInfo FakeDevice::Info(const char* path, int workType, int vendor, int product)
{
    return DeviceInfo{product, vendor, DEVICE_KIND_HID, 0, const_cast<char*>(path), workType, 0};
}

FakeDevice::FakeDevice(std::shared_ptr<FakeDeviceState> state, const char* path, int workType,
                       bool hasHand)
    : CDeviceBase(Info(path, workType, 0x1477, 0x1224)), m_state(std::move(state))
{
    m_bHasHand = hasHand;
}

FakeDevice::FakeDevice(const vusb::BoardType& board, std::shared_ptr<FakeDeviceState> state,
                       const char* path)
    : CDeviceBase(Info(path, board.workType, board.vendorId, board.productId)),
      m_state(std::move(state)),
      m_board(board)
{
    // Open and Init run here, so opens is already 1 when the test gets the device.
    Open();
    Init();
}

FakeDevice::~FakeDevice()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The state outlives the device, so the test can check destroyed after the worker deletes it.
    ++m_state->destroyed;
}

bool FakeDevice::Open()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->opens;
    return true;
}

bool FakeDevice::Init()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_bReady = true;
    return true;
}

void FakeDevice::Close()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_bReady = false;
    ++m_state->closes;
}

bool FakeDevice::Next(ScriptedRead& read)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // An unplugged board wins over a pending script: the read yields -1.
    if (m_state->unplugged) {
        read = ScriptedRead{-1, {}};
        return true;
    }
    if (m_state->script.empty()) {
        // The lock is released before the idle sleep so the test thread can Push meanwhile.
        // Returning false makes Read and ReadRaw give 0.
        m_state->scriptDone = true;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return false;
    }
    // The flag is checked only when an entry is taken, so 'G' lands just before the read that
    // follows its clearing.
    bool soft = g_bSoftConnected;
    if (m_state->lastSoftConnected && !soft)
        m_state->events += 'G';
    m_state->lastSoftConnected = soft;
    read = m_state->script.front();
    m_state->script.pop_front();
    return true;
}

int FakeDevice::Read(void* buf, int len)
{
    ScriptedRead read;
    if (!Next(read))
        return 0;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Checked again because Unplug may run between Next releasing the lock and this point.
    if (m_state->unplugged)
        return -1;
    // A 64-byte framed report with framing 2 returns 62, and is copied only when 62 bytes were
    // asked for. Results of 0 or less pass through unchanged.
    const int result = read.result > 0 ? read.result - read.framing : read.result;
    if (result == len && static_cast<int>(read.bytes.size()) >= len + read.framing) {
        std::memcpy(buf, read.bytes.data() + read.framing, len);
        m_state->events += 'g';
    } else {
        m_state->events += 'f';
    }
    return result;
}

int FakeDevice::ReadRaw(void* buf, int len)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Unlike Read, ReadRaw fails with -1 before Init and after Close.
        if (!m_bReady)
            return -1;
    }
    ScriptedRead read;
    if (!Next(read))
        return 0;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->unplugged)
        return -1;
    if (read.result <= 0) {
        m_state->events += 'f';
        return read.result;
    }
    // Copies the smallest of the three lengths: a 64-byte report read into 32 bytes gives 32, and
    // the rest of that entry is dropped.
    int n = std::min({len, read.result, static_cast<int>(read.bytes.size())});
    std::memcpy(buf, read.bytes.data(), n);
    m_state->events += 'g';
    return n;
}

bool FakeDevice::Written(const void* buf, int len, const vusb::Bytes& onWire)
{
    if (m_state->unplugged)
        return false;
    const unsigned char* b = static_cast<const unsigned char*>(buf);
    m_state->writes.emplace_back(b, b + len);
    // A refused write is still recorded, but nothing is queued in reply.
    if (!m_state->acceptWrites)
        return true;
    std::vector<vusb::Bytes> reports;
    if (m_state->boardAnswer)
        reports = m_state->boardAnswer(onWire);
    if (m_state->answer)
        for (const vusb::Bytes& packet : m_state->answer(vusb::Bytes(b, b + len)))
            reports.push_back(AsReport(packet));
    for (const vusb::Bytes& r : reports)
        m_state->script.push_back(ScriptedRead{static_cast<int>(r.size()), r, m_board.framed ? 2 : 0});
    if (!reports.empty())
        m_state->scriptDone = false;
    return true;
}

int FakeDevice::Write(const void* buf, int len)
{
    // The framed write puts the board's two header bytes in front; hidapi
    // takes off a report id of 0.
    const BoardTraits* traits = FindBoardTraits(m_board.workType);
    // Little-endian header bytes: header 0x0201 puts 01 02 before the data. For 0x0500 the low
    // byte 0 is taken off as a report id, leaving 05.
    const int header = traits ? traits->nReportHeader : 0;
    vusb::Bytes onWire{static_cast<uint8_t>(header & 0xFF), static_cast<uint8_t>((header >> 8) & 0xFF)};
    if (onWire[0] == 0)
        onWire.erase(onWire.begin());
    const unsigned char* b = static_cast<const unsigned char*>(buf);
    onWire.insert(onWire.end(), b, b + len);

    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!Written(buf, len, onWire))
        return -1;
    // 'S' is logged only for the exact start command written while scripted reads are still
    // pending.
    if (len == 8 && std::memcmp(buf, kStartCommand, 8) == 0 && !m_state->scriptDone)
        m_state->events += 'S';
    // Refused writes return -1 even though Written recorded them.
    return m_state->acceptWrites ? len : -1;
}

int FakeDevice::WriteRaw(const void* buf, int len)
{
    const unsigned char* b = static_cast<const unsigned char*>(buf);
    vusb::Bytes onWire(b, b + len);
    // An empty write stays empty; only a leading report id of 0 is removed.
    if (!onWire.empty() && onWire[0] == 0)
        onWire.erase(onWire.begin());
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!Written(buf, len, onWire))
        return -1;
    // Unlike Write, WriteRaw also fails when the device is not ready.
    return m_state->acceptWrites && m_bReady ? len : -1;
}

void FakeDevice::SetAnswer(FakeDeviceState::Answer answer)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->answer = std::move(answer);
}

void FakeDevice::AnswerAsBoard()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Takes a copy of the board's answer function as it is now.
    m_state->boardAnswer = m_board.answer;
}

void FakeDevice::Unplug()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->unplugged = true;
}

vusb::Bytes FakeDevice::AsReport(const vusb::Bytes& packet) const
{
    if (!m_board.framed)
        return packet;
    // Report id, then the packet length as one byte: a 7-byte packet becomes id, 7 and the 7
    // bytes.
    vusb::Bytes report{m_board.reportId, static_cast<uint8_t>(packet.size())};
    report.insert(report.end(), packet.begin(), packet.end());
    return report;
}

void FakeDevice::QueuePacket(const vusb::Bytes& packet)
{
    QueueReport(AsReport(packet));
}

void FakeDevice::QueueReport(const vusb::Bytes& report)
{
    // A framed board's packet follows the two framing bytes the framed read
    // takes off; ReadRaw sees the whole report.
    m_state->Push(ScriptedRead{static_cast<int>(report.size()), report, m_board.framed ? 2 : 0});
}

void FakeDevice::Frame(const std::vector<vusb::Contact>& contacts)
{
    for (const vusb::Bytes& r : m_board.encodeFrame(contacts))
        QueueReport(r);
}

void FakeDevice::Key(int x, int y, bool down)
{
    for (const vusb::Bytes& r : m_board.encodeKey(x, y, down))
        QueueReport(r);
}

} // namespace testkit
