// The driver's IPC server for the companion software, on the framework's TCP
// IPC protocol. A client connects with a topic naming the function it wants;
// at most one connection exists and a new one always ends the old.
//
// The server listens on 127.0.0.1 only: the companion runs on this host, and
// no other machine may start calibration runs or release the board.
#ifndef SLATEWICK_CPLEXADRIVERIPC_H
#define SLATEWICK_CPLEXADRIVERIPC_H

#include <wx/sckipc.h>

#include <memory>
#include <mutex>

class MyConnection;

class CPlexaDriverIPC : public wxTCPServer {
public:
    CPlexaDriverIPC();
    ~CPlexaDriverIPC() override;

    // Listens on 127.0.0.1 at the decimal port `service`.
    bool Listen(const wxString& service);

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;
    // Disconnects and deletes the current connection, if any.
    void CloseConnection();

    // Sends the first three bytes of `text` (zero-padded to four) as an
    // advise of the connection's current item; nothing without a connection
    // or an item. Safe from any thread.
    bool AdviseText(const wxString& text);

    // The current connection (null when none); for the main thread.
    MyConnection* GetConnection() const { return m_pConnection.get(); }

    // Time a camera-viewer accept waits after releasing the board.
    static const int kCamViewerWaitMs = 2000;

private:
    bool RebindToLoopback(int port);

    // Guards m_pConnection between the main thread (accept, close) and the
    // worker's advises.
    std::mutex m_connMutex;
    std::unique_ptr<MyConnection> m_pConnection;
};

#endif
