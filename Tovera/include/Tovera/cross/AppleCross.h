#pragma once

#include <functional>
#include <string>

namespace Tovera {

// Sign in with Apple has no Java side on this platform: the login answers
// false and never calls back.
class AppleCross {
public:
    typedef std::function<void(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&)>
        LoginCallback;

    AppleCross() {}
    ~AppleCross() {}

    bool StartAppleLogin(const LoginCallback& result);
};

} // namespace Tovera
