// The application's side of the companion channels: the UDP status socket,
// the IPC server's advise and the dual-user stream.
#include "CPlexaApp.h"

#include <cstdio>

void CPlexaApp::SendConnectToSoft(bool connected)
{
    std::lock_guard<std::recursive_mutex> lock(m_sockMutex);
    std::printf("SendConnectToSoft: %d--m_pIPCSocket: %p\n", connected ? 1 : 0,
                static_cast<void*>(m_pIPCSocket));
    std::fflush(stdout);
}

bool CPlexaApp::CreateIPCSock()
{
    return false;
}

void CPlexaApp::OnSend(const char*, int) {}
void CPlexaApp::AdviseCompanion(const wxString&) {}
void CPlexaApp::OnSocketEvent(wxSocketEvent&) {}
bool CPlexaApp::StartIPCServer() { return false; }
bool CPlexaApp::OpenDualSock(int) { return false; }
void CPlexaApp::SendDualMouse(int, int, int) {}
void CPlexaApp::SendDualPoint(int, int, int, int) {}
void CPlexaApp::CloseDualSock() {}
void CPlexaApp::DeleteIPCServer() {}
void CPlexaApp::DeleteIPCSocket() {}
