#pragma once
// The user client's connection to its base server: hands every received command to the
// owner, wraps game and service commands in redirect envelopes and reports the network
// quality from the keep-alive echoes.
//
//   Qv2::BaseTransceiver base(&owner);           // owner: the user client
//   base.Connect(parameters);                    // state 2, or 1 when the connect failed
//   base.MainProcess();                          // every 20 ms on the socket thread
//   if (base.GetState() == Qv2::BaseTransceiver::S_READY) base.SendCommandToGame(0, cmd);
//
// Used only on the thread that steps it.

#include <cstdint>
#include <string>

#include "Nodrik/IpAddress.h"
#include "Qv2/Command.h"
#include "Qv2/ConnectParameters.h"
#include "Qv2/Types/ProtocolValues.h"
#include "UserClient/Transport/Transmitter.h"

namespace Qv2 {

// Receives every command the connection does not handle itself; its OnCommand may throw,
// and the connection then closes as after an invalid command.
class UserClient;

class BaseTransceiver : public QvLegacy::Transmitter {
public:
    enum State : uint32_t {
        S_INITIAL = 0,
        S_CONNECT_FAILED = 1,
        S_CONNECTING = 2,
        S_ACCESS_DENIED = 3,
        S_READY = 4,
        S_DISCONNECTED = 5,
    };

    static constexpr uint8_t kUserInformationCommand = 0x17;

    // Throws "Invalid argument" when "NumReceivePackets" is 0.
    explicit BaseTransceiver(UserClient* owner);
    virtual ~BaseTransceiver();

    // Only in S_INITIAL or S_DISCONNECTED; otherwise throws.
    void Connect(const ConnectParameters& parameters);

    void SendCommandToGame(uint32_t gameIndex, const Command& command);
    void SendPassCommandToGame(uint32_t gameIndex, const Command& command);
    void SendCommandToService(ServiceType serviceType, const Command& command);
    void SendPassCommandToService(ServiceType serviceType, const Command& command);
    void SendDiagnosticCommandToGame(QvLegacy::DiagnosticInfo& info);

    uint32_t GetNetworkQuality() const { return Transmitter::GetNetworkQuality(); }
    State GetState() const { return m_state; }
    uint32_t GetDenyReason() const { return m_denyReason; }
    bool IsUserInformationReceived() const { return m_userInformationReceived; }
    const std::string& GetUserName() const { return m_userName; }
    const Nodrik::IpEndpoint& GetEndpoint() const { return m_endpoint; }

    // Deny reason of the base connection for a permission of the server.
    static uint32_t MapDenyReason(QvLegacy::PERMISSION_TYPE permission);

protected:
    void LoginInformation() override {}
    void OnConnect() override;
    void OnReady() override;
    void OnDisconnect() override;
    void OnAccessDenied(QvLegacy::PERMISSION_TYPE permission) override;
    bool OnCommand(uint8_t type, const void* data, uint16_t length) override;
    void OnReceiveDiagnosticCommand(const QvLegacy::DiagnosticInfo& info) override;

private:
    void SendEnvelope(const char* operation, const char* detail, uint8_t envelopeType, uint32_t index,
                      const Command& command);

    std::string m_userName;
    Nodrik::IpEndpoint m_endpoint;
    State m_state = S_INITIAL;
    UserClient* m_owner;
    bool m_userInformationReceived = false;
    uint32_t m_denyReason = 0;
};

} // namespace Qv2
