#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace Qv2 {
class IUserClient;
}

namespace Tovera {

// What the store borrows from its neighbours: the session component (5),
// the device's package name and the wall clock. Each is one replaceable
// function, so the store can be driven without a logged-in session:
//
//   DepositSession hooks = DepositSession::Defaults();
//   hooks.now = [&] { return fakeSeconds; };
//   DepositSession::Set(hooks);        // tests only; Set(Defaults()) after
//
// Main thread only.
struct DepositSession {
    typedef std::function<void(const std::string& lc)> LcCallback;

    // The session component has started and holds a user client.
    std::function<bool()> ready;
    std::function<std::shared_ptr<Qv2::IUserClient>()> userClient;
    // Asks for a fresh login code; the callback runs on the main thread,
    // or never when the session cannot ask.
    std::function<void(LcCallback)> queryLcEncode;
    std::function<std::uint32_t(const std::shared_ptr<Qv2::IUserClient>&)> accountId;
    std::function<std::int32_t(const std::shared_ptr<Qv2::IUserClient>&)> vipLevel;
    std::function<std::string()> packageName;
    // The local wall clock in whole seconds.
    std::function<std::int64_t()> now;

    static DepositSession Defaults();
    static DepositSession Get();
    static void Set(const DepositSession& hooks);
};

} // namespace Tovera
