// The stand-in's IPC client: one connection to the driver's IPC server with
// a topic; advise loops on items; every advise the driver pushes is printed.
#ifndef SLATEWICK_STANDINIPC_H
#define SLATEWICK_STANDINIPC_H

#include <wx/sckipc.h>

#include <memory>

class StandInConnection : public wxTCPConnection {
public:
    bool OnAdvise(const wxString& topic, const wxString& item, const void* data, size_t size,
                  wxIPCFormat format) override;
    bool OnDisconnect() override;
    bool IsGone() const { return m_bGone; }

private:
    bool m_bGone = false;
};

class StandInIpc {
public:
    StandInIpc(const wxString& host, const wxString& service);
    ~StandInIpc();

    // Each prints one result line.
    void Connect(const wxString& topic);
    void StartAdvise(const wxString& item);
    void StopAdvise(const wxString& item);
    void Disconnect();

private:
    wxString m_strHost;
    wxString m_strService;
    std::unique_ptr<StandInConnection> m_pConnection;
};

#endif
