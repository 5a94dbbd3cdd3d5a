// The work-thread factory: the board class of each work type, from the
// board-traits table.
#include "CPlexaWorkBase.h"
#include "BoardTraits.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<CPlexaWorkBase::FactoryHookForTests> g_factoryHook{nullptr};

} // namespace

void CPlexaWorkBase::SetFactoryHookForTests(FactoryHookForTests hook)
{
    g_factoryHook = hook;
}

CPlexaWorkBase* CPlexaWorkBase::CreateWorkThread(int type)
{
    std::printf("CreateWorkThread\n");
    std::fflush(stdout);
    if (FactoryHookForTests hook = g_factoryHook.load()) {
        if (CPlexaWorkBase* work = hook(type))
            return work;
    }
    const BoardTraits* traits = FindBoardTraits(type);
    return (traits && traits->pfnCreate) ? traits->pfnCreate() : nullptr;
}
