/*
 * Connects to the driver's IPC server over TCP on localhost. The client factory makes each
 * connection a COrientConnection, whose OnAdvise and OnDisconnect forward to the onFin and onGone
 * callbacks. Open connects and starts the advise loop. Cancel stops the loop on a live connection,
 * then calls Close. Close clears the callbacks, disconnects unless the driver already has, and
 * deletes the connection.
 */
#include "COrientLink.h"

#include <cstring>

namespace {

class COrientClient : public wxTCPClient {
public:
    // Returning the subclass here is what makes the static_cast in Open valid.
    wxConnectionBase* OnMakeConnection() override { return new COrientConnection(); }
};

} // namespace

bool IsFinAdvise(const void* data, size_t size)
{
    // Example: "fin" with size 3, or "fin\0" with size 4, matches. "finish" does not, since byte 3
    // is 'i'.
    return data && size >= 3 && std::memcmp(data, "fin", 3) == 0 &&
           (size == 3 || static_cast<const char*>(data)[3] == '\0');
}

bool COrientConnection::OnAdvise(const wxString&, const wxString&, const void* data, size_t size,
                                 wxIPCFormat)
{
    // Other advise data is ignored but still acknowledged.
    if (IsFinAdvise(data, size) && onFin)
        onFin();
    return true;
}

bool COrientConnection::OnDisconnect()
{
    // The object stays with the link, which deletes it.
    m_bGone = true;
    if (onGone)
        onGone();
    return true;
}

COrientLink::COrientLink() = default;

COrientLink::~COrientLink()
{
    // Ensures the callbacks are cleared and the connection is freed even without an explicit
    // Close.
    Close();
}

COrientLink::Result COrientLink::Open(int port, const char* topic, const std::string& item)
{
    COrientClient client;
    // The port goes in as the service string of a localhost connection with `topic`; a null result
    // means no server or a refused topic.
    wxConnectionBase* conn = client.MakeConnection("localhost", wxString::Format("%d", port), topic);
    if (!conn)
        return LINK_NO_DRIVER;
    m_pConnection.reset(static_cast<COrientConnection*>(conn));
    m_strItem = wxString::FromUTF8(item.c_str());
    if (!m_pConnection->StartAdvise(m_strItem)) {
        // A refused advise discards the connection, so Connection() returns null afterwards.
        Close();
        return LINK_NO_BOARD;
    }
    return LINK_OK;
}

void COrientLink::Cancel()
{
    // StopAdvise is only sent while the driver is still connected.
    if (m_pConnection && !m_pConnection->IsGone())
        m_pConnection->StopAdvise(m_strItem);
    Close();
}

void COrientLink::Close()
{
    if (!m_pConnection)
        return;
    // No callbacks into a window that may be going away.
    m_pConnection->onFin = nullptr;
    m_pConnection->onGone = nullptr;
    // A connection the driver already dropped is only deleted, not disconnected again.
    if (!m_pConnection->IsGone())
        m_pConnection->Disconnect();
    m_pConnection.reset();
}
