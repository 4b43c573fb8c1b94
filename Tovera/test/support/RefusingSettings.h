#pragma once

#include <string>

namespace TestSupport {

// Start-up waits for the remote settings. This points them at a stored
// environment whose server refuses at once, so that a few frames end the
// wait with the stored copy:
//
//   FreshEngine engine(app);
//   PointSettingsAtARefusingServer(engine.Writable());
//   ... launch ...
//   ASSERT_TRUE(StepUntilSettingsLoaded());
//
// The writable folder ends with '/'.
void PointSettingsAtARefusingServer(const std::string& writable);

// Steps engine frames until the root's environment component has started,
// within the step deadline; answers whether it did.
bool StepUntilSettingsLoaded();

} // namespace TestSupport
