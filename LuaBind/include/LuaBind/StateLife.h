#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct lua_State;

namespace LuaBind {

// Tells whether a Lua state is still open. One per state, kept alive by every LuaRef
// of that state; a userdata in the state's registry marks it closed from its __gc when
// lua_close runs, so references that outlive the state release nothing.
//
// Created by the first LuaBind use of a state; make that first use on the main thread
// (registration does), because references remember that thread for their calls.
class StateLife {
public:
    // The life of L's state, created on first use.
    static std::shared_ptr<StateLife> Of(lua_State* L);

    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    lua_State* MainThread() const { return main_; }
    // Lua is not thread-safe: references are used on the thread that made the state's
    // first LuaBind use. Checked in debug builds.
    bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }

    // A reference whose last copy goes on another thread (a callback that a worker
    // drops) is released later on the owner thread, by the next LuaBind use there.
    void DeferRelease(int ref);
    void ReleaseDeferred(); // owner thread only

    StateLife(const StateLife&) = delete;
    StateLife& operator=(const StateLife&) = delete;
    ~StateLife() = default;

private:
    explicit StateLife(lua_State* L) : main_(L) {}
    static int OnClose(lua_State* L);

    lua_State* main_;
    std::thread::id owner_ = std::this_thread::get_id();
    std::atomic<bool> open_{true};
    std::mutex deferredMutex_;
    std::vector<int> deferred_;
};

} // namespace LuaBind
