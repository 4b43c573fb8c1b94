#pragma once

namespace Tovera {

// Something the per-frame dispatcher calls once per frame on the main thread.
// dt is the time since the last frame, in seconds.
class IProcess {
public:
    virtual ~IProcess() = default;
    virtual void Process(float dt) = 0;

protected:
    IProcess() = default;
    IProcess(const IProcess&) = default;
    IProcess& operator=(const IProcess&) = default;
};

} // namespace Tovera
