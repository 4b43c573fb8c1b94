#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Tovera {

// What the session component asks of the device component (id 2): the
// facts it writes into its login records and the guest login code.
//
//   auto device = FindComp<ISessionDevice>(COMP_ID_DEVICE_UTILITY);
//   device->RequestUserLC(false);
//   std::string lc;
//   if (device->GetUserLC(lc)) { ... }   // once per frame until true
//
// The device component implements it beside IComp. Main thread only.
class ISessionDevice {
public:
    virtual ~ISessionDevice() = default;

    virtual std::uint32_t GetUserClientType(bool android) = 0;
    virtual std::string GetVersion() = 0;
    virtual std::string GetDeviceId(bool web) = 0;
    // The installation ids the web login forms carry.
    virtual std::string GetNewDeviceId(bool web) = 0;
    virtual std::string GetUUIDFromAppStorage(bool web) = 0;
    virtual std::string GetUUIDFromDeviceStorage(bool web) = 0;

    // Starts the guest login-code request (the web flow when web is true).
    virtual void RequestUserLC(bool web) = 0;
    // True once the request has finished, with the code (empty on failure).
    virtual bool GetUserLC(std::string& lc) = 0;
    // The text of the guest identity's last failure, reported when a guest
    // login ends without a code.
    virtual std::string GetLastErrorText() = 0;

protected:
    ISessionDevice() = default;
    ISessionDevice(const ISessionDevice&) = default;
    ISessionDevice& operator=(const ISessionDevice&) = default;
};

class IComp;

// What the session reads of the device component: the component itself
// when it speaks this interface, else a view of the device component
// (holding it weakly); null for any other component or none.
std::shared_ptr<ISessionDevice> SessionDeviceOf(const std::shared_ptr<IComp>& comp);

} // namespace Tovera
