/*
 * Supplies the in-process pieces the Zorvik tests drive the board class with. MakeReport builds
 * 64-byte reports that a test queues on a FakeBoard; the driver's read loop pulls them through
 * ReadRaw, and its writes go to a log the test reads back with Writes. RecordingMouse turns
 * pointer primitives into strings under a mutex, so the loop thread can append while the test
 * thread takes them. CompanionUdp and CompanionDual are loopback sockets that collect, until a
 * deadline, what the driver sends to the companion ports.
 */
#include "ZorvikTestKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace zorviktest {

namespace {

DeviceInfo ZorvikInfo()
{
    // The buffer is static so the pointer stored in DeviceInfo stays valid after ZorvikInfo
    // returns.
    static char path[] = "/sys/devices/fake/zorvik:1.0";
    return DeviceInfo{0x1224, 0x1477, 1, 0, path, 22, 0};
}

void Put16(unsigned char* p, int v)
{
    // Little-endian, low byte first: 8000 (0x1F40) is written as 0x40 then 0x1F, and bits above 16
    // are dropped.
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

long long NowMs()
{
    using namespace std::chrono;
    // The steady clock keeps the Collect deadlines from moving when the wall clock is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

Report MakeReport(std::initializer_list<Contact> contacts)
{
    Report r{};
    r[0] = 0x01;
    int i = 0;
    for (const Contact& c : contacts) {
        // Record i holds status, identifier i+1, then x, y, width and height as 16-bit values, so
        // the third contact starts at byte 21.
        unsigned char* p = &r[1 + 10 * i];
        p[0] = static_cast<unsigned char>(c.status);
        p[1] = static_cast<unsigned char>(i + 1);
        Put16(p + 2, c.x);
        Put16(p + 4, c.y);
        Put16(p + 6, c.width);
        Put16(p + 8, c.height);
        ++i;
    }
    return r;
}

FakeBoard::FakeBoard() : CDeviceBase(ZorvikInfo())
{
    // Handed over opened and initialised, as the hot-plug thread does.
    Open();
    // Init marks the board ready; until then ReadRaw and WriteRaw return -1.
    Init();
}

int FakeBoard::ReadRaw(void* buf, int len)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bReady)
            return -1;
        if (!m_queue.empty()) {
            // At most the 64 bytes of one report are copied; a shorter buffer gets a truncated
            // report and the rest of it is lost.
            int n = len < 64 ? len : 64;
            std::memcpy(buf, m_queue.front().data(), n);
            m_queue.pop_front();
            // Counts reports handed out since the last empty read, so Drained stays false until
            // the driver reads again after the last one.
            ++m_nInFlight;
            return n;
        }
        // A read that finds the queue empty shows the previous report was processed, so the count
        // is cleared.
        m_nInFlight = 0;
    }
    // The short sleep and 0 return act like a read time-out and keep the driver's loop from
    // spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
}

int FakeBoard::WriteRaw(const void* buf, int len)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const unsigned char* b = static_cast<const unsigned char*>(buf);
    // Every write is logged, even one that is then refused, so tests see what the driver tried to
    // send.
    m_writes.emplace_back(b, b + len);
    return m_bAccept && m_bReady ? len : -1;
}

void FakeBoard::Queue(const Report& r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(r);
}

void FakeBoard::SetAcceptWrites(bool accept)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAccept = accept;
}

std::vector<std::vector<unsigned char>> FakeBoard::Writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

bool FakeBoard::Drained() const
{
    // Empty queue and a read after the last report: that report was handled.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() && m_nInFlight == 0;
}

RecordingMouse::RecordingMouse() : CMouseCtrlBase("PlexaWorkZorvik") {}

int RecordingMouse::MoveTo(int x, int y)
{
    return Add("move " + std::to_string(x) + "," + std::to_string(y));
}

int RecordingMouse::Add(const std::string& e)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(e);
    return 0;
}

std::vector<std::string> RecordingMouse::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    // Swapping empties the log, so each Take returns only the events since the previous one.
    out.swap(m_log);
    return out;
}

CompanionUdp::CompanionUdp() : m_fd(socket(AF_INET, SOCK_DGRAM, 0))
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(10000);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // If binding loopback port 10000 fails, the socket is closed and m_fd set to -1, so Ok reports
    // false.
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

CompanionUdp::~CompanionUdp()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::vector<std::string> CompanionUdp::Collect(int ms)
{
    std::vector<std::string> out;
    long long end = NowMs() + ms;
    // Each poll waits only for the time left: with ms 500 and a datagram after 200 ms, the next
    // poll waits about 300 ms.
    for (long long left = ms; left > 0; left = end - NowMs()) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[128];
        // One datagram per recv; bytes beyond 128 are discarded by the socket.
        ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n > 0)
            out.emplace_back(buf, static_cast<size_t>(n));
    }
    return out;
}

CompanionDual::CompanionDual() : m_listen(socket(AF_INET, SOCK_STREAM, 0)), m_conn(-1), m_port(0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding port 0 lets the system pick a free port, which getsockname reads back; m_port stays
    // 0 if any step fails.
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_listen, 8) == 0 &&
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
}

CompanionDual::~CompanionDual()
{
    if (m_conn >= 0)
        close(m_conn);
    if (m_listen >= 0)
        close(m_listen);
}

std::vector<std::array<int, 5>> CompanionDual::Collect(int ms)
{
    std::vector<std::array<int, 5>> out;
    long long end = NowMs() + ms;
    for (long long left = ms; left > 0; left = end - NowMs()) {
        int fd = m_conn >= 0 ? m_conn : m_listen;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        if (m_conn < 0) {
            // A failed accept leaves m_conn at -1, so the next pass polls the listener again.
            m_conn = accept(m_listen, nullptr, nullptr);
            continue;
        }
        unsigned char buf[200];
        ssize_t n = recv(m_conn, buf, sizeof buf, 0);
        // The peer closing (0) or an error stops reading; bytes already gathered are still
        // decoded.
        if (n <= 0)
            break;
        m_pending.insert(m_pending.end(), buf, buf + n);
    }
    size_t i = 0;
    // Only whole 20-byte records are decoded: with 45 bytes pending, two records come out and 5
    // bytes wait for the next Collect.
    for (; i + 20 <= m_pending.size(); i += 20) {
        std::array<int, 5> rec{};
        for (int k = 0; k < 5; ++k) {
            const unsigned char* q = &m_pending[i + 4 * k];
            rec[k] = static_cast<int>(static_cast<unsigned>(q[0]) | (static_cast<unsigned>(q[1]) << 8) |
                                      (static_cast<unsigned>(q[2]) << 16) |
                                      (static_cast<unsigned>(q[3]) << 24));
        }
        out.push_back(rec);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(i));
    return out;
}

} // namespace zorviktest
