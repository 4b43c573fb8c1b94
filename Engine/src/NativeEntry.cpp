#include "Engine/NativeEntry.h"

#include <mutex>

namespace Engine {

namespace {

std::mutex g_mutex;
NativeEntry::InitHook g_hook;
bool g_started = false;

} // namespace

void NativeEntry::SetInitHook(InitHook hook)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook = std::move(hook);
}

bool NativeEntry::Start()
{
    InitHook hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_started) return true;
        if (!g_hook) return false;
        g_started = true;
        hook = g_hook;
    }
    // Outside the lock: the hook may well ask IsStarted().
    hook();
    return true;
}

bool NativeEntry::IsStarted()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_started;
}

} // namespace Engine
