#include "Tovera/components/DeviceUtility.h"
#include "Tovera/components/ISessionDevice.h"

namespace Tovera {

namespace {

// The device component seen through the session's interface.
class DeviceUtilityForSession : public ISessionDevice {
public:
    explicit DeviceUtilityForSession(const std::shared_ptr<DeviceUtility>& device) : m_device(device) {}

    std::uint32_t GetUserClientType(bool android) override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device ? static_cast<std::uint32_t>(device->GetUserClientType(android)) : 0;
    }
    std::string GetVersion() override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device ? device->GetVersion() : std::string();
    }
    std::string GetDeviceId(bool web) override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device ? device->GetDeviceId(web) : std::string();
    }
    std::string GetNewDeviceId(bool web) override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device ? device->GetNewDeviceId(web) : std::string();
    }
    std::string GetUUIDFromAppStorage(bool web) override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device ? device->GetUUIDFromAppStorage(web) : std::string();
    }
    std::string GetUUIDFromDeviceStorage(bool web) override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device ? device->GetUUIDFromDeviceStorage(web) : std::string();
    }
    void RequestUserLC(bool web) override
    {
        if (std::shared_ptr<DeviceUtility> device = m_device.lock()) {
            device->RequestUserLC(web);
        }
    }
    bool GetUserLC(std::string& lc) override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device && device->GetUserLC(lc);
    }
    std::string GetLastErrorText() override
    {
        std::shared_ptr<DeviceUtility> device = m_device.lock();
        return device ? device->GetUserLCFailure() : std::string();
    }

private:
    std::weak_ptr<DeviceUtility> m_device;
};

} // namespace

std::shared_ptr<ISessionDevice> SessionDeviceOf(const std::shared_ptr<IComp>& comp)
{
    if (std::shared_ptr<ISessionDevice> device = std::dynamic_pointer_cast<ISessionDevice>(comp)) {
        return device;
    }
    if (std::shared_ptr<DeviceUtility> device = std::dynamic_pointer_cast<DeviceUtility>(comp)) {
        return std::make_shared<DeviceUtilityForSession>(device);
    }
    return nullptr;
}

} // namespace Tovera
