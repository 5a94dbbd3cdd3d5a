// The dual-user stream to the companion software: a TCP client connection to
// 127.0.0.1 on the port the companion names, carrying 20-byte records of five
// little-endian 32-bit integers. Nothing is read back.
//
// The worker writes records while the main thread may close the stream, so
// the application serialises the two with its dual-socket mutex; this class
// keeps every call short: the connect wait is bounded and a record that does
// not fit the send buffer is dropped instead of blocking (a record taken in
// part is completed before the next one, so the stream never loses framing).
#ifndef SLATEWICK_CPLEXADUALSOCK_H
#define SLATEWICK_CPLEXADUALSOCK_H

#include <cstdint>

enum { DUAL_RECORD_SIZE = 20 };

class CPlexaDualSock {
public:
    // Longest wait for the companion to accept the connection.
    static const int kConnectTimeoutMs = 1000;

    CPlexaDualSock();
    ~CPlexaDualSock();
    CPlexaDualSock(const CPlexaDualSock&) = delete;
    CPlexaDualSock& operator=(const CPlexaDualSock&) = delete;

    // Connects to 127.0.0.1:port; false (and no socket) when refused or not
    // answered in time.
    bool Open(int port);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Record -1, -1, kind, x, y: the pointer of the driver's own user.
    void SendMouse(int kind, int x, int y);
    // Record -1, slot, kind, x, y: a contact of another user.
    void SendPoint(int slot, int kind, int x, int y);

    // Lays the five values out as the 20 bytes on the wire.
    static void Encode(const int32_t values[5], unsigned char out[DUAL_RECORD_SIZE]);

private:
    void SendRecord(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    bool WaitConnected();
    bool FlushPending();

    int m_fd; // the connected socket, -1 when none
    // The unsent tail of a record the send buffer took only in part; it goes
    // out before any new record so the stream stays framed.
    unsigned char m_pending[DUAL_RECORD_SIZE];
    int m_nPending;
};

#endif
