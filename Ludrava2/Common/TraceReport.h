#pragma once
// One report of a failed or doubtful operation: a header line and its detail lines,
// written together under the trace mutex so that no other thread's line lands between
// them:
//
//   Qv2::TraceReport report(Qv2::TraceReport::FAIL, "GetSection", "Section not found");
//   report.Detail("  sectionName: %s", name);
//   // -> "FAIL: GetSection - Section not found", "  sectionName: ..."
//
// Headers: FAIL "FAIL: %s - %s" and WARNING "WARNING: %s - %s" at the warning level, INFO
// "INFO: %s - %s" at the information level, VERBOSE "VERBOSE: %s - %s" at the verbose
// level; without a text the header is the operation alone ("FAIL: %s"). Detail() writes
// at the information level, VerboseDetail() at the verbose level.
//
// The library's own copy of the base library's scoped report, with the same interface
// and texts, so that moving to Nodrik::TraceReport is a change of this one header. A
// report lives on one thread's stack and holds the (recursive) trace mutex until it goes
// out of scope: keep it short, and never pass a secret.

#include "Nodrik/Mutex.h"
#include "Nodrik/Trace.h"

namespace Qv2 {

class TraceReport {
public:
    enum Kind { WARNING, FAIL, INFO, VERBOSE };

    TraceReport(Kind kind, const char* operation) : m_lock(*Nodrik::Trace::GetMutex())
    {
        WriteLine(LevelOf(kind), OperationHeader(kind), operation);
    }

    template <class Operation, class Text>
    TraceReport(Kind kind, const Operation& operation, const Text& text) : m_lock(*Nodrik::Trace::GetMutex())
    {
        WriteLine(LevelOf(kind), Header(kind), operation, text);
    }

    TraceReport(const TraceReport&) = delete;
    TraceReport& operator=(const TraceReport&) = delete;

    template <class... Args>
    void Detail(const char* format, const Args&... args) noexcept
    {
        WriteLine(Nodrik::Trace::LEVEL_INFO, format, args...);
    }

    template <class... Args>
    void VerboseDetail(const char* format, const Args&... args) noexcept
    {
        WriteLine(Nodrik::Trace::LEVEL_VERBOSE, format, args...);
    }

private:
    static Nodrik::Trace::Level LevelOf(Kind kind)
    {
        switch (kind) {
        case INFO:
            return Nodrik::Trace::LEVEL_INFO;
        case VERBOSE:
            return Nodrik::Trace::LEVEL_VERBOSE;
        default:
            return Nodrik::Trace::LEVEL_WARNING;
        }
    }

    static const char* Header(Kind kind)
    {
        static const char* const kHeaders[] = {"WARNING: %s - %s", "FAIL: %s - %s", "INFO: %s - %s",
                                               "VERBOSE: %s - %s"};
        return kHeaders[kind];
    }

    static const char* OperationHeader(Kind kind)
    {
        static const char* const kHeaders[] = {"WARNING: %s", "FAIL: %s", "INFO: %s", "VERBOSE: %s"};
        return kHeaders[kind];
    }

    // The message templates never throw: formatting errors end as a notice on stdout.
    template <class... Args>
    static void WriteLine(Nodrik::Trace::Level level, const char* format, const Args&... args) noexcept
    {
        switch (level) {
        case Nodrik::Trace::LEVEL_WARNING:
            Nodrik::Trace::WriteWarning(format, args...);
            break;
        case Nodrik::Trace::LEVEL_INFO:
            Nodrik::Trace::WriteInfo(format, args...);
            break;
        default:
            Nodrik::Trace::WriteVerbose(format, args...);
            break;
        }
    }

    Nodrik::Mutex::scoped_lock m_lock;
};

} // namespace Qv2
