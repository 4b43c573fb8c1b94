#pragma once

#include "Nodrik/Memory.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {

// What one thread is doing: its name, a status text and how long it has
// been busy. Written by its own thread, read by anyone through ThreadStatus.
class ThreadStatusImpl : public ReferenceCounted {
public:
    ThreadStatusImpl() = default;

    void SetIdentity(Uint32 threadId, const std::string& name);
    Uint32 GetThreadId() const;
    std::string GetName() const;
    std::string GetText() const;
    void SetText(const std::string& text);

    void BeginBusyRegion(const std::string& name);
    void EndBusyRegion(const std::string& name);
    // now: a TickClock::Now() reading just taken.
    void BeginBusyRegion(const std::string& name, Uint64 now);
    void EndBusyRegion(const std::string& name, Uint64 now);
    bool IsBusy() const;
    Uint32 GetTotalBusyCount() const;
    std::string GetMaxBusyName() const;
    Uint32 GetMaxBusyDuration() const;
    Uint32 GetCurrentBusyElapsed() const;
    bool TakeBusyElapsed(Uint32& elapsed) const;

private:
    ~ThreadStatusImpl() override = default;

    mutable Mutex m_mutex;
    Uint32 m_threadId = 0;
    std::string m_name;
    std::string m_text;
    Uint32 m_busyDepth = 0;
    Uint32 m_busyCount = 0;
    Uint64 m_busyStart = 0;
    std::string m_maxBusyName;
    Uint32 m_maxBusyDuration = 0;
};

// A value handle on a thread's status record; copies share the record and
// compare equal.
//
//   ThreadStatus status = ThisThread::GetStatus();
//   if (status.IsBusy()) Report(status.Name(), status.CurrentBusyElapsed());
class ThreadStatus {
public:
    ThreadStatus();
    ThreadStatus(const ThreadStatus& other);
    ThreadStatus& operator=(const ThreadStatus& other);
    ~ThreadStatus();

    bool operator==(const ThreadStatus& other) const { return Get() == other.Get(); }
    bool operator!=(const ThreadStatus& other) const { return !(*this == other); }

    Uint32 ThreadId() const { return Get()->GetThreadId(); }
    std::string Name() const { return Get()->GetName(); }
    std::string Text() const { return Get()->GetText(); }
    bool IsBusy() const { return Get()->IsBusy(); }
    Uint32 TotalBusyCount() const { return Get()->GetTotalBusyCount(); }
    std::string MaxBusyName() const { return Get()->GetMaxBusyName(); }
    Uint32 MaxBusyDuration() const { return Get()->GetMaxBusyDuration(); }
    Uint32 CurrentBusyElapsed() const { return Get()->GetCurrentBusyElapsed(); }
    bool TakeBusyElapsed(Uint32& elapsed) const { return Get()->TakeBusyElapsed(elapsed); }

    boost::intrusive_ptr<ThreadStatusImpl> Get() const { return m_impl.Get(); }

private:
    InterlockedSmartPtr<ThreadStatusImpl> m_impl;
};

} // namespace Nodrik
