#pragma once

#include "support/RecordingComp.h"

#include "Nodrik/Trace.h"
#include "TestSupport/FreshEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// One run of the real framework on a fixture folder of scripts:
//
//   FrameworkRun run("startup");            // Tovera/test/fixtures/startup
//   run.factory->kinds[13] = ...;          // optional test components
//   run.Start();                           // Baal::Initailize
//   run.Frame();                           // one engine frame
//   run.log->lines                         // C++ and Lua calls, in order
//
// Scripts call TestLog(text) to add "lua " + text to the same log. The
// writable folder is a fresh temporary folder. The destructor finalises the
// root and resets the engine.
class FrameworkRun {
public:
    explicit FrameworkRun(const std::string& fixture);
    ~FrameworkRun();

    FrameworkRun(const FrameworkRun&) = delete;
    FrameworkRun& operator=(const FrameworkRun&) = delete;

    // Initailize, then frames until the remote settings are loaded (unless
    // waitForSettings is cleared first).
    void Start();
    bool WaitForSettings();
    void Frame();
    void Frames(int count);
    // Runs frames until the log holds the line, at most limit frames;
    // answers whether it appeared. Paced frames sleep a millisecond each,
    // for work that other threads hand over.
    bool FramesUntil(const std::string& line, int limit = 100, bool paced = false);
    void Finalize();
    // Lua code run in the framework's state; false when it failed.
    bool Lua(const std::string& code);
    // The traced lines since the last call.
    std::vector<std::string> TakeTrace();

    std::string writable;
    bool waitForSettings = true;
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>();

private:
    TestSupport::FreshEngine m_engine;
    Nodrik::Trace::BufferQueueListener* m_traceBuffer;
    std::unique_ptr<Nodrik::Trace::ListenerHolder> m_trace;
};

std::string FixturePath(const std::string& fixture);

} // namespace TestSupport
