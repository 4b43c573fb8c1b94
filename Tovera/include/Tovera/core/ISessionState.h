#pragma once

namespace Tovera {

// What CompMgr asks of the session component (id 5) when an INetObserver
// starts: whether the platform session is up right now. The session
// component implements it beside IComp.
class ISessionState {
public:
    virtual ~ISessionState() = default;
    virtual bool IsConnected() = 0;

protected:
    ISessionState() = default;
    ISessionState(const ISessionState&) = default;
    ISessionState& operator=(const ISessionState&) = default;
};

} // namespace Tovera
