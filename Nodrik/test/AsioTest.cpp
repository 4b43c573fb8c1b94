#include "Nodrik/Asio.h"
#include "Nodrik/DeadlineTimer.h"
#include "Nodrik/IpAddress.h"
#include "Nodrik/ThreadManager.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/ThreadNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Nodrik;
using TestSupport::Eventually;
using TestSupport::HasThreadNamed;

TEST(AsioTest, WellKnownAddressesBringUpTheSharedService)
{
    if (Asio::IoServiceManager::GetExistingInstance()) {
        GTEST_SKIP() << "needs a process in which nothing has used the service yet";
    }
    EXPECT_EQ(IpAddress::Any().ToString(), "0.0.0.0");
    ASSERT_NE(Asio::IoServiceManager::GetExistingInstance(), nullptr);
    EXPECT_EQ(IpAddress::Loopback().ToString(), "127.0.0.1");
    EXPECT_EQ(Asio::IoServiceManager::GetInstance()->GetNumThreads(), 1u);
    EXPECT_TRUE(HasThreadNamed("Asio::IoServiceManager::DoRun 0"));
}

TEST(AsioTest, ManyActiveTimersGetMoreServiceThreads)
{
    Asio::IoServiceManager* manager = Asio::IoServiceManager::GetInstance();
    std::vector<std::unique_ptr<Asio::DeadlineTimer>> timers;
    for (int i = 0; i < 600; ++i) {
        timers.emplace_back(new Asio::DeadlineTimer);
        timers.back()->Start([] {}, 3600u * 1000u);
    }
    EXPECT_EQ(manager->GetNumActiveTimers(), 600u);
    // One more thread for every 256 active timers beyond the first thread.
    EXPECT_EQ(manager->GetNumThreads(), 2u);
    EXPECT_TRUE(HasThreadNamed("Asio::IoServiceManager::DoRun 1"));
    timers.clear();
    EXPECT_TRUE(Eventually([&] { return manager->GetNumActiveTimers() == 0; }));
}
