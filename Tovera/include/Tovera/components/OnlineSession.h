#pragma once

#include <functional>
#include <memory>

#include "Qv2/UserClient.h"

namespace Tovera {

// The platform session that the online components (game room, service
// channels, prizes) work on: the one the session component holds, or none.
//
//   if (std::shared_ptr<Qv2::IUserClient> session = OnlineSession()) { ... }
//
// Main thread. The only place those components look the session up.
std::shared_ptr<Qv2::IUserClient> OnlineSession();

// Whether the session component (5) has started, as the online components'
// IsReadyToStart asks.
bool IsSessionCompStarted();

// Tests put a session of their own in place of the session component's;
// an empty function restores the normal lookup.
void SetOnlineSessionForTest(std::function<std::shared_ptr<Qv2::IUserClient>()> lookup);

} // namespace Tovera
