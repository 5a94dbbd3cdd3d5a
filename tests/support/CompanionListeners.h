// Real sockets standing where the companion software listens: its UDP port
// (the driver's status and key codes arrive there, commands are sent from
// it) and its dual-user TCP port (records of five little-endian 32-bit
// integers).
#ifndef SLATEWICK_TESTKIT_COMPANIONLISTENERS_H
#define SLATEWICK_TESTKIT_COMPANIONLISTENERS_H

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace testkit {

struct Datagram {
    std::string text;
    long ms;  // milliseconds after the listener's time origin
};

// A UDP socket bound to address:port; the companion's end is
// 127.0.0.1:10000.
class UdpListener {
public:
    explicit UdpListener(int port = 10000, const char* address = "127.0.0.1");
    ~UdpListener();
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    bool Ok() const { return m_fd >= 0; }

    // Every datagram that arrives within `ms` milliseconds (no event loop).
    std::vector<std::string> Collect(int ms);
    // The next datagram within `ms`, running the application's event loop
    // meanwhile; "" when nothing came.
    std::string Receive(int ms = 2000);
    // Everything already queued is thrown away (after a short settle).
    void Drain();

    // Reads every datagram waiting now into Received(), stamped with the
    // time since the origin (the listener's creation unless set).
    void Poll();
    void SetOrigin(std::chrono::steady_clock::time_point t0) { m_t0 = t0; }
    const std::vector<Datagram>& Received() const { return m_received; }
    void Clear() { m_received.clear(); }

    // Sends from an unbound socket, as the companion does.
    static bool Send(const std::string& data, const char* address = "127.0.0.1", int port = 9999);

private:
    int m_fd;
    std::chrono::steady_clock::time_point m_t0;
    std::vector<Datagram> m_received;
};

using DualRecord = std::array<int, 5>;

// The states (field 2) of the records of user slot `user` (field 1), in order.
std::vector<int> StatesOf(const std::vector<DualRecord>& records, int user);

// A TCP listener on 127.0.0.1 standing for the companion's dual-user port.
class DualListener {
public:
    // port 0: an ephemeral port (see Port()).
    explicit DualListener(int port = 0, int backlog = 8);
    ~DualListener();
    DualListener(const DualListener&) = delete;
    DualListener& operator=(const DualListener&) = delete;

    bool Ok() const { return m_listen >= 0; }
    int Port() const { return m_port; }
    // Waits for the driver's connection (replacing an earlier one); reads on
    // it give up after 3 s of silence.
    bool Accept();
    // A small receive buffer, so a companion that stops reading fills up.
    void SmallReceiveBuffer();
    // The bytes that arrive until the driver has been quiet for `quietMs`.
    std::vector<unsigned char> ReadAll(int quietMs = 300);
    // The bytes that arrive until the driver closes the stream (or 3 s of
    // silence).
    std::vector<unsigned char> ReadToEnd();
    // Records that arrive within `ms` (accepting the connection first if
    // needed); a partial record waits for the rest.
    std::vector<DualRecord> Collect(int ms);

    // The whole records in `bytes`.
    static std::vector<DualRecord> Records(const std::vector<unsigned char>& bytes);

private:
    int m_listen;
    int m_conn;
    int m_port;
    std::vector<unsigned char> m_pending;
};

} // namespace testkit

#endif
