#pragma once

#include "Nodrik/Mutex.h"
#include "Nodrik/Trace.h"

namespace Nodrik {

// One report of a failed or doubtful operation: a header line and its detail
// lines, written together under the trace mutex so that no other thread's
// line lands between them:
//
//   TraceReport report(TraceReport::FAIL, "GetSection", "Section not found");
//   report.Detail("  sectionName: %s", name);
//   // -> "FAIL: GetSection - Section not found", "  sectionName: ..."
//
// Headers: FAIL "FAIL: %s - %s" and WARNING "WARNING: %s - %s" at the warning
// level, INFO "INFO: %s - %s" at the information level, VERBOSE
// "VERBOSE: %s - %s" at the verbose level; without a text the header is the
// operation alone ("FAIL: %s"). Detail() writes at the information level,
// VerboseDetail() at the verbose level. A line that no listener would take is
// never formatted, so a report costs a lock and a level test while tracing is
// off. Formatting errors never reach the caller (as with Trace::WriteWarning).
//
// A report lives on one thread's stack and holds the (recursive) trace mutex
// until it goes out of scope: keep it short, and never pass a secret.
class TraceReport {
public:
    enum Kind { WARNING, FAIL, INFO, VERBOSE };

    TraceReport(Kind kind, const char* operation) : m_lock(*Trace::GetMutex())
    {
        WriteLine(LevelOf(kind), OperationHeader(kind), operation);
    }

    template <class Operation, class Text>
    TraceReport(Kind kind, const Operation& operation, const Text& text) : m_lock(*Trace::GetMutex())
    {
        WriteLine(LevelOf(kind), Header(kind), operation, text);
    }

    TraceReport(const TraceReport&) = delete;
    TraceReport& operator=(const TraceReport&) = delete;

    template <class... Args>
    void Detail(const char* format, const Args&... args) noexcept
    {
        WriteLine(Trace::LEVEL_INFO, format, args...);
    }

    template <class... Args>
    void VerboseDetail(const char* format, const Args&... args) noexcept
    {
        WriteLine(Trace::LEVEL_VERBOSE, format, args...);
    }

private:
    static Trace::Level LevelOf(Kind kind)
    {
        switch (kind) {
        case INFO:
            return Trace::LEVEL_INFO;
        case VERBOSE:
            return Trace::LEVEL_VERBOSE;
        default:
            return Trace::LEVEL_WARNING;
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

    template <class... Args>
    static void WriteLine(Trace::Level level, const char* format, const Args&... args) noexcept
    {
        if (!Trace::IsTaken(level)) {
            return;
        }
        switch (level) {
        case Trace::LEVEL_WARNING:
            Trace::WriteWarning(format, args...);
            break;
        case Trace::LEVEL_INFO:
            Trace::WriteInfo(format, args...);
            break;
        default:
            Trace::WriteVerbose(format, args...);
            break;
        }
    }

    Mutex::scoped_lock m_lock;
};

} // namespace Nodrik
