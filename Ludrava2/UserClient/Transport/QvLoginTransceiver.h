#pragma once
// The account-login connection that the session component drives itself, before any
// user client exists: logs in with a platform account or a login-code token, receives a
// fresh check key, the target base server and a login code, and sends the login
// transfer request when the server asks for it.
//
//   Qv2::QvLoginTransceiver login(0);
//   login.SetRequestTransfer(request);
//   login.Connect(parameters);                  // or FacebookConnect for a login code
//   ... MainProcess() once per frame until IsGranted() && IsTargetReceived() ...
//   Qv2::ConnectParameters next = login.GetConnectParameters();  // endpoint, check key
//   login.Disconnect();  ... MainProcess() until GetConnectState() == CS_DISCONNECTED
//
// Used only on the thread that steps it (the main thread). The login code and the
// passwords it carries never reach a trace.

#include <cstdint>
#include <string>

#include "Nodrik/IpAddress.h"
#include "Qv2/ConnectParameters.h"
#include "Qv2/LoginTransferRequest.h"
#include "Qv2/Types/ProtocolValues.h"
#include "UserClient/Transport/Transmitter.h"

namespace Qv2 {

class QvLoginTransceiver : public QvLegacy::Transmitter {
public:
    enum ConnectState : uint32_t {
        CS_INITIAL = 0,
        CS_CONNECT_FAILED = 1,
        CS_CONNECTING = 2,
        CS_ACCESS_DENIED = 3,
        CS_READY = 4,
        CS_DISCONNECTED = 5,
        CS_RETRIES_EXHAUSTED = 6,
    };
    enum AccountCommandType : uint8_t {
        L2U_NEW_CHECK_KEY = 0x0B,
        U2L_CHECK_KEY_RECEIVED = 0x0C,
        L2U_TARGET_BASE = 0x0F,
        L2U_TRANSFER_REQUESTED = 0x10,
        L2U_RESUME_REQUESTED = 0x1E,
        U2L_LOGIN_TRANSFER_REQUEST = 0x1F,
        L2U_LOGIN_RESULT = 0x1F,
    };
    enum LoginResultCode : uint8_t {
        LOGIN_RESULT_OK = 1,
        LOGIN_RESULT_NEEDS_VERIFICATION = 9,
        LOGIN_RESULT_SERVER_MESSAGE = 0x23,
    };
    static constexpr uint32_t kDenyReasonServerMessage = 30;
    static constexpr const char* kProductTag = "Ludrava2";

    explicit QvLoginTransceiver(uint32_t resume);
    virtual ~QvLoginTransceiver();

    // Account login. Only in CS_INITIAL or CS_DISCONNECTED; otherwise throws.
    void Connect(const ConnectParameters& parameters);
    // Login with a login-code token: userName's first 33 bytes fill the credential area.
    void FacebookConnect(const ConnectParameters& parameters);
    // Login with the user name and a check key, without a password.
    void ProceedConnectWithCheckKey(const ConnectParameters& parameters);
    void SetRequestTransfer(const QvLegacy::LOGIN_TRANSFER_REQUEST& request) { m_transferRequest = request; }

    std::string GetLoginCode() const { return m_loginCode; }
    ConnectState GetConnectState() const { return m_connectState; }
    uint32_t GetDenyReason() const { return m_denyReason; }
    bool IsGranted() const { return m_granted; }
    bool IsTargetReceived() const { return m_targetReceived; }
    bool IsNeedsVerification() const { return m_needsVerification; }
    bool IsReconnectableFlag() const { return m_reconnectable; }
    uint32_t GetConnectAttempts() const { return m_connectAttempts; }
    const std::string& GetServerMessage() const { return m_serverMessage; }
    // The kept parameters: the base server's endpoint and the check key once received.
    const ConnectParameters& GetConnectParameters() const { return m_parameters; }
    const std::string& GetUserName() const { return m_userName; }
    const Nodrik::IpEndpoint& GetEndpoint() const { return m_endpoint; }

protected:
    void HostInitialize() override;
    void LoginInformation() override {}
    void OnConnect() override {}
    void OnReady() override;
    void OnDisconnect() override;
    void OnReconnect() override;
    void OnAccessDenied(QvLegacy::PERMISSION_TYPE permission) override;
    bool OnCommand(uint8_t type, const void* data, uint16_t length) override;
    bool IsReconnectable() override { return m_reconnectable; }

private:
    enum class Road { ACCOUNT, LOGIN_CODE, CHECK_KEY };

    void StartConnect(const ConnectParameters& parameters, Road road);
    bool OnTargetBase(const uint8_t* data, uint16_t length);
    bool OnLoginResult(const uint8_t* data, uint16_t length);

    std::string m_userName;
    Nodrik::IpEndpoint m_endpoint;
    ConnectState m_connectState = CS_INITIAL;
    uint32_t m_denyReason = 0;
    ConnectParameters m_parameters;
    bool m_granted = false;
    bool m_targetReceived = false;
    bool m_reconnectable = false;
    uint32_t m_connectAttempts = 0;
    bool m_needsVerification = false;
    std::string m_loginCode;
    QvLegacy::LOGIN_TRANSFER_REQUEST m_transferRequest;
    uint32_t m_resume;
    std::wstring m_wideText; // kept for layout; nothing reads it
    std::string m_serverMessage;
};

} // namespace Qv2
