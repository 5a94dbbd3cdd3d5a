// The application's side of board binding: creating and stopping the work
// thread, and the hot-plug thread that asks for it.
#include "CPlexaApp.h"

bool CPlexaApp::CreateWorkThread(int, CDeviceBase*) { return false; }
bool CPlexaApp::DestroyWorkThread(const DeviceInfo*) { return false; }
void CPlexaApp::ReloadConversion() {}
void CPlexaApp::SetBoardVariant(int) {}
void CPlexaApp::RemoveDevice(const DeviceInfo*) {}
void CPlexaApp::RescanVideoDevices() {}
bool CPlexaApp::StartDeviceNotify() { return false; }
void CPlexaApp::StopWorkThread() {}
void CPlexaApp::StopDeviceNotify() {}
void CPlexaApp::OnTimer(wxTimerEvent&) {}
