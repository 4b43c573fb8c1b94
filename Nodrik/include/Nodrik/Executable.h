#pragma once

#include "Nodrik/Types.h"

#include <functional>
#include <string>

namespace Nodrik {

// A body a Thread calls over and over:
//
//   class Poller : public Executable { std::string GetName() const override; Sint32 Execute() override; };
//   thread.Start(&poller, 20);   // Execute() every 20 ms until it returns EXECUTE_STOP
//
// The thread only borrows the object: its owner must stop the thread before
// destroying it.
class Executable {
public:
    static constexpr Sint32 EXECUTE_AGAIN = 0;
    static constexpr Sint32 EXECUTE_STOP = 1;

    virtual ~Executable() = default;
    virtual std::string GetName() const = 0;
    virtual Sint32 Execute() = 0;
};

class ThreadExecution : public Executable {
public:
    // Lets a long Execute() be interrupted by Thread::Interrupt().
    static void PutInterruptionPoint();
};

// Adapts a function returning nothing to a thread body returning a fixed
// code: EXECUTE_STOP for run-once threads, EXECUTE_AGAIN for loop threads.
class VoidExecuteWrapper {
public:
    VoidExecuteWrapper(std::function<void()> function, Sint32 code) : m_function(std::move(function)), m_code(code) {}
    Sint32 operator()() const
    {
        m_function();
        return m_code;
    }

private:
    std::function<void()> m_function;
    Sint32 m_code;
};

} // namespace Nodrik
