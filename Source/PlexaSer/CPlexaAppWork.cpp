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
#include "ThreadLifetime.h"

#include <clocale>
#include <cstdio>

namespace {

using threadlife::StartThread;
using threadlife::StopAndDelete;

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
    if (!ok) {
        delete work;
        return nullptr;
    }
    return StartThread(work) ? work : nullptr;
}

} // namespace

bool CPlexaApp::CreateWorkThread(int workType, CDeviceBase* dev)
{
    if (m_bExiting) {
        // The driver is stopping: a board found now stays unbound.
        if (dev) {
            dev->Close();
            delete dev;
        }
        return false;
    }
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
        if (!m_bExiting) {
            m_pWork = work;
            m_nBoundWorkType = work->DeviceWorkType();
            m_bWorkRunning = true;
            work = nullptr;
        }
    }
    if (work) {
        // The exit began while the worker started: it never becomes bound.
        StopAndDelete(work);
        DeleteIPCSocket();
        return false;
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
        // Taken out in the same step as it is found, so that the exit's
        // StopWorkThread cannot stop and delete it a second time.
        m_pWork = nullptr;
        m_bWorkRunning = false;
    }
    SendConnectToSoft(false);
    m_nBoundWorkType = -1;
    std::printf("**ZQLog**DestoryWorkThread\n");
    std::fflush(stdout);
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

bool CPlexaApp::BoundDevice(DeviceInfo& info, std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    CPlexaWorkBase* work = m_pWork;
    const CDeviceBase* dev = work ? work->m_pDev.get() : nullptr;
    if (!dev || !dev->m_pDevPath)
        return false;
    path = dev->m_pDevPath;
    info = DeviceInfo{};
    info.nProductId = dev->m_nProductId;
    info.nVendorId = dev->m_nVendorId;
    info.nKind = dev->m_nKind;
    info.nWorkType = dev->m_nWorkType;
    info.pDevPath = &path[0];
    return true;
}

void CPlexaApp::ReloadConversion()
{
    // The worker asks for itself at the end of a calibration run, possibly
    // while holding its own touch lock; it cannot go away while it runs, so
    // it needs no lock here (and taking one could wait on the main thread,
    // which may hold this lock and wait for the touch lock).
    CPlexaWorkBase* self = m_pWork.load();
    if (self && wxThread::This() == self) {
        self->ReloadConversion();
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (CPlexaWorkBase* work = m_pWork)
        work->ReloadConversion();
}

void CPlexaApp::SetBoardVariant(int variant)
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (CPlexaWorkBase* work = m_pWork) {
        work->SetBoardVariant(variant);
        m_nBoundWorkType = work->DeviceWorkType();
    }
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
    // The table is loaded before the thread exists, so that a refusal never
    // leaves a thread that was created but not run.
    CPlexaNotifyLinux* notify = new CPlexaNotifyLinux();
    if (!notify->LoadDeviceTable()) {
        delete notify;
        return false;
    }
    if (!StartThread(notify))
        return false;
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
        m_nBoundWorkType = -1;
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
    int which = event.GetId() == ID_TIMER_TOUCHUP   ? APP_TIMER_TOUCHUP
                : event.GetId() == ID_TIMER_SIDEKEY ? APP_TIMER_SIDEKEY
                                                    : -1;
    if (which < 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (CPlexaWorkBase* work = m_pWork)
        work->OnAppEvent(which);
}
