// What the Zorvik tests drive the board class with: an in-process board that
// plays queued reports, a pointer injector that records its primitives, and
// real sockets standing where the companion software listens.
#ifndef SLATEWICK_ZORVIKTESTKIT_H
#define SLATEWICK_ZORVIKTESTKIT_H

#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace zorviktest {

using Report = std::array<unsigned char, 64>;

struct Contact {
    int status;
    int x;
    int y;
    int width;
    int height;
};

// A report with up to four contacts (report id 1, identifiers 1..4).
Report MakeReport(std::initializer_list<Contact> contacts);

// A board behind an in-process device: ReadRaw hands out queued reports (a
// short wait and 0 bytes, like a read time-out, when none is queued),
// WriteRaw records what the driver sends and accepts it unless told not to.
class FakeBoard : public CDeviceBase {
public:
    FakeBoard();
    bool Open() override { return true; }
    bool Init() override { m_bReady = true; return true; }
    void Close() override { m_bReady = false; }
    int Read(void*, int) override { return -1; }
    int Write(const void*, int) override { return -1; }
    int ReadRaw(void* buf, int len) override;
    int WriteRaw(const void* buf, int len) override;

    void Queue(const Report& r);
    void SetAcceptWrites(bool accept);
    std::vector<std::vector<unsigned char>> Writes() const;
    bool Drained() const;

private:
    mutable std::mutex m_mutex;
    std::deque<Report> m_queue;
    std::vector<std::vector<unsigned char>> m_writes;
    bool m_bAccept = true;
    int m_nInFlight = 0;
};

// A pointer injector whose primitives append "move x,y", "down1", "up1",
// "down3", "up3" to a log instead of reaching X; the gesture logic above them
// is the real one.
class RecordingMouse : public CMouseCtrlBase {
public:
    RecordingMouse();
    int LeftDown() override { return Add("down1"); }
    int RightDown() override { return Add("down3"); }
    int LeftUp() override { return Add("up1"); }
    int RightUp() override { return Add("up3"); }
    int LeftPress() override { return Add("press1"); }
    int MoveTo(int x, int y) override;

    std::vector<std::string> Take();

private:
    int Add(const std::string& e);
    std::mutex m_mutex;
    std::vector<std::string> m_log;
};

// The companion's UDP port on the local host: receives what the driver sends.
class CompanionUdp {
public:
    CompanionUdp();
    ~CompanionUdp();
    bool Ok() const { return m_fd >= 0; }
    // All datagrams that arrive within `ms` milliseconds.
    std::vector<std::string> Collect(int ms);

private:
    int m_fd;
};

// A TCP listener standing for the companion's dual-user port; collects the
// 20-byte records (five little-endian ints) of the driver's connection.
class CompanionDual {
public:
    CompanionDual();
    ~CompanionDual();
    int Port() const { return m_port; }
    // Records that arrive within `ms` milliseconds (accepting the driver's
    // connection first if needed).
    std::vector<std::array<int, 5>> Collect(int ms);

private:
    int m_listen;
    int m_conn;
    int m_port;
    std::vector<unsigned char> m_pending;
};

} // namespace zorviktest

#endif
