#pragma once

#include <string>

namespace Tovera {

// What the configuration natives ask of the device component (id 2), which
// implements it beside IComp; called on Java threads, so it answers under
// the component's own lock.
class IDeviceForJava {
public:
    virtual ~IDeviceForJava() = default;

    // The address found by the area-and-IP look-up; empty until it arrives.
    virtual std::string GetIp() = 0;

protected:
    IDeviceForJava() = default;
    IDeviceForJava(const IDeviceForJava&) = default;
    IDeviceForJava& operator=(const IDeviceForJava&) = default;
};

} // namespace Tovera
