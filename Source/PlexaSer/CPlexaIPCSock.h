// The UDP status socket shared with the companion whiteboard software: it
// announces the bound board and its style, forwards the worker's short event
// texts, and takes the companion's commands ("#ZQ@Start", "#ZQ@StartDual@960",
// "#ZQ@WorkRect@x,y,w,h", ...).
//
// Input arrives on the main thread through the framework's datagram socket
// (bound to 127.0.0.1:9999, events to the application with id 2000). Sends
// come from the worker, the hot-plug thread and the main thread; they go
// straight to the socket's descriptor with sendto(), which is safe from any
// thread, so the framework's socket object is only ever touched on the main
// thread and by its owner's create and delete.
#ifndef SLATEWICK_CPLEXAIPCSOCK_H
#define SLATEWICK_CPLEXAIPCSOCK_H

#include <atomic>
#include <memory>

class wxDatagramSocket;
class wxIPV4address;

// Local port of the status socket and the companion's port.
enum { STATUS_LOCAL_PORT = 9999, STATUS_PEER_PORT = 10000 };
// Longest command datagram read from the companion.
enum { STATUS_RECV_MAX = 50 };

class CPlexaIPCSock {
public:
    CPlexaIPCSock();
    virtual ~CPlexaIPCSock();
    CPlexaIPCSock(const CPlexaIPCSock&) = delete;
    CPlexaIPCSock& operator=(const CPlexaIPCSock&) = delete;

    // Creates the socket; true even when the port could not be bound (sends
    // then fail silently).
    virtual bool Open();
    // Handles one received datagram, a zero-terminated text.
    virtual void OnRecv(char* text);
    // Sends `len` bytes as one datagram to the companion.
    virtual void SendRaw(const void* data, int len);

    // Sends "#ZQ@<status>", with "@<style>" for Disconnect/Connect when the
    // board type is known.
    void SendStatus(int index);
    void SetBoardType(int type) { m_nBoardType.store(type); }
    int GetBoardType() const { return m_nBoardType.load(); }

    // The socket that raises the input events (null before Open).
    wxDatagramSocket* GetSocket() const { return m_pSocket.get(); }

    // Builds the status text into `buf` (at least 50 bytes); returns its length.
    static int FormatStatus(int index, int boardType, char* buf, int size);
    // Style name of a work type, null outside 0..28.
    static const char* StyleName(int workType);

private:
    struct SocketDestroyer {
        void operator()(wxDatagramSocket* s) const;
    };

    void RunCommand(int command);
    void OnWorkRect(const char* text);

    std::unique_ptr<wxDatagramSocket, SocketDestroyer> m_pSocket;
    std::unique_ptr<wxIPV4address> m_pAddr;
    std::atomic<int> m_nBoardType;
    int m_fd;
};

#endif
