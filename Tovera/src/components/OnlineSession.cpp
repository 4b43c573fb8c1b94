#include "Tovera/components/OnlineSession.h"

#include <mutex>
#include <utility>

#include "Tovera/components/NetComp.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"

namespace Tovera {

namespace {

std::mutex g_lookupMutex;
std::function<std::shared_ptr<Qv2::IUserClient>()> g_testLookup;

} // namespace

std::shared_ptr<Qv2::IUserClient> OnlineSession()
{
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        if (g_testLookup) {
            return g_testLookup();
        }
    }
    std::shared_ptr<NetComp> net = FindComp<NetComp>(COMP_ID_NET);
    return net ? net->GetUserClient() : nullptr;
}

bool IsSessionCompStarted()
{
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        if (g_testLookup) {
            return true;
        }
    }
    return IsCompStarted(COMP_ID_NET);
}

void SetOnlineSessionForTest(std::function<std::shared_ptr<Qv2::IUserClient>()> lookup)
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_testLookup = std::move(lookup);
}

} // namespace Tovera
