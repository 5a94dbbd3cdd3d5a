// The stand-in's datagram side (the driver's status messages on UDP 10000,
// commands sent to UDP 9999) and its dual-user listener (TCP records of five
// little-endian 32-bit integers).
#ifndef SLATEWICK_STANDINLISTENERS_H
#define SLATEWICK_STANDINLISTENERS_H

#include <wx/event.h>
#include <wx/socket.h>

#include <string>
#include <vector>

class StandInListeners : public wxEvtHandler {
public:
    explicit StandInListeners(const wxString& host);
    ~StandInListeners() override;

    // Each prints one result line.
    void ListenUdp(int port);
    void SendUdp(const std::string& text, int port);
    void ListenDual(int port);

private:
    void OnUdp(wxSocketEvent& event);
    void OnDualServer(wxSocketEvent& event);
    void OnDualClient(wxSocketEvent& event);
    void PrintRecords();

    wxString m_strHost;
    wxDatagramSocket* m_pUdp = nullptr;
    wxSocketServer* m_pDualServer = nullptr;
    wxSocketBase* m_pDualClient = nullptr;
    std::vector<unsigned char> m_dualBytes;
};

#endif
