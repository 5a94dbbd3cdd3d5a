/*
 * Test-side peers for the companion links. UdpListener receives datagrams on a chosen address and
 * port, either collected over a time, awaited through the test event loop, drained or polled with
 * timestamps, and it can send one-off datagrams. DualListener is a loopback TCP server that takes
 * one connection at a time and splits its byte stream into 20-byte records of five little-endian
 * ints.
 */
#include "CompanionListeners.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

namespace testkit {

namespace {

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

UdpListener::UdpListener(int port, const char* address)
    : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0)), m_t0(std::chrono::steady_clock::now())
{
    if (m_fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton accepts only a dotted IPv4 address, so anything else fails the listener the same
    // way a bind error does.
    if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1 ||
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

UdpListener::~UdpListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<std::string> UdpListener::Collect(int ms)
{
    std::vector<std::string> out;
    if (m_fd < 0)
        return out;
    // Collect returns as soon as no datagram arrives in the time left. For example, with ms 500
    // and a datagram at 200, the next poll waits up to about 300.
    long long end = NowMs() + ms;
    for (long long left = ms; left > 0; left = end - NowMs()) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[2048];
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n > 0)
            out.emplace_back(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string UdpListener::Receive(int ms)
{
    std::string got;
    bool have = false;
    // The first datagram received within ms wins, even an empty one. Otherwise the result is
    // empty.
    testsupport::RunEventLoop(ms, [&]() {
        char buf[2048];
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n >= 0) {
            got.assign(buf, static_cast<size_t>(n));
            have = true;
        }
        return have;
    });
    return got;
}

void UdpListener::Drain()
{
    // The event loop runs for 50 ms first, so datagrams sent during that time are discarded too.
    testsupport::RunEventLoop(50);
    char buf[2048];
    while (m_fd >= 0 && ::recv(m_fd, buf, sizeof buf, 0) >= 0) {
    }
}

void UdpListener::Poll()
{
    if (m_fd < 0)
        return;
    char buf[2048];
    for (;;) {
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n < 0)
            return;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - m_t0)
                      .count();
        m_received.push_back(Datagram{std::string(buf, static_cast<size_t>(n)), static_cast<long>(ms)});
    }
}

bool UdpListener::Send(const std::string& data, const char* address, int port)
{
    // Each call uses a fresh socket rather than the listener's own, so the source port is whatever
    // the system picks.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &to.sin_addr);
    ssize_t n = ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to);
    ::close(fd);
    return n == static_cast<ssize_t>(data.size());
}

// Field 1 of each record is matched against user, and field 2 is collected in record order.
std::vector<int> StatesOf(const std::vector<DualRecord>& records, int user)
{
    std::vector<int> states;
    for (const DualRecord& r : records)
        if (r[1] == user)
            states.push_back(r[2]);
    return states;
}

DualListener::DualListener(int port, int backlog)
    : m_listen(::socket(AF_INET, SOCK_STREAM, 0)), m_conn(-1), m_port(0)
{
    if (m_listen < 0)
        return;
    // Lets a test bind the same port again while an earlier connection on it is still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, backlog) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    // With port 0 the system picks a port, and getsockname reads it back. m_port stays 0 when
    // setup failed.
    m_port = ntohs(a.sin_port);
}

DualListener::~DualListener()
{
    if (m_conn >= 0)
        ::close(m_conn);
    if (m_listen >= 0)
        ::close(m_listen);
}

bool DualListener::Accept()
{
    // The previous connection and its leftover bytes are dropped, so records never mix two
    // connections.
    if (m_conn >= 0)
        ::close(m_conn);
    m_pending.clear();
    m_conn = ::accept(m_listen, nullptr, nullptr);
    if (m_conn < 0)
        return false;
    // Reads then time out after 3 seconds, which bounds ReadToEnd when the peer stays open.
    timeval tv = {3, 0};
    ::setsockopt(m_conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return true;
}

void DualListener::SmallReceiveBuffer()
{
    int size = 65536;
    ::setsockopt(m_conn, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

std::vector<unsigned char> DualListener::ReadAll(int quietMs)
{
    std::vector<unsigned char> bytes;
    pollfd p{m_conn, POLLIN, 0};
    unsigned char buf[65536];
    // Stops after quietMs without data, or when the peer closes or a read fails.
    while (::poll(&p, 1, quietMs) > 0) {
        ssize_t n = ::read(m_conn, buf, sizeof buf);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

std::vector<unsigned char> DualListener::ReadToEnd()
{
    std::vector<unsigned char> bytes;
    unsigned char buf[4096];
    ssize_t n;
    while ((n = ::recv(m_conn, buf, sizeof buf, 0)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    return bytes;
}

std::vector<DualRecord> DualListener::Collect(int ms)
{
    long long end = NowMs() + ms;
    for (long long left = ms; left > 0; left = end - NowMs()) {
        // Without a connection it waits on the listening socket and accepts, so Collect may start
        // before the peer connects.
        int fd = m_conn >= 0 ? m_conn : m_listen;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        if (m_conn < 0) {
            m_conn = ::accept(m_listen, nullptr, nullptr);
            continue;
        }
        unsigned char buf[200];
        ssize_t n = ::recv(m_conn, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        m_pending.insert(m_pending.end(), buf, buf + n);
    }
    std::vector<DualRecord> out = Records(m_pending);
    // Only whole records are removed. For example, 47 pending bytes give 2 records and leave 7
    // bytes for the next call.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(20 * out.size()));
    return out;
}

std::vector<DualRecord> DualListener::Records(const std::vector<unsigned char>& bytes)
{
    std::vector<DualRecord> out;
    for (size_t i = 0; i + 20 <= bytes.size(); i += 20) {
        DualRecord rec{};
        for (int k = 0; k < 5; ++k) {
            const unsigned char* q = &bytes[i + 4 * k];
            rec[k] = static_cast<int>(uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) |
                                      (uint32_t(q[3]) << 24));
        }
        out.push_back(rec);
    }
    return out;
}

} // namespace testkit
