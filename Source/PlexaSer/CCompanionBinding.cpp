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
    std::string path;
    DeviceInfo info{};
    if (wxGetApp().BoundDevice(info, path))
        wxGetApp().RemoveDevice(&info);
}

void CCompanionBinding::RescanVideo()
{
    wxGetApp().RescanVideoDevices();
}
