#include "StandInListeners.h"

#include "StandInApp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

enum { ID_UDP = 100, ID_DUAL_SERVER, ID_DUAL_CLIENT };
const size_t kRecordSize = 20;

wxIPV4address Address(const wxString& host, int port)
{
    wxIPV4address addr;
    addr.Hostname(host);
    addr.Service(static_cast<unsigned short>(port));
    return addr;
}

int32_t LittleEndian32(const unsigned char* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24;
    // Bytes FF FF FF FF give -1, and 2C 01 00 00 give 300.
    return static_cast<int32_t>(v);
}

} // namespace

StandInListeners::StandInListeners(const wxString& host) : m_strHost(host)
{
    Bind(wxEVT_SOCKET, &StandInListeners::OnUdp, this, ID_UDP);
    Bind(wxEVT_SOCKET, &StandInListeners::OnDualServer, this, ID_DUAL_SERVER);
    Bind(wxEVT_SOCKET, &StandInListeners::OnDualClient, this, ID_DUAL_CLIENT);
}

StandInListeners::~StandInListeners()
{
    // wx sockets are released with Destroy, not delete; absent ones are skipped.
    for (wxSocketBase* s : {static_cast<wxSocketBase*>(m_pUdp),
                            static_cast<wxSocketBase*>(m_pDualServer), m_pDualClient})
        if (s)
            s->Destroy();
}

void StandInListeners::ListenUdp(int port)
{
    if (m_pUdp)
        m_pUdp->Destroy();
    // NOWAIT keeps reads in the handler from blocking; REUSEADDR lets the same port be listened on
    // again.
    m_pUdp = new wxDatagramSocket(Address(m_strHost, port), wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR);
    // On failure no socket is kept, so OnUdp ignores any later event.
    if (!m_pUdp->IsOk()) {
        PrintLine(wxString::Format("error: cannot listen on UDP %d", port));
        m_pUdp->Destroy();
        m_pUdp = nullptr;
        return;
    }
    m_pUdp->SetEventHandler(*this, ID_UDP);
    m_pUdp->SetNotify(wxSOCKET_INPUT_FLAG);
    m_pUdp->Notify(true);
    PrintLine(wxString::Format("udp listening %d", port));
}

void StandInListeners::OnUdp(wxSocketEvent& event)
{
    if (event.GetSocketEvent() != wxSOCKET_INPUT || !m_pUdp)
        return;
    char buf[2048];
    wxIPV4address from;
    m_pUdp->RecvFrom(from, buf, sizeof buf);
    size_t n = m_pUdp->LastReadCount();
    // ISO 8859-1 maps each byte to one character, so any datagram prints at its full n bytes.
    PrintLine("udp: " + wxString(buf, wxConvISO8859_1, n));
}

void StandInListeners::SendUdp(const std::string& text, int port)
{
    // From an unbound socket, like the companion; the driver answers on its
    // peer port, not to the sender.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton takes only a numeric IPv4 host, so a host name makes the send fail; success means
    // the whole text went out.
    bool ok = fd >= 0 && ::inet_pton(AF_INET, m_strHost.utf8_str().data(), &to.sin_addr) == 1 &&
              ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    PrintLine((ok ? "udp sent " : "error: udp not sent ") + wxString::FromUTF8(text));
}

void StandInListeners::ListenDual(int port)
{
    if (m_pDualServer)
        m_pDualServer->Destroy();
    m_pDualServer = new wxSocketServer(Address(m_strHost, port), wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR);
    if (!m_pDualServer->IsOk()) {
        PrintLine(wxString::Format("error: cannot listen on TCP %d", port));
        m_pDualServer->Destroy();
        m_pDualServer = nullptr;
        return;
    }
    m_pDualServer->SetEventHandler(*this, ID_DUAL_SERVER);
    m_pDualServer->SetNotify(wxSOCKET_CONNECTION_FLAG);
    m_pDualServer->Notify(true);
    PrintLine(wxString::Format("dual listening %d", port));
}

void StandInListeners::OnDualServer(wxSocketEvent&)
{
    // Accept(false) does not wait; with no pending connection nothing changes.
    wxSocketBase* client = m_pDualServer ? m_pDualServer->Accept(false) : nullptr;
    if (!client)
        return;
    if (m_pDualClient)
        m_pDualClient->Destroy();
    m_pDualClient = client;
    // The new connection replaces the old one and its buffered bytes, so a partial record never
    // joins two streams.
    m_dualBytes.clear();
    client->SetFlags(wxSOCKET_NOWAIT);
    client->SetEventHandler(*this, ID_DUAL_CLIENT);
    client->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
    client->Notify(true);
    PrintLine("dual connected");
}

void StandInListeners::OnDualClient(wxSocketEvent& event)
{
    // Events still queued for a replaced client are ignored.
    if (event.GetSocket() != m_pDualClient)
        return;
    if (event.GetSocketEvent() == wxSOCKET_LOST) {
        // Whole records still buffered are printed before the socket goes; a partial remainder
        // stays until the next accept clears it.
        PrintRecords();
        m_pDualClient->Destroy();
        m_pDualClient = nullptr;
        PrintLine("dual closed");
        return;
    }
    unsigned char buf[4096];
    m_pDualClient->Read(buf, sizeof buf);
    size_t n = m_pDualClient->LastReadCount();
    m_dualBytes.insert(m_dualBytes.end(), buf, buf + n);
    PrintRecords();
}

void StandInListeners::PrintRecords()
{
    // Rounds down to whole records: 45 bytes give 40, two records, and 5 bytes stay for the next
    // read.
    size_t whole = m_dualBytes.size() / kRecordSize * kRecordSize;
    for (size_t at = 0; at < whole; at += kRecordSize) {
        const unsigned char* r = m_dualBytes.data() + at;
        PrintLine(wxString::Format("dual: %d %d %d %d %d", LittleEndian32(r), LittleEndian32(r + 4),
                                   LittleEndian32(r + 8), LittleEndian32(r + 12),
                                   LittleEndian32(r + 16)));
    }
    m_dualBytes.erase(m_dualBytes.begin(), m_dualBytes.begin() + static_cast<long>(whole));
}
