// Stands in for the companion software: a UDP socket bound to
// 127.0.0.1:10000 that collects the datagrams the driver sends there.
#ifndef SLATEWICK_TESTS_UDPSINK_H
#define SLATEWICK_TESTS_UDPSINK_H

#include <chrono>
#include <string>
#include <vector>

namespace sidekeytest {

struct Datagram {
    std::string text;
    // Milliseconds after the sink's time origin.
    long ms;
};

class UdpSink {
public:
    explicit UdpSink(int port = 10000);
    ~UdpSink();
    UdpSink(const UdpSink&) = delete;
    UdpSink& operator=(const UdpSink&) = delete;

    bool Ok() const { return m_fd >= 0; }
    void SetOrigin(std::chrono::steady_clock::time_point t0) { m_t0 = t0; }
    // Reads every datagram waiting on the socket.
    void Poll();
    const std::vector<Datagram>& Received() const { return m_received; }
    void Clear() { m_received.clear(); }

private:
    int m_fd;
    std::chrono::steady_clock::time_point m_t0;
    std::vector<Datagram> m_received;
};

} // namespace sidekeytest

#endif
