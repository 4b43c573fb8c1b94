#pragma once
// The user client's first hop: logs in to the login server, asks for a transfer to a
// base server and receives that server's address.
//
//   Qv2::LoginTransceiver login;
//   login.Connect(parameters);
//   ... MainProcess() until GetConnectState() == CS_READY ...
//   login.RequestTransfer(parameters.initGameName);
//   ... MainProcess() until GetTransferState() == TRANSFER_PERMITTED ...
//   Qv2::ConnectParameters base = login.GetGrantedParameters();   // endpoint + check key
//
// Used only on the thread that steps it.

#include <cstdint>
#include <string>

#include "Nodrik/IpAddress.h"
#include "Qv2/ConnectParameters.h"
#include "Qv2/Types/ProtocolValues.h"
#include "UserClient/Transport/Transmitter.h"

namespace Qv2 {

class LoginTransceiver : public QvLegacy::Transmitter {
public:
    enum ConnectState : uint32_t {
        CS_INITIAL = 0,
        CS_CONNECT_FAILED = 1,
        CS_CONNECTING = 2,
        CS_ACCESS_DENIED = 3,
        CS_READY = 4,
        CS_DISCONNECTED = 5,
    };
    enum TransferState : uint32_t {
        TRANSFER_NONE = 0,
        TRANSFER_REQUESTED = 1,
        TRANSFER_REJECTED = 2,
        TRANSFER_PERMITTED = 3,
        TRANSFER_CANCELED = 4,
        TRANSFER_COMPLETE = 5,
    };
    enum LoginCommandType : uint8_t {
        U2L_REQUEST_TRANSFER = 0x11,
        L2U_PERMIT_TRANSFER = 0x11,
        L2U_CANCEL_TRANSFER = 0x13,
        L2U_COMPLETE_TRANSFER = 0x14,
    };

    LoginTransceiver();
    virtual ~LoginTransceiver();

    // Only in CS_INITIAL or CS_DISCONNECTED; otherwise throws.
    void Connect(const ConnectParameters& parameters);
    // Sends [u32 BaseId][string initGameName] as command 0x11.
    void RequestTransfer(const std::string& initGameName);

    ConnectState GetConnectState() const { return m_connectState; }
    TransferState GetTransferState() const { return m_transferState; }
    uint32_t GetDenyReason() const { return m_denyReason; }
    // The connect's user name, password, game id, client type and flag; once a transfer is
    // permitted also the base server's endpoint and the check key.
    const ConnectParameters& GetGrantedParameters() const { return m_granted; }
    const std::string& GetUserName() const { return m_userName; }
    const Nodrik::IpEndpoint& GetEndpoint() const { return m_endpoint; }

    static uint32_t MapDenyReason(QvLegacy::PERMISSION_TYPE permission);

protected:
    void LoginInformation() override {}
    void OnConnect() override {}
    void OnReady() override;
    void OnDisconnect() override;
    void OnAccessDenied(QvLegacy::PERMISSION_TYPE permission) override;
    bool OnCommand(uint8_t type, const void* data, uint16_t length) override;

private:
    bool OnPermitTransfer(const uint8_t* data, uint16_t length);
    void WarnUnexpected(const char* commandName) const;

    std::string m_userName;
    Nodrik::IpEndpoint m_endpoint;
    ConnectState m_connectState = CS_INITIAL;
    uint32_t m_denyReason = 0;
    ConnectParameters m_granted;
    TransferState m_transferState = TRANSFER_NONE;
};

} // namespace Qv2
