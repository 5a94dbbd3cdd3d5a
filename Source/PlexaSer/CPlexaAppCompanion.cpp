// The application's side of the companion channels: the UDP status socket,
// the IPC server and its advises, and the dual-user stream.
#include "CPlexaApp.h"

#include "CCompanionBinding.h"
#include "CConfigXML.h"
#include "CPlexaDriverIPC.h"
#include "CPlexaDualSock.h"
#include "CPlexaIPCSock.h"

#include <wx/thread.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>

namespace {

// OnSend tries this often to get a status socket before it drops a message.
const int kSendAttempts = 3;
const int kSendRetryMs = 500;

} // namespace

void CPlexaApp::SendConnectToSoft(bool connected)
{
    std::lock_guard<std::recursive_mutex> lock(m_sockMutex);
    std::printf("SendConnectToSoft: %d--m_pIPCSocket: %p\n", connected ? 1 : 0,
                static_cast<void*>(m_pIPCSocket));
    std::fflush(stdout);
    if (!m_pIPCSocket)
        return;
    if (!connected) {
        m_pIPCSocket->SendStatus(0);
        m_pIPCSocket->SetBoardType(-1);
        return;
    }
    CCompanionBinding& binding = CCompanionBinding::Get();
    if (!binding.IsBound())
        return;
    m_pIPCSocket->SetBoardType(binding.WorkType());
    m_pIPCSocket->SendStatus(1);
    m_pIPCSocket->SendStatus(4);
}

bool CPlexaApp::CreateIPCSock()
{
    std::lock_guard<std::recursive_mutex> lock(m_sockMutex);
    if (m_pIPCSocket)
        return true;
    std::unique_ptr<CPlexaIPCSock> sock(new CPlexaIPCSock());
    if (!sock->Open())
        return false;
    m_pIPCSocket = sock.release();
    SendConnectToSoft(true);
    ++m_nIPCSocketTimes;
    return true;
}

void CPlexaApp::OnSend(const char* msg, int len)
{
    if (!msg || len <= 0)
        return;
    wxString text(msg, wxConvLibc, static_cast<size_t>(len));
    // A few attempts at most, and never a long sleep on the worker's thread.
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        if (attempt > 0)
            wxMilliSleep(kSendRetryMs);
        std::lock_guard<std::recursive_mutex> lock(m_sockMutex);
        if (CreateIPCSock() && m_pIPCSocket) {
            m_pIPCSocket->SendRaw(msg, len);
            LogOut(1, "CPlexaApp:OnSend>>" + text + "........IPCSocketTimes",
                   m_nIPCSocketTimes.load());
            return;
        }
    }
    LogOut(0, "CPlexaApp:OnSend>>no status socket, dropped " + text, 0);
}

void CPlexaApp::AdviseCompanion(const wxString& text)
{
    // The connection's socket is watched by the main loop; writing it from
    // the worker would change its watches behind the loop's back. Advises
    // from other threads are sent from the main thread, in their order.
    if (!wxThread::IsMain()) {
        // The copy is deep: the worker keeps no share of the text.
        const wxString copy(text.wc_str());
        CallAfter([this, copy] { AdviseCompanion(copy); });
        return;
    }
    if (m_pIPCServer)
        m_pIPCServer->AdviseText(text);
}

void CPlexaApp::OnSocketEvent(wxSocketEvent& event)
{
    if (event.GetSocketEvent() != wxSOCKET_INPUT)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_sockMutex);
    // Only the current status socket is read: an event may still be queued
    // for one the hot-plug thread has deleted.
    if (!m_pIPCSocket || event.GetSocket() != m_pIPCSocket->GetSocket())
        return;
    char buf[STATUS_RECV_MAX + 1];
    std::memset(buf, 0, sizeof buf);
    m_pIPCSocket->GetSocket()->Read(buf, STATUS_RECV_MAX);
    m_pIPCSocket->OnRecv(buf);
}

bool CPlexaApp::StartIPCServer()
{
    int port = 4869;
    {
        CConfigXML config;
        config.Open(CONFIG_XML_PATH);
        config.ReadInt("Global", "port", "num", &port, 4869);
        config.Close();
    }
    wxString service = wxString::Format("%d", port);
    DeleteIPCServer(); // a second start replaces the first server
    m_pIPCServer = new CPlexaDriverIPC();
    std::printf("**ZQLog**DriverIPCPortNum>> %d\n", port);
    std::fflush(stdout);
    if (m_pIPCServer->Listen(service))
        return true;
    delete m_pIPCServer;
    m_pIPCServer = nullptr;
    std::printf("IPC ERROR\n");
    std::fflush(stdout);
    return false;
}

bool CPlexaApp::OpenDualSock(int port)
{
    // Connect outside the lock: the senders must not wait for the companion.
    std::unique_ptr<CPlexaDualSock> fresh(new CPlexaDualSock());
    bool ok = fresh->Open(port);
    std::lock_guard<std::mutex> lock(m_dualMutex);
    delete m_pDualSock;
    m_pDualSock = fresh.release();
    return ok;
}

void CPlexaApp::SendDualMouse(int kind, int x, int y)
{
    std::lock_guard<std::mutex> lock(m_dualMutex);
    if (m_pDualSock)
        m_pDualSock->SendMouse(kind, x, y);
}

void CPlexaApp::SendDualPoint(int slot, int kind, int x, int y)
{
    std::lock_guard<std::mutex> lock(m_dualMutex);
    if (m_pDualSock)
        m_pDualSock->SendPoint(slot, kind, x, y);
}

void CPlexaApp::CloseDualSock()
{
    std::lock_guard<std::mutex> lock(m_dualMutex);
    delete m_pDualSock;
    m_pDualSock = nullptr;
}

void CPlexaApp::DeleteIPCServer()
{
    delete m_pIPCServer;
    m_pIPCServer = nullptr;
}

void CPlexaApp::DeleteIPCSocket()
{
    std::lock_guard<std::recursive_mutex> lock(m_sockMutex);
    delete m_pIPCSocket;
    m_pIPCSocket = nullptr;
}
