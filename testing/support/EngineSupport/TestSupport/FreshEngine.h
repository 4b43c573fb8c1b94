#pragma once

#include "TestSupport/TempFolder.h"

#include <string>

namespace TestSupport {

// The engine as a fresh process finds it, over a fresh writable folder, for
// the life of one test:
//
//   TestSupport::FreshEngine engine(ORVANTIX_SAMPLE_APP);   // the resource root
//   Engine::Director::GetInstance().StepFrame(1.0f / 60);
//
// Construction and destruction both reset the frame loop and the file
// utilities, purge the user defaults and the cache purge counts; the
// writable folder goes with the object. Main thread only, like the engine.
class FreshEngine {
public:
    explicit FreshEngine(const std::string& resourceRoot);
    ~FreshEngine();
    FreshEngine(const FreshEngine&) = delete;
    FreshEngine& operator=(const FreshEngine&) = delete;

    // The writable folder; ends with "/".
    const std::string& Writable() const { return m_writable.Path(); }

private:
    TempFolder m_writable;
};

} // namespace TestSupport
