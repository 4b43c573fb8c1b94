#pragma once

#include "Nodrik/Memory.h"
#include "Nodrik/Types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nodrik {
namespace ThreadPool {

class Barrier;
class Schedulable;
class ScheduleData;
class Work;

typedef boost::intrusive_ptr<Work> WorkPtr;
typedef const Work* ConstWorkPtr;
typedef std::shared_ptr<Barrier> BarrierPtr;
typedef std::vector<BarrierPtr> Barriers;

// One submitted function with its barriers; the handle SubmitWork returns.
//
//   WorkPtr work = ThreadPool::SubmitWork("Unzip", "PatchDownloader", [=] { Unzip(path); });
//   work->WaitForComplete(10000);
//
// States: new (1) -> blocked (2) or ready (3) -> invoked (5); canceled (4)
// from blocked or ready. Held by intrusive pointers from any thread.
class Work : public ReferenceCounted {
public:
    enum State : Uint32 {
        STATE_NEW = 1,
        STATE_BLOCKED = 2,
        STATE_READY = 3,
        STATE_CANCELED = 4,
        STATE_INVOKED = 5,
    };

    virtual bool IsNew() const = 0;
    virtual bool IsBlocked() const = 0;
    virtual bool IsCanceled() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsInvoked() const = 0;
    virtual bool IsWorking() const = 0;
    virtual bool IsComplete() const = 0;
    virtual bool IsBeyondBlocked() const = 0;
    virtual std::string Name() const = 0;
    virtual std::string CallerName() const = 0;
    virtual Uint32 GetWorkingThreadId() const = 0;
    virtual bool HasOrdered(const ScheduleData* schedule) const = 0;
    // Called by barriers that may have become clear.
    virtual void Resume() = 0;
    // A blocked or ready work is canceled; an invoked one runs on.
    virtual void Cancel() = 0;
    // True when the work completed within ms; a canceled work returns false
    // at once, a time-out warns and returns false.
    virtual bool WaitForComplete(Uint32 ms) = 0;

protected:
    Work() = default;
    ~Work() override = default;
};

struct ThreadStatus {
    Uint32 index = 0;
    Uint32 threadId = 0;
    Uint32 completedCount = 0;
    float busySeconds = 0.0f;
    std::string workName; // "(idle)" without a current work
};

struct WorkStatus {
    Uint32 number = 0;
    std::string name;
    std::string barriers;
};

// Starting again after Shutdown() gives a working pool with fresh threads.
void Startup(Uint32 numThreads);
void AddThread(Uint32 count);
// Joins the pooled threads for at most 10 s, then interrupts them, and
// cancels every work still waiting (their barriers are released and their
// waiters return). Works submitted afterwards run after the next Startup.
void Shutdown();
bool IsRunning();

WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function);
WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function,
                   const Barriers& barriers);
// The same, taking the list over instead of copying it.
WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function,
                   Barriers&& barriers);

void RegisterScheduling(Schedulable& schedulable);

Uint32 GetNumThreads();
Uint32 GetNumIdleThreads();
Uint32 GetNumReadyWorks();
Uint32 GetNumBlockedWorks();
Uint32 GetNumWaitingWorks();
Uint64 GetNumCompleteWorks();

std::vector<ThreadStatus> GetThreadsStatus();
std::vector<WorkStatus> GetBlockedWorksSnapshot();
void GetAllBlockedWorkNames(std::vector<std::string>& names);
// Names of the blocked and running works with their counts.
void GetAllWorkName(std::map<std::string, Uint32>& names);

} // namespace ThreadPool
} // namespace Nodrik
