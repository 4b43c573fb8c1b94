#include "Engine/Application.h"

#include <gtest/gtest.h>

namespace {

class HeadlessApp : public Engine::Application {
public:
    bool OnLaunchFinished() override { return true; }
    void OnEnterBackground() override {}
    void OnEnterForeground() override {}
};

TEST(ApplicationOpenURLTest, RecordsTheLastAddressAndRefusesTheEmptyOne)
{
    HeadlessApp app;
    EXPECT_EQ("", app.GetLastOpenedURL());
    EXPECT_TRUE(app.OpenURL("https://store.example/app/1"));
    EXPECT_TRUE(app.OpenURL("https://store.example/app/2"));
    EXPECT_EQ("https://store.example/app/2", app.GetLastOpenedURL());
    EXPECT_FALSE(app.OpenURL(""));
    EXPECT_EQ("https://store.example/app/2", app.GetLastOpenedURL());
}

} // namespace
