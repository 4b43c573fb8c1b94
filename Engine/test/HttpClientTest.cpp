#include "Engine/HttpClient.h"

#include <gtest/gtest.h>

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    ~HttpClientTest() override { Engine::HttpClient::DestroyInstance(); }
};

TEST_F(HttpClientTest, InstanceKeepsTheConnectTimeOutUntilDestroyed)
{
    Engine::HttpClient::DestroyInstance();
    EXPECT_FALSE(Engine::HttpClient::HasInstance());

    Engine::HttpClient* client = Engine::HttpClient::GetInstance();
    EXPECT_TRUE(Engine::HttpClient::HasInstance());
    EXPECT_EQ(Engine::HttpClient::DEFAULT_CONNECT_TIMEOUT_SECONDS, client->GetTimeoutForConnect());

    client->SetTimeoutForConnect(5);
    EXPECT_EQ(client, Engine::HttpClient::GetInstance());
    EXPECT_EQ(5, Engine::HttpClient::GetInstance()->GetTimeoutForConnect());

    // A destroyed client is gone with its settings; the next one starts fresh.
    Engine::HttpClient::DestroyInstance();
    EXPECT_FALSE(Engine::HttpClient::HasInstance());
    EXPECT_EQ(Engine::HttpClient::DEFAULT_CONNECT_TIMEOUT_SECONDS,
              Engine::HttpClient::GetInstance()->GetTimeoutForConnect());
    Engine::HttpClient::DestroyInstance();
    Engine::HttpClient::DestroyInstance();  // twice is harmless
    EXPECT_FALSE(Engine::HttpClient::HasInstance());
}

} // namespace
