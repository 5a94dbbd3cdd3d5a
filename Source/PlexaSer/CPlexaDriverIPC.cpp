#include "CPlexaDriverIPC.h"

#include "CCompanionBinding.h"
#include "MyConnection.h"

#include <wx/socket.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

bool IsControlTopic(const wxString& topic)
{
    static const char* const topics[] = {"Orient",     "SideKey",  "PENSET",
                                         "PENTRAYSET", "DriversSet", "SetSpeed"};
    for (const char* t : topics)
        if (topic == t)
            return true;
    return false;
}

} // namespace

CPlexaDriverIPC::CPlexaDriverIPC() = default;

CPlexaDriverIPC::~CPlexaDriverIPC()
{
    CloseConnection();
}

bool CPlexaDriverIPC::Listen(const wxString& service)
{
    long port = 0;
    if (!service.ToLong(&port) || port <= 0 || port > 65535)
        return false;
    if (!Create(service) || !m_server)
        return false;
    return RebindToLoopback(static_cast<int>(port));
}

// The framework's IPC server always listens on every address. Its listening
// socket keeps its descriptor number, event registration and protocol
// handler; only the kernel socket behind that number is exchanged for one
// bound to 127.0.0.1. The main loop watches descriptors by number (poll), so
// connections on the new socket reach the framework's handler unchanged.
bool CPlexaDriverIPC::RebindToLoopback(int port)
{
    int fd = static_cast<int>(m_server->GetSocket());
    if (fd < 0)
        return false;
    int fresh = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fresh < 0)
        return false;
    int one = 1;
    ::setsockopt(fresh, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Closes the all-address listener and puts the new socket in its place.
    bool ok = ::dup2(fresh, fd) == fd;
    ::close(fresh);
    if (!ok)
        return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, SOMAXCONN) != 0)
        return false;
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void CPlexaDriverIPC::CloseConnection()
{
    std::unique_ptr<MyConnection> old;
    {
        std::lock_guard<std::mutex> lock(m_connMutex);
        old = std::move(m_pConnection);
    }
    if (old)
        old->Disconnect();
}

wxConnectionBase* CPlexaDriverIPC::OnAcceptConnection(const wxString& topic)
{
    CloseConnection();
    bool camViewer = topic == "CAMVIEWER";
    if (!camViewer && !IsControlTopic(topic))
        return nullptr;
    MyConnection* conn = new MyConnection();
    {
        std::lock_guard<std::mutex> lock(m_connMutex);
        m_pConnection.reset(conn);
    }
    if (camViewer) {
        // The companion opens the camera itself: let the board go first.
        CCompanionBinding& binding = CCompanionBinding::Get();
        if (binding.IsBound())
            binding.ReleaseBoard();
        wxMilliSleep(kCamViewerWaitMs);
    }
    return conn;
}

bool CPlexaDriverIPC::AdviseText(const wxString& text)
{
    unsigned char data[4] = {0, 0, 0, 0};
    wxCharBuffer mb = text.mb_str();
    const char* bytes = mb.data();
    for (int i = 0; i < 3 && bytes && bytes[i]; ++i)
        data[i] = static_cast<unsigned char>(bytes[i]);
    std::lock_guard<std::mutex> lock(m_connMutex);
    return m_pConnection && m_pConnection->AdviseItem(data, sizeof data);
}
