#include "CCompanionBinding.h"

#include "CDeviceBase.h"
#include "CPlexaApp.h"
#include "CPlexaWorkBase.h"

#include <string>

#include <atomic>

namespace {

CCompanionBinding g_defaultBinding;
std::unique_ptr<CCompanionBinding> g_testBinding;
std::atomic<CCompanionBinding*> g_binding{&g_defaultBinding};

} // namespace

CCompanionBinding& CCompanionBinding::Get()
{
    return *g_binding.load();
}

void CCompanionBinding::InstallForTest(std::unique_ptr<CCompanionBinding> binding)
{
    g_binding.store(binding ? binding.get() : &g_defaultBinding);
    g_testBinding = std::move(binding);
}

bool CCompanionBinding::IsBound()
{
    return wxGetApp().IsWorkRunning();
}

int CCompanionBinding::WorkType()
{
    return wxGetApp().BoundWorkType();
}

bool CCompanionBinding::Control(int command, int arg)
{
    return wxGetApp().ControlWork(command, arg);
}

void CCompanionBinding::ReleaseBoard()
{
    // The unbinding finds the worker by its device path; a copy is taken so
    // the description stays valid while the worker is stopped.
    CPlexaWorkBase* work = wxGetApp().GetWork();
    if (!work || !work->m_pDev || !work->m_pDev->m_pDevPath)
        return;
    std::string path = work->m_pDev->m_pDevPath;
    DeviceInfo info{};
    info.nProductId = work->m_pDev->m_nProductId;
    info.nVendorId = work->m_pDev->m_nVendorId;
    info.nKind = work->m_pDev->m_nKind;
    info.nWorkType = work->m_pDev->m_nWorkType;
    info.pDevPath = &path[0];
    wxGetApp().RemoveDevice(&info);
}

void CCompanionBinding::RescanVideo()
{
    wxGetApp().RescanVideoDevices();
}
