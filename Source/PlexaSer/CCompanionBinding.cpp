#include "CCompanionBinding.h"

#include "CPlexaApp.h"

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

// The work thread's interface is not part of this build yet, so no worker
// can be bound: there is no work type to report, no worker to steer and no
// board to release.
int CCompanionBinding::WorkType()
{
    return -1;
}

bool CCompanionBinding::Control(int, int)
{
    return false;
}

void CCompanionBinding::ReleaseBoard() {}

void CCompanionBinding::RescanVideo()
{
    wxGetApp().RescanVideoDevices();
}
