#include "UserClient/Transport/LoginTransceiver.h"

#include <algorithm>
#include <vector>

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "UserClient/Transport/LegacyProtocolVersion.h"
#include "UserClient/Transport/PeerAddress.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/LoginTransceiver";

const ConfigTuple kConfigTuples[] = {
    {CONFIG_TUPLE_UINT, "BaseId", 0xFFFFFFFFu},
    {CONFIG_TUPLE_UINT, "NumSocketBuffers", 2},
    {CONFIG_TUPLE_UINT, "ConnectTimeout", 10000},
};
const ConfigSection s_config("LoginTransceiver", kConfigTuples, 3);

}  // namespace

LoginTransceiver::LoginTransceiver() = default;

LoginTransceiver::~LoginTransceiver() = default;

void LoginTransceiver::Connect(const ConnectParameters& parameters)
{
    if (m_connectState != CS_INITIAL && m_connectState != CS_DISCONNECTED) {
        Nodrik::ThrowException(
            __LINE__, kSourceFile, "Connect",
            Nodrik::MakeCheckFailedText("( CS_INITIAL == m_connectState ) || ( CS_DISCONNECTED == m_connectState )"));
    }
    SetRemoteAddress(parameters.server.ToString(), parameters.port);
    m_userName = parameters.userName;
    m_endpoint = Nodrik::IpEndpoint(parameters.server, parameters.port);
    m_denyReason = 0;
    m_transferState = TRANSFER_NONE;

    m_granted = ConnectParameters();
    m_granted.userName = parameters.userName;
    m_granted.password = parameters.password;
    m_granted.gameId = parameters.gameId;
    m_granted.userClientType = parameters.userClientType;
    m_granted.registrationFlag = parameters.registrationFlag;

    m_loginBlock.Clear();
    m_loginBlock.SetUserName(parameters.userName, "Assign", parameters.loginType == 99);
    m_loginBlock.SetPassword(parameters.password);
    m_loginBlock.SetCheckKey(parameters.checkKey);
    m_loginBlock.SetLoginType(static_cast<uint8_t>(parameters.loginType & 0xFF));
    SetUserNameSecret(parameters.loginType == 99);

    const QvLegacy::WynStatus status =
        Transmitter::Connect(true, QvLegacy::LegacyProtocolVersion(), true,
                             static_cast<int>(s_config.GetUintValue("NumSocketBuffers")),
                             static_cast<int>(s_config.GetUintValue("ConnectTimeout")));
    m_connectState = status == QvLegacy::WYN_STATUS_DONE ? CS_CONNECTING : CS_CONNECT_FAILED;
}

void LoginTransceiver::RequestTransfer(const std::string& initGameName)
{
    const uint32_t baseId = s_config.GetUintValue("BaseId");
    const std::size_t nameLength = std::min<std::size_t>(initGameName.size(), 0xFFFF);
    std::vector<uint8_t> content;
    content.reserve(6 + nameLength);
    for (int i = 0; i < 4; ++i) {
        content.push_back(static_cast<uint8_t>((baseId >> (8 * i)) & 0xFF));
    }
    content.push_back(static_cast<uint8_t>(nameLength & 0xFF));
    content.push_back(static_cast<uint8_t>(nameLength >> 8));
    content.insert(content.end(), initGameName.begin(), initGameName.begin() + static_cast<std::ptrdiff_t>(nameLength));
    if (content.size() > QvLegacy::kMaxPayloadLength ||
        SendData(U2L_REQUEST_TRANSFER, content.data(), static_cast<uint16_t>(content.size())) !=
            QvLegacy::WYN_STATUS_DONE) {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "RequestTransfer", "SendData() failed");
        Nodrik::Trace::WriteInfo("  state: %u", static_cast<unsigned>(GetTransmitStatus()));
    }
    m_transferState = TRANSFER_REQUESTED;
}

void LoginTransceiver::OnReady() { m_connectState = CS_READY; }

void LoginTransceiver::OnDisconnect()
{
    if (m_connectState == CS_CONNECTING) {
        m_connectState = CS_CONNECT_FAILED;
    } else if (m_connectState == CS_READY) {
        m_connectState = CS_DISCONNECTED;
    }
}

uint32_t LoginTransceiver::MapDenyReason(QvLegacy::PERMISSION_TYPE permission)
{
    switch (permission) {
    case QvLegacy::PERMISSION_TYPE_UNKNOWN_USER:
    case QvLegacy::PERMISSION_TYPE_DUPLICATE:
    case QvLegacy::PERMISSION_TYPE_ACCESS_DENIED:
    case QvLegacy::PERMISSION_TYPE_VERSION_FAILED:
    case QvLegacy::PERMISSION_TYPE_USER_NAME_IS_EMPTY:
    case QvLegacy::PERMISSION_TYPE_CHECK_KEY_IS_ZERO:
    case QvLegacy::PERMISSION_TYPE_L1_ACCESS_DENIED:
    case QvLegacy::PERMISSION_TYPE_RELOGIN_TOO_FAST:
        return permission;
    default:
        return 255;
    }
}

void LoginTransceiver::OnAccessDenied(QvLegacy::PERMISSION_TYPE permission)
{
    {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteInfo("INFO: %s", "OnAccessDenied");
        Nodrik::Trace::WriteInfo("  userName: %s, permissionType: %d", TraceableUserName(),
                                 static_cast<int>(permission));
        Nodrik::Trace::WriteInfo("  remote IP: %s", std::string(GetRemoteHost()));
        switch (permission) {
        case QvLegacy::PERMISSION_TYPE_VERSION_FAILED:
            Nodrik::Trace::WriteInfo("  current protocol version: %u",
                                     static_cast<unsigned>(QvLegacy::LegacyProtocolVersion()));
            break;
        case QvLegacy::PERMISSION_TYPE_USER_IP_IS_NOT_ALLOWED:
            Nodrik::Trace::WriteInfo(" user ip is not allowed ");
            break;
        case QvLegacy::PERMISSION_TYPE_L1_ACCESS_DENIED:
            Nodrik::Trace::WriteInfo("Rejected by L1");
            break;
        case QvLegacy::PERMISSION_TYPE_RELOGIN_TOO_FAST:
            Nodrik::Trace::WriteInfo("  relogin too fast");
            break;
        default:
            break;
        }
    }
    m_denyReason = MapDenyReason(permission);
    m_connectState = CS_ACCESS_DENIED;
}

void LoginTransceiver::WarnUnexpected(const char* commandName) const
{
    Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
    Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand", commandName);
    Nodrik::Trace::WriteInfo("  userName: %s", TraceableUserName());
}

bool LoginTransceiver::OnPermitTransfer(const uint8_t* data, uint16_t length)
{
    // [u8 result][u16 ip length][ip][u16 port], checked whole before any field is used.
    if (length < 3) {
        return false;
    }
    const uint8_t result = data[0];
    const uint16_t ipLength = static_cast<uint16_t>(data[1] | (data[2] << 8));
    if (static_cast<uint32_t>(length) < 3u + ipLength + 2u) {
        return false;
    }
    const std::string ip(reinterpret_cast<const char*>(data + 3), ipLength);
    const uint16_t port = static_cast<uint16_t>(data[3 + ipLength] | (data[4 + ipLength] << 8));

    if (m_transferState != TRANSFER_REQUESTED) {
        WarnUnexpected("Unexpected command L2U_PERMIT_TRANSFER");
        return true;
    }
    if (result != TRANSFER_RESULT_ALLOWED) {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand", "Transfer rejected");
        Nodrik::Trace::WriteInfo("  userName: %s, result: %s", TraceableUserName(),
                                 Translate(static_cast<TransferResult>(result)));
        m_transferState = TRANSFER_REJECTED;
        return true;
    }
    Nodrik::IpAddress address;
    if (!QvLegacy::ParsePeerAddress(ip, port, address)) {
        // The server names where the client goes next: only a plain IPv4 address is taken.
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand", "Invalid transfer address");
        Nodrik::Trace::WriteInfo("  userName: %s, port: %u", TraceableUserName(), static_cast<unsigned>(port));
        m_transferState = TRANSFER_REJECTED;
        return true;
    }
    m_granted.server = address;
    m_granted.port = port;
    m_granted.checkKey = m_checkKey;
    m_transferState = TRANSFER_PERMITTED;
    return true;
}

bool LoginTransceiver::OnCommand(uint8_t type, const void* data, uint16_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    switch (type) {
    case L2U_PERMIT_TRANSFER:
        return OnPermitTransfer(bytes, length);
    case L2U_CANCEL_TRANSFER:
        if (m_transferState == TRANSFER_PERMITTED) {
            m_transferState = TRANSFER_CANCELED;
        } else {
            WarnUnexpected("Unexpected command L2U_CANCEL_TRANSFER");
        }
        return true;
    case L2U_COMPLETE_TRANSFER:
        if (m_transferState == TRANSFER_PERMITTED) {
            m_transferState = TRANSFER_COMPLETE;
        } else {
            WarnUnexpected("Unexpected command L2U_COMPLETE_TRANSFER");
        }
        return true;
    default: {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand", "Unknown command");
        Nodrik::Trace::WriteInfo("  commandType: %u", static_cast<unsigned>(type));
        return true;
    }
    }
}

}  // namespace Qv2
