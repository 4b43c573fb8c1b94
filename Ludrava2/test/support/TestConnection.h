#pragma once
// A concrete legacy connection that records its hooks, for driving the state machine
// against the test server.
//
//   TestConnection c;
//   c.Open(server.Port());
//   ASSERT_TRUE(StepUntil(c, [&] { return c.GetTransmitStatus() == Transmitter::TS_CONNECTED; }));

#include <cstdint>
#include <string>
#include <vector>

#include "UserClient/Transport/Transmitter.h"

class TestConnection : public QvLegacy::Transmitter {
public:
    struct Received {
        uint8_t type;
        std::vector<uint8_t> payload;
    };

    ~TestConnection() = default;

    QvLegacy::WynStatus Open(uint16_t port, int16_t protocolVersion = 3, int connectTimeoutMs = 5000,
                             int socketBuffers = 2);

    bool Saw(const std::string& hook) const;
    std::size_t CountOf(const std::string& hook) const;

    std::string userName = "alice";
    std::string password = "secret-pw";
    uint32_t checkKey = 0;
    uint8_t loginType = 1;
    bool acceptCommands = true;
    bool throwOnCommand = false;
    bool reconnectable = false;

    std::vector<std::string> hooks;
    std::vector<Received> commands;
    std::vector<QvLegacy::PERMISSION_TYPE> denials;

    using Transmitter::SetTransmitStatus;

protected:
    void LoginInformation() override;
    void OnTimeout() override;
    void OnReady() override { hooks.push_back("OnReady"); }
    void OnNetworkFail() override { hooks.push_back("OnNetworkFail"); }
    void OnConnect() override { hooks.push_back("OnConnect"); }
    void OnDisconnect() override { hooks.push_back("OnDisconnect"); }
    void OnReconnect() override { hooks.push_back("OnReconnect"); }
    void OnOverFlow() override { hooks.push_back("OnOverFlow"); }
    void OnAccessDenied(QvLegacy::PERMISSION_TYPE permission) override;
    bool OnCommand(uint8_t type, const void* data, uint16_t length) override;
    bool IsReconnectable() override { return reconnectable; }
};
