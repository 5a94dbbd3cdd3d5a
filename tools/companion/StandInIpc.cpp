/*
 * Connects to the driver's IPC server through a wxTCPClient whose OnMakeConnection yields a
 * StandInConnection, and holds at most one connection at a time. Each operation prints one result
 * line. Advise data pushed by the driver arrives in OnAdvise and is printed as hex bytes;
 * OnDisconnect marks the connection gone, so later calls print a refusal instead of using it.
 */
#include "StandInIpc.h"

#include "StandInApp.h"

namespace {

class StandInClient : public wxTCPClient {
public:
    wxConnectionBase* OnMakeConnection() override { return new StandInConnection(); }
};

} // namespace

bool StandInConnection::OnAdvise(const wxString&, const wxString& item, const void* data,
                                 size_t size, wxIPCFormat)
{
    wxString line = "advise " + item + ":";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        line += wxString::Format(" %02X", bytes[i]);
    PrintLine(line);
    return true;
}

bool StandInConnection::OnDisconnect()
{
    // Kept until the stand-in replaces or closes it.
    m_bGone = true;
    PrintLine("ipc disconnected");
    return true;
}

StandInIpc::StandInIpc(const wxString& host, const wxString& service)
    : m_strHost(host), m_strService(service)
{
}

StandInIpc::~StandInIpc() = default;

void StandInIpc::Connect(const wxString& topic)
{
    // The old connection is dropped before a new one is made.
    m_pConnection.reset();
    StandInClient client;
    wxConnectionBase* conn = client.MakeConnection(m_strHost, m_strService, topic);
    // The cast holds because StandInClient creates only StandInConnection; a refused connect
    // leaves the pointer empty, so later advise calls are refused.
    m_pConnection.reset(static_cast<StandInConnection*>(conn));
    PrintLine((conn ? "ipc connected " : "ipc refused ") + topic);
}

void StandInIpc::StartAdvise(const wxString& item)
{
    bool ok = m_pConnection && !m_pConnection->IsGone() && m_pConnection->StartAdvise(item);
    PrintLine((ok ? "advise started " : "advise refused ") + item);
}

void StandInIpc::StopAdvise(const wxString& item)
{
    bool ok = m_pConnection && !m_pConnection->IsGone() && m_pConnection->StopAdvise(item);
    PrintLine((ok ? "advise stopped " : "advise stop refused ") + item);
}

void StandInIpc::Disconnect()
{
    if (m_pConnection && !m_pConnection->IsGone())
        m_pConnection->Disconnect();
    m_pConnection.reset();
    PrintLine("ipc closed");
}
