#pragma once
// Collects every trace line (verbose and up) while it lives, for tests that check what
// the library reports and what it must never report.
//
//   TraceCapture trace;
//   ... code under test ...
//   EXPECT_TRUE(trace.Contains("Command length overflow"));
//   EXPECT_FALSE(trace.Contains(password));

#include <mutex>
#include <string>
#include <vector>

#include "Nodrik/Trace.h"

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& fragment) const;
    std::size_t Count(const std::string& fragment) const;
    void Clear();

private:
    class Listener;
    Listener* m_listener;
    Nodrik::Trace::ListenerHolder m_holder;
};
