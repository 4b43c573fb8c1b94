#include "UserClient/Transport/QvLoginTransceiver.h"

#include <algorithm>
#include <cstring>

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "UserClient/Transport/LegacyProtocolVersion.h"
#include "UserClient/Transport/PeerAddress.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/QvLoginTransceiver";

const ConfigTuple kConfigTuples[] = {
    {CONFIG_TUPLE_UINT, "NumSocketBuffers", 2},
    {CONFIG_TUPLE_UINT, "ConnectTimeout", 10000},
};
const ConfigSection s_config("QvLoginTransceiver", kConfigTuples, 2);

constexpr uint16_t kCheckKeyOffset = 0x28;
constexpr uint16_t kTagSize = 32;
constexpr uint16_t kIpOffset = 32;
constexpr uint16_t kIpSize = 16;
constexpr uint16_t kPortOffset = 0x30;
constexpr uint16_t kResultTextOffset = 4;

// A text field read up to its first zero, never past its width.
std::string BoundedText(const uint8_t* data, std::size_t width)
{
    const uint8_t* end = std::find(data, data + width, 0);
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
}

uint32_t ReadU32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

QvLoginTransceiver::QvLoginTransceiver(uint32_t resume) : m_resume(resume) {}

QvLoginTransceiver::~QvLoginTransceiver() = default;

void QvLoginTransceiver::Connect(const ConnectParameters& parameters) { StartConnect(parameters, Road::ACCOUNT); }

void QvLoginTransceiver::FacebookConnect(const ConnectParameters& parameters)
{
    StartConnect(parameters, Road::LOGIN_CODE);
}

void QvLoginTransceiver::ProceedConnectWithCheckKey(const ConnectParameters& parameters)
{
    StartConnect(parameters, Road::CHECK_KEY);
}

void QvLoginTransceiver::StartConnect(const ConnectParameters& parameters, Road road)
{
    if (m_connectState != CS_INITIAL && m_connectState != CS_DISCONNECTED) {
        Nodrik::ThrowException(
            __LINE__, kSourceFile, "Connect",
            Nodrik::MakeCheckFailedText("( CS_INITIAL == m_connectState ) || ( CS_DISCONNECTED == m_connectState )"));
    }
    SetRemoteAddress(parameters.server.ToString(), parameters.port);
    m_userName = parameters.userName;
    m_endpoint = Nodrik::IpEndpoint(parameters.server, parameters.port);
    m_parameters = parameters;
    m_denyReason = 0;
    m_granted = false;
    m_targetReceived = false;
    m_needsVerification = false;
    m_loginCode.clear();
    m_connectAttempts = 0;
    m_reconnectable = parameters.reconnectRetries != 0;
    if (m_reconnectable) {
        SetReconnectInterval(parameters.reconnectInterval);
    }

    m_loginBlock.Clear();
    switch (road) {
    case Road::ACCOUNT:
        m_loginBlock.SetUserName(parameters.userName, "Assign", parameters.loginType == 99);
        m_loginBlock.SetPassword(parameters.password);
        m_loginBlock.SetCheckKey(parameters.checkKey);
        break;
    case Road::LOGIN_CODE:
        m_loginBlock.SetCredentialArea(parameters.userName);
        m_loginBlock.SetCheckKey(0);
        break;
    case Road::CHECK_KEY:
        m_loginBlock.SetUserName(parameters.userName, "Assign", parameters.loginType == 99);
        m_loginBlock.SetPassword(std::string());
        m_loginBlock.SetCheckKey(parameters.checkKey);
        break;
    }
    m_loginBlock.SetLoginType(static_cast<uint8_t>(parameters.loginType & 0xFF));
    // A login-code token sits where the user name goes: it must never be traced.
    SetUserNameSecret(road == Road::LOGIN_CODE || parameters.loginType == 99);

    const QvLegacy::WynStatus status =
        Transmitter::Connect(true, QvLegacy::LegacyProtocolVersion(), true,
                             static_cast<int>(s_config.GetUintValue("NumSocketBuffers")),
                             static_cast<int>(s_config.GetUintValue("ConnectTimeout")));
    m_connectState = status == QvLegacy::WYN_STATUS_DONE ? CS_CONNECTING : CS_CONNECT_FAILED;
    m_serverMessage.clear();
}

void QvLoginTransceiver::HostInitialize()
{
    ++m_connectAttempts;
    if (m_connectAttempts == m_parameters.reconnectRetries + 1) {
        m_reconnectable = false;
        m_connectState = CS_RETRIES_EXHAUSTED;
    }
}

void QvLoginTransceiver::OnReady() { m_connectState = CS_READY; }

void QvLoginTransceiver::OnDisconnect()
{
    if (m_connectState == CS_CONNECTING) {
        m_connectState = CS_CONNECT_FAILED;
    } else if (m_connectState == CS_READY) {
        m_connectState = CS_DISCONNECTED;
    }
}

void QvLoginTransceiver::OnReconnect() { m_connectState = CS_CONNECTING; }

void QvLoginTransceiver::OnAccessDenied(QvLegacy::PERMISSION_TYPE permission)
{
    {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteInfo("INFO: %s", "OnAccessDenied");
        Nodrik::Trace::WriteInfo("  remote IP: %s", std::string(GetRemoteHost()));
    }
    m_denyReason = permission;
    m_connectState = CS_ACCESS_DENIED;
}

bool QvLoginTransceiver::OnTargetBase(const uint8_t* data, uint16_t length)
{
    if (length < kPortOffset + 2) {
        return false;
    }
    if (BoundedText(data, kTagSize) != kProductTag) {
        return true;  // a target for another product
    }
    const std::string ip = BoundedText(data + kIpOffset, kIpSize);
    const uint16_t port = static_cast<uint16_t>(data[kPortOffset] | (data[kPortOffset + 1] << 8));
    Nodrik::IpAddress address;
    if (!QvLegacy::ParsePeerAddress(ip, port, address)) {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand", "Invalid target address");
        Nodrik::Trace::WriteInfo("  port: %u", static_cast<unsigned>(port));
        return true;
    }
    m_parameters.server = address;
    m_parameters.port = port;
    m_targetReceived = true;
    return true;
}

bool QvLoginTransceiver::OnLoginResult(const uint8_t* data, uint16_t length)
{
    if (length < kResultTextOffset) {
        return false;
    }
    const uint8_t code = data[0];
    const std::string text = BoundedText(data + kResultTextOffset, length - kResultTextOffset);
    switch (code) {
    case LOGIN_RESULT_OK:
        m_checkKey = m_parameters.checkKey;
        m_granted = true;
        m_loginCode = text;
        break;
    case LOGIN_RESULT_NEEDS_VERIFICATION:
        m_needsVerification = true;
        m_denyReason = LOGIN_RESULT_NEEDS_VERIFICATION;
        break;
    case LOGIN_RESULT_SERVER_MESSAGE:
        m_serverMessage = text;
        m_denyReason = kDenyReasonServerMessage;
        m_connectState = CS_ACCESS_DENIED;
        break;
    default:
        m_denyReason = code;
        m_connectState = CS_ACCESS_DENIED;
        break;
    }
    return true;
}

bool QvLoginTransceiver::OnCommand(uint8_t type, const void* data, uint16_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    switch (type) {
    case L2U_NEW_CHECK_KEY: {
        if (length < kCheckKeyOffset + 4) {
            return false;
        }
        m_parameters.checkKey = ReadU32(bytes + kCheckKeyOffset);
        const uint8_t zero[4] = {0, 0, 0, 0};
        SendData(U2L_CHECK_KEY_RECEIVED, zero, sizeof(zero));
        m_granted = true;
        return true;
    }
    case L2U_TARGET_BASE:
        return OnTargetBase(bytes, length);
    case L2U_TRANSFER_REQUESTED:
        if (m_resume == 0) {
            uint8_t request[QvLegacy::LOGIN_TRANSFER_REQUEST::kSize];
            m_transferRequest.WriteTo(request);
            SendData(U2L_LOGIN_TRANSFER_REQUEST, request, sizeof(request));
        } else {
            Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand",
                                        "Resume play not supported on non-Windows system");
        }
        if (m_parameters.loginType != 1) {
            m_parameters.userName = m_loginBlock.GetUserName();
            m_parameters.password = m_loginBlock.GetPassword();
        }
        return true;
    case L2U_RESUME_REQUESTED:
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand", "Resume play not supported on non-Windows system");
        return true;
    case L2U_LOGIN_RESULT:
        return OnLoginResult(bytes, length);
    default:
        return true;
    }
}

}  // namespace Qv2
