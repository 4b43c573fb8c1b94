#include "UserClient/Transport/QvLoginTransceiver.h"

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/Transport/ConnectionSteps.h"
#include "UserClient/Transport/PeerAddress.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/QvLoginTransceiver";

const ConfigTuple kConfigTuples[] = {
    {CONFIG_TUPLE_UINT, "NumSocketBuffers", 2},
    {CONFIG_TUPLE_UINT, "ConnectTimeout", 10000},
};
const ConfigSection s_config("QvLoginTransceiver", kConfigTuples, 2);

// Reply layouts: the new check key is the u32 at 0x28; the target is [char[32] product
// tag][char[16] ip][u16 port]; the login result is [u8 code][3 bytes][zero-ended text].
constexpr uint32_t kCheckKeyOffset = 0x28;
constexpr uint32_t kTagSize = 32;
constexpr uint32_t kIpSize = 16;
constexpr uint32_t kResultGap = 3;

} // namespace

QvLoginTransceiver::QvLoginTransceiver(uint32_t resume) : m_resume(resume) {}

QvLoginTransceiver::~QvLoginTransceiver() = default;

void QvLoginTransceiver::Connect(const ConnectParameters& parameters)
{
    StartConnect(parameters, Road::ACCOUNT);
}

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
    ConnectionSteps::RequireConnectable(m_connectState == CS_INITIAL || m_connectState == CS_DISCONNECTED, __LINE__,
                                        kSourceFile, ConnectionSteps::kConnectStateCondition);
    ConnectionSteps::TargetRemote(*this, parameters, m_userName, m_endpoint);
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

    bool secret = false;
    switch (road) {
    case Road::ACCOUNT:
        secret = ConnectionSteps::FillLoginBlock(m_loginBlock, parameters, "Assign", true);
        break;
    case Road::LOGIN_CODE:
        secret = ConnectionSteps::FillLoginCodeBlock(m_loginBlock, parameters);
        break;
    case Road::CHECK_KEY: {
        ConnectParameters withoutPassword = parameters;
        withoutPassword.password.clear();
        secret = ConnectionSteps::FillLoginBlock(m_loginBlock, withoutPassword, "Assign", true);
        break;
    }
    }
    SetUserNameSecret(secret);

    m_connectState = ConnectionSteps::StateAfterConnect(ConnectionSteps::ConnectConfigured(*this, s_config),
                                                        CS_CONNECTING, CS_CONNECT_FAILED);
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

void QvLoginTransceiver::OnReady()
{
    m_connectState = CS_READY;
}

void QvLoginTransceiver::OnDisconnect()
{
    m_connectState = ConnectionSteps::StateAfterDisconnect(m_connectState);
}

void QvLoginTransceiver::OnReconnect()
{
    m_connectState = CS_CONNECTING;
}

void QvLoginTransceiver::OnAccessDenied(QvLegacy::PERMISSION_TYPE permission)
{
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::INFO, "OnAccessDenied");
        report.Detail("  remote IP: %s", std::string(GetRemoteHost()));
    }
    m_denyReason = permission;
    m_connectState = CS_ACCESS_DENIED;
}

bool QvLoginTransceiver::OnTargetBase(const uint8_t* data, uint16_t length)
{
    std::string tag;
    std::string ip;
    uint16_t port = 0;
    if (!ConnectionSteps::TryDecode(data, length, [&](Nodrik::MemoryReader& reader) {
            tag = ConnectionSteps::ReadFixedText(reader, kTagSize);
            ip = ConnectionSteps::ReadFixedText(reader, kIpSize);
            port = reader.ReadUint16();
        })) {
        return false;
    }
    if (tag != kProductTag) {
        return true; // a target for another product
    }
    Nodrik::IpAddress address;
    if (!QvLegacy::ParsePeerAddress(ip, port, address)) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Invalid target address");
        report.Detail("  port: %u", static_cast<unsigned>(port));
        return true;
    }
    m_parameters.server = address;
    m_parameters.port = port;
    m_targetReceived = true;
    return true;
}

bool QvLoginTransceiver::OnLoginResult(const uint8_t* data, uint16_t length)
{
    uint8_t code = 0;
    std::string text;
    if (!ConnectionSteps::TryDecode(data, length, [&](Nodrik::MemoryReader& reader) {
            code = reader.ReadUint8();
            ConnectionSteps::SkipBytes(reader, kResultGap);
            // The text ends at its zero, or at the packet's end when the zero is missing.
            text = ConnectionSteps::ReadFixedText(reader, reader.GetRemainingSize());
        })) {
        return false;
    }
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
        uint32_t checkKey = 0;
        if (!ConnectionSteps::TryDecode(bytes, length, [&](Nodrik::MemoryReader& reader) {
                ConnectionSteps::SkipBytes(reader, kCheckKeyOffset);
                checkKey = reader.ReadUint32();
            })) {
            return false;
        }
        m_parameters.checkKey = checkKey;
        uint8_t zero[4];
        Nodrik::MemoryWriter(zero, sizeof(zero)).WriteUint32(0);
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

} // namespace Qv2
