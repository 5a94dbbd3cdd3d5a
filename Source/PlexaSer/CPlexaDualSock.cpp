/*
 * Sends records of five 32-bit integers over a non-blocking TCP connection to a port on 127.0.0.1.
 * Open replaces any earlier connection. SendRecord first flushes the unsent tail of an earlier
 * short send, then sends the new record. When the peer is not reading, records are dropped rather
 * than queued, so the sender never blocks.
 */
#include "CPlexaDualSock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// m_nPending counts the bytes of a partly sent record still waiting in m_pending.
CPlexaDualSock::CPlexaDualSock() : m_fd(-1), m_pending(), m_nPending(0) {}

CPlexaDualSock::~CPlexaDualSock()
{
    Close();
}

bool CPlexaDualSock::Open(int port)
{
    Close();
    if (port <= 0 || port > 65535)
        return false;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // A non-blocking connect normally returns EINPROGRESS; WaitConnected then waits up to
    // kConnectTimeoutMs for the socket to become writable.
    if (rc != 0 && (errno != EINPROGRESS || !WaitConnected())) {
        Close();
        return false;
    }
    return true;
}

bool CPlexaDualSock::WaitConnected()
{
    pollfd p{m_fd, POLLOUT, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, kConnectTimeoutMs);
    } while (rc < 0 && errno == EINTR);
    // rc 0 is a timeout. Poll reports a refused connect as writable too, so SO_ERROR tells failure
    // from success.
    if (rc <= 0)
        return false;
    int err = 0;
    socklen_t len = sizeof err;
    return ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

void CPlexaDualSock::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Dropping the pending tail here means a reopened connection starts on a record boundary.
    m_nPending = 0;
}

void CPlexaDualSock::Encode(const int32_t values[5], unsigned char out[DUAL_RECORD_SIZE])
{
    for (int i = 0; i < 5; ++i) {
        // Each value is written least significant byte first, e.g. 258 becomes 02 01 00 00 and -1
        // becomes FF FF FF FF.
        uint32_t v = static_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
    }
}

void CPlexaDualSock::SendRecord(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (m_fd < 0)
        return;
    const int32_t values[5] = {a, b, c, d, e};
    unsigned char record[DUAL_RECORD_SIZE];
    Encode(values, record);
    if (!FlushPending())
        return; // the companion is not reading: drop the record
    ssize_t sent = ::send(m_fd, record, sizeof record, MSG_DONTWAIT | MSG_NOSIGNAL);
    // A failed send leaves nothing pending. A short send, e.g. 12 bytes sent, keeps the other
    // sizeof record minus 12 bytes for the next flush.
    if (sent > 0 && sent < static_cast<ssize_t>(sizeof record)) {
        m_nPending = static_cast<int>(sizeof record - sent);
        std::memcpy(m_pending, record + sent, static_cast<size_t>(m_nPending));
    }
}

bool CPlexaDualSock::FlushPending()
{
    // Never block the worker, never raise SIGPIPE.
    while (m_nPending > 0) {
        ssize_t sent = ::send(m_fd, m_pending, static_cast<size_t>(m_nPending),
                              MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        m_nPending -= static_cast<int>(sent);
        std::memmove(m_pending, m_pending + sent, static_cast<size_t>(m_nPending));
    }
    return true;
}

void CPlexaDualSock::SendMouse(int kind, int x, int y)
{
    // Mouse and point records differ only in the second field: -1 for a mouse record, the slot for
    // a point.
    SendRecord(-1, -1, kind, x, y);
}

void CPlexaDualSock::SendPoint(int slot, int kind, int x, int y)
{
    SendRecord(-1, slot, kind, x, y);
}
