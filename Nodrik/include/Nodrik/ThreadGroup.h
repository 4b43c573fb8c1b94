#pragma once

#include "Nodrik/Thread.h"

#include <functional>
#include <memory>
#include <string>

namespace Nodrik {

// A set of threads shut down together:
//
//   ThreadGroup group("Downloader");
//   group.AddOnceThread("Unpack", [] { Unpack(); });
//   group.Shutdown(10000);   // abort all, join for at most 10 s, then interrupt
//
// A thread that ends by itself leaves the group. The destructor shuts down
// a group that was never shut down. Not copyable.
class ThreadGroup {
public:
    explicit ThreadGroup(const std::string& ownerName = std::string());
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    void AddThread(const std::string& name, std::function<Sint32()> function, Uint32 intervalMs);
    void AddOnceThread(const std::string& name, std::function<void()> function);
    void AddLoopThread(const std::string& name, std::function<void()> function, Uint32 intervalMs);
    void Shutdown(Uint32 timeoutMs);

    Uint32 GetNumThreads() const;
    bool IsShuttingDown() const;

    struct State;

private:
    void Add(const std::string& name, ThreadImpl::RunParameters parameters);

    // Shared with every member thread's stop handler, so a thread that
    // outlives the group after a time-out never touches a dead object.
    std::shared_ptr<State> m_state;
};

} // namespace Nodrik
