#pragma once

#include <cstdint>
#include <string>

namespace Tovera {

// What the Java natives ask of the session component (id 5), which
// implements it beside IComp. The first two are called on Java threads and
// must read under the session's own lock; OnLineLoginResult is called on
// the main thread.
class ISessionForJava {
public:
    // The session's facts the Java side reads; all empty without a session.
    struct SessionFacts {
        bool hasSession = false;
        std::string userName;
        std::string nickname; // UTF-8
        std::uint32_t accountId = 0;
    };

    virtual ~ISessionForJava() = default;

    // The session's account id, 0 without a session.
    virtual std::uint32_t GetAccountIdForJava() = 0;
    virtual SessionFacts GetSessionFactsForJava() = 0;
    virtual void OnLineLoginResult(bool ok, const std::string& text, const std::string& code) = 0;

protected:
    ISessionForJava() = default;
    ISessionForJava(const ISessionForJava&) = default;
    ISessionForJava& operator=(const ISessionForJava&) = default;
};

} // namespace Tovera
