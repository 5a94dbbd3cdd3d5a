/*
 * Collects UDP datagrams that arrive on a loopback port and stamps each with milliseconds since a
 * settable origin. Datagrams reach Received only when Poll runs. A failed socket or bind leaves
 * the sink inert, with Ok false.
 */
#include "UdpSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sidekeytest {

UdpSink::UdpSink(int port) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0)),
                             m_t0(std::chrono::steady_clock::now())
{
    if (m_fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

UdpSink::~UdpSink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void UdpSink::Poll()
{
    if (m_fd < 0)
        return;
    // A datagram longer than 256 bytes is cut to 256.
    char buf[256];
    for (;;) {
        ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
        // The socket is non-blocking, so recv fails as soon as the queue is empty, which ends the
        // loop.
        if (n < 0)
            return;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - m_t0)
                      .count();
        m_received.push_back(Datagram{std::string(buf, static_cast<size_t>(n)), static_cast<long>(ms)});
    }
}

} // namespace sidekeytest
