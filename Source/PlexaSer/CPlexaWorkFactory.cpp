// The work-thread factory: the board class of each work type.
#include "CPlexaWorkBase.h"
#include "CPlexaWorkZorvik.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<CPlexaWorkBase::FactoryHookForTests> g_factoryHook{nullptr};

// The board classes by work type. A work type whose class is not part of
// this build gives null:
//   0 Melk; 1, 25, 26 Melkat; 2 Gorm; 4 Gormet; 7 Ludo; 10, 11 Ludax;
//   12 Ludik; 13 Ludikot; 14 Ludikel; 15 Ludik16; 16 Sabu; 17, 18 Pell;
//   20 Zorv; 21 Zorvel; 22 Zorvik; 23 Zorvikan; 27 Ludobrin;
//   every other type (3, 5, 6, 8, 9, 19, 24, 28, ...) has none.
CPlexaWorkBase* CreateBoardClass(int type)
{
    switch (type) {
    case 22:
        return new CPlexaWorkZorvik();
    default:
        return nullptr;
    }
}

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
    return CreateBoardClass(type);
}
