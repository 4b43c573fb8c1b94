#pragma once

namespace Tovera {

// An entered component that hears when the platform session goes up or down
// (main thread). A component that starts while the session is already up
// hears OnBaseConnected() during its start.
class INetObserver {
public:
    virtual ~INetObserver() = default;
    virtual void OnBaseConnected() = 0;
    virtual void OnBaseDisconnected(int reason) = 0;

protected:
    INetObserver() = default;
    INetObserver(const INetObserver&) = default;
    INetObserver& operator=(const INetObserver&) = default;
};

} // namespace Tovera
