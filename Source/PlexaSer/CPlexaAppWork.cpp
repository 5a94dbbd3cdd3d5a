// The application's side of board binding: creating and stopping the work
// thread, the hot-plug thread that asks for it, and the main thread's calls
// into the bound worker.
//
// Calls into the worker from other threads (the timers, the companion
// channels, the hot-plug thread) take m_workMutex and find the worker in
// m_pWork; stopping a worker first takes it out of m_pWork under the same
// mutex, so no call can reach a worker that is being deleted.
#include "CPlexaApp.h"

#include "CDeviceBase.h"
#include "CPlexaIPCSock.h"
#include "CPlexaNotifyLinux.h"
#include "CPlexaWorkBase.h"

#include <clocale>
#include <cstdio>

namespace {

// Stops a joinable thread whose Create succeeded and deletes it. Delete asks
// it to stop and waits for a running thread; Wait then also joins a thread
// that had ended by itself or never ran. A worker's destructor closes and
// deletes its device.
template <class Thread> void StopAndDelete(Thread* thread)
{
    if (!thread)
        return;
    thread->Delete();
    thread->Wait();
    delete thread;
}

// The worker of the factory, started with `dev`; null when it cannot start.
// The device belongs to the worker from Init on; when no worker takes it,
// it is closed and deleted here.
CPlexaWorkBase* StartWorker(int workType, CDeviceBase* dev)
{
    CPlexaWorkBase* work = CPlexaWorkBase::CreateWorkThread(workType);
    std::printf("**ZQLog**CreateWorkThread>>%d\n", workType);
    std::fflush(stdout);
    if (!work) {
        if (dev) {
            dev->Close();
            delete dev;
        }
        return nullptr;
    }
    // Init runs before the thread is created so that a worker that fails
    // is deleted without a thread behind it.
    bool ok = work->Init(dev);
    if (work->m_pDev.get() != dev && dev) {
        dev->Close();
        delete dev;
    }
    if (!ok || work->Create() != wxTHREAD_NO_ERROR) {
        delete work;
        return nullptr;
    }
    if (work->Run() != wxTHREAD_NO_ERROR) {
        StopAndDelete(work);
        return nullptr;
    }
    return work;
}

} // namespace

bool CPlexaApp::CreateWorkThread(int workType, CDeviceBase* dev)
{
    g_bSoftConnected = false;
    std::setlocale(LC_NUMERIC, "C");
    CPlexaWorkBase* work = StartWorker(workType, dev);
    if (!work)
        return false;

    bool result = true;
    {
        std::lock_guard<std::recursive_mutex> lock(m_sockMutex);
        // A socket left from before is replaced, not leaked.
        delete m_pIPCSocket;
        m_pIPCSocket = new CPlexaIPCSock();
        if (!m_pIPCSocket->Open()) {
            delete m_pIPCSocket;
            m_pIPCSocket = nullptr;
            result = false;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_workMutex);
        m_pWork = work;
        m_bWorkRunning = true;
    }
    SendConnectToSoft(true);
    return result;
}

bool CPlexaApp::DestroyWorkThread(const DeviceInfo* info)
{
    CPlexaWorkBase* work;
    {
        std::lock_guard<std::recursive_mutex> lock(m_workMutex);
        work = m_pWork;
        if (!work || !work->IsSameDevice(info))
            return false;
        m_bWorkRunning = false;
    }
    SendConnectToSoft(false);
    std::printf("**ZQLog**DestoryWorkThread\n");
    std::fflush(stdout);
    {
        std::lock_guard<std::recursive_mutex> lock(m_workMutex);
        m_pWork = nullptr;
    }
    StopAndDelete(work);
    wxSleep(1);
    DeleteIPCSocket();
    return true;
}

bool CPlexaApp::ControlWork(int command, int arg)
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    CPlexaWorkBase* work = m_pWork;
    return work ? work->Control(command, arg) : false;
}

int CPlexaApp::BoundWorkType()
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    CPlexaWorkBase* work = m_pWork;
    return work ? work->DeviceWorkType() : -1;
}

void CPlexaApp::ReloadConversion()
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (CPlexaWorkBase* work = m_pWork)
        work->ReloadConversion();
}

void CPlexaApp::SetBoardVariant(int variant)
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (CPlexaWorkBase* work = m_pWork)
        work->SetBoardVariant(variant);
}

void CPlexaApp::RemoveDevice(const DeviceInfo* info)
{
    if (m_pNotify)
        m_pNotify->DestroyDeviceWork(info);
}

void CPlexaApp::RescanVideoDevices()
{
    if (m_pNotify)
        m_pNotify->Enumerate("video4linux");
}

bool CPlexaApp::StartDeviceNotify()
{
    // The hot-plug thread creates the status socket when it binds a board;
    // the framework's sockets must have been set up on the main thread.
    wxSocketBase::Initialize();
    CPlexaNotifyLinux* notify = new CPlexaNotifyLinux();
    if (notify->Create() != wxTHREAD_NO_ERROR) {
        delete notify;
        return false;
    }
    if (!notify->LoadDeviceTable() || notify->Run() != wxTHREAD_NO_ERROR) {
        StopAndDelete(notify);
        return false;
    }
    m_pNotify = notify;
    return true;
}

void CPlexaApp::StopWorkThread()
{
    CPlexaWorkBase* work;
    {
        std::lock_guard<std::recursive_mutex> lock(m_workMutex);
        work = m_pWork;
        m_pWork = nullptr;
        m_bWorkRunning = false;
    }
    StopAndDelete(work);
}

void CPlexaApp::StopDeviceNotify()
{
    CPlexaNotifyLinux* notify = m_pNotify;
    if (!notify)
        return;
    // The thread may be inside a bind; once it has ended, a worker it bound
    // after the first teardown step is stopped too, with its socket.
    m_pNotify = nullptr;
    StopAndDelete(notify);
    StopWorkThread();
    DeleteIPCSocket();
}

void CPlexaApp::OnTimer(wxTimerEvent& event)
{
    int which = event.GetId() == ID_TIMER_TOUCHUP ? 0 : event.GetId() == ID_TIMER_SIDEKEY ? 1 : -1;
    if (which < 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (CPlexaWorkBase* work = m_pWork)
        work->OnAppEvent(which);
}
