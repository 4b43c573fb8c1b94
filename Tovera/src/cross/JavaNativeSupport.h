#pragma once

// What the Java natives share: finding a component from a Java thread,
// handing work to the main thread, calling a Lua global there, and keeping
// C++ exceptions from crossing into the VM.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Engine/Director.h"
#include "LuaBind/LuaException.h"
#include "LuaBind/LuaRef.h"
#include "Nodrik/TraceReport.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/ModuleMgr.h"

namespace Tovera {
namespace JavaNatives {

// Natives find their components from a Java thread through the root.
using Tovera::FindComp;

// Runs a native's body; whatever it throws is traced and the fallback is
// answered, since an exception must never unwind into the VM.
template <class R, class F>
R Guard(const char* native, R fallback, F&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception& e) {
        Nodrik::TraceReport(Nodrik::TraceReport::FAIL, native, e.what());
    } catch (...) {
        Nodrik::TraceReport(Nodrik::TraceReport::FAIL, native, "unknown exception");
    }
    return fallback;
}

template <class F>
void Guard(const char* native, F&& body) noexcept
{
    Guard(native, 0, [&] {
        body();
        return 0;
    });
}

// Hands the work to the engine's main-thread dispatcher; it runs at the
// start of a following frame. What it throws (a Lua error included) is
// traced there and the app goes on.
void PostToMainThread(const char* native, std::function<void()> work);

// On the main thread: calls the Lua global of that name when it is a
// function; a missing global is traced and skipped.
template <class... Args>
void CallLuaGlobal(const char* name, const Args&... args)
{
    std::shared_ptr<ModuleMgr> moduleMgr = Baal::GetInstance()->GetModuleMgr();
    if (!moduleMgr) return;
    LuaBind::LuaRef function = moduleMgr->GetLuaFunc(name);
    if (!function.IsFunction()) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "JavaNatives::CallLuaGlobal", "no such Lua function");
        report.Detail("  name: %s", name);
        return;
    }
    function(args...);
}

} // namespace JavaNatives
} // namespace Tovera
