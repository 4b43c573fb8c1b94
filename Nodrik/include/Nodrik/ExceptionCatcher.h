#pragma once

#include "Nodrik/Exception.h"

#include <boost/thread/exceptions.hpp>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace Nodrik {

// Reports a caught exception through Trace (an "ERROR: ..." line at level 4
// and its details at level 2, kept together under the trace mutex) and
// remembers that something was caught.
class ExceptionCatcherBase {
public:
    ExceptionCatcherBase() = default;

    void OnCatchNodrikException(const Exception& exception);
    void OnCatchStdException(const std::exception& exception);
    void OnCatchUnknown();

    bool IsCaught() const { return m_caught; }

protected:
    // Runs body and reports whatever it throws, except boost::thread_interrupted:
    // a thread being stopped must stop, not be reported.
    template <class Body>
    void Run(Body&& body)
    {
        try {
            body();
        } catch (const boost::thread_interrupted&) {
            throw;
        } catch (const Exception& exception) {
            OnCatchNodrikException(exception);
        } catch (const std::exception& exception) {
            OnCatchStdException(exception);
        } catch (...) {
            OnCatchUnknown();
        }
    }

private:
    bool m_caught = false;
};

// Runs a callable at once and keeps whatever it throws from propagating
// (except boost::thread_interrupted, so an interrupted thread still ends):
//
//   ExceptionCatcher<int> call(&Handler::OnEvent, handler, event);
//   if (call.IsCaught()) { ... } else { Use(call.GetResult()); }
//
// A member-function pointer takes its object as the first argument. The
// result is default-constructed when the call threw.
template <class R>
class ExceptionCatcher : public ExceptionCatcherBase {
public:
    template <class Function, class... Args>
    explicit ExceptionCatcher(Function&& function, Args&&... args) : m_result()
    {
        Run([&] { m_result = std::invoke(std::forward<Function>(function), std::forward<Args>(args)...); });
    }

    const R& GetResult() const { return m_result; }
    R& GetResult() { return m_result; }

private:
    R m_result;
};

// Its work is done in the constructor, so an object that is never looked at
// again is no mistake.
template <>
class [[maybe_unused]] ExceptionCatcher<void> : public ExceptionCatcherBase {
public:
    template <class Function, class... Args>
    explicit ExceptionCatcher(Function&& function, Args&&... args)
    {
        Run([&] { std::invoke(std::forward<Function>(function), std::forward<Args>(args)...); });
    }
};

} // namespace Nodrik
