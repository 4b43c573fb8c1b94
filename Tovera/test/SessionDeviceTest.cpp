#include <gtest/gtest.h>

#include "Tovera/components/DeviceUtility.h"
#include "Tovera/components/ISessionDevice.h"
#include "Tovera/components/TaskQueue.h"

namespace {

// The session reads the device component through its own interface.
TEST(SessionDeviceTest, TheDeviceComponentIsSeenThroughTheSessionsInterface)
{
    auto device = std::make_shared<Tovera::DeviceUtility>();
    std::shared_ptr<Tovera::ISessionDevice> view = Tovera::SessionDeviceOf(device);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetUserClientType(true), 1057u);
    EXPECT_EQ(view->GetVersion(), device->GetVersion());
    std::string lc = "kept";
    EXPECT_EQ(view->GetUserLC(lc), device->GetUserLC(lc));

    // The view holds the component weakly: once it is gone, answers are empty.
    device.reset();
    EXPECT_EQ(view->GetUserClientType(true), 0u);
    EXPECT_EQ(view->GetVersion(), "");

    EXPECT_EQ(Tovera::SessionDeviceOf(std::make_shared<Tovera::TaskQueue>()), nullptr);
    EXPECT_EQ(Tovera::SessionDeviceOf(nullptr), nullptr);
}

} // namespace
