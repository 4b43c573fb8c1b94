#include "UserClient/Transport/LoginTransceiver.h"

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/Transport/ConnectionSteps.h"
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

} // namespace

LoginTransceiver::LoginTransceiver() = default;

LoginTransceiver::~LoginTransceiver() = default;

void LoginTransceiver::Connect(const ConnectParameters& parameters)
{
    ConnectionSteps::RequireConnectable(m_connectState == CS_INITIAL || m_connectState == CS_DISCONNECTED, __LINE__,
                                        kSourceFile, ConnectionSteps::kConnectStateCondition);
    ConnectionSteps::TargetRemote(*this, parameters, m_userName, m_endpoint);
    m_denyReason = 0;
    m_transferState = TRANSFER_NONE;

    m_granted = ConnectParameters();
    m_granted.userName = parameters.userName;
    m_granted.password = parameters.password;
    m_granted.gameId = parameters.gameId;
    m_granted.userClientType = parameters.userClientType;
    m_granted.registrationFlag = parameters.registrationFlag;

    SetUserNameSecret(ConnectionSteps::FillLoginBlock(m_loginBlock, parameters, "Assign", true));
    m_connectState = ConnectionSteps::StateAfterConnect(ConnectionSteps::ConnectConfigured(*this, s_config),
                                                        CS_CONNECTING, CS_CONNECT_FAILED);
}

void LoginTransceiver::RequestTransfer(const std::string& initGameName)
{
    uint8_t content[QvLegacy::kMaxPayloadLength];
    Nodrik::MemoryWriter writer(content, sizeof(content));
    bool written = true;
    try {
        writer.WriteUint32(s_config.GetUintValue("BaseId"));
        writer.WriteString(initGameName);
    } catch (const Nodrik::Exception&) {
        written = false; // a name that cannot fit one packet
    }
    if (!written || SendData(U2L_REQUEST_TRANSFER, content, static_cast<uint16_t>(writer.GetWrittenSize())) !=
                        QvLegacy::WYN_STATUS_DONE) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "RequestTransfer", "SendData() failed");
        report.Detail("  state: %u", static_cast<unsigned>(GetTransmitStatus()));
    }
    m_transferState = TRANSFER_REQUESTED;
}

void LoginTransceiver::OnReady()
{
    m_connectState = CS_READY;
}

void LoginTransceiver::OnDisconnect()
{
    m_connectState = ConnectionSteps::StateAfterDisconnect(m_connectState);
}

uint32_t LoginTransceiver::MapDenyReason(QvLegacy::PERMISSION_TYPE permission)
{
    return ConnectionSteps::DenyReason(permission, ConnectionSteps::DeniedBy::LOGIN);
}

void LoginTransceiver::OnAccessDenied(QvLegacy::PERMISSION_TYPE permission)
{
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::INFO, "OnAccessDenied");
        report.Detail("  userName: %s, permissionType: %d", TraceableUserName(), static_cast<int>(permission));
        report.Detail("  remote IP: %s", std::string(GetRemoteHost()));
        ConnectionSteps::TraceDenyDetail(permission, ConnectionSteps::DeniedBy::LOGIN);
    }
    m_denyReason = MapDenyReason(permission);
    m_connectState = CS_ACCESS_DENIED;
}

void LoginTransceiver::WarnUnexpected(const char* commandName) const
{
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", commandName);
    report.Detail("  userName: %s", TraceableUserName());
}

bool LoginTransceiver::OnPermitTransfer(const uint8_t* data, uint16_t length)
{
    // [u8 result][string ip][u16 port], read whole before any field is used.
    uint8_t result = 0;
    std::string ip;
    uint16_t port = 0;
    if (!ConnectionSteps::TryDecode(data, length, [&](Nodrik::MemoryReader& reader) {
            result = reader.ReadUint8();
            ip = reader.ReadString();
            port = reader.ReadUint16();
        })) {
        return false;
    }

    if (m_transferState != TRANSFER_REQUESTED) {
        WarnUnexpected("Unexpected command L2U_PERMIT_TRANSFER");
        return true;
    }
    if (result != TRANSFER_RESULT_ALLOWED) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Transfer rejected");
        report.Detail("  userName: %s, result: %s", TraceableUserName(),
                      Translate(static_cast<TransferResult>(result)));
        m_transferState = TRANSFER_REJECTED;
        return true;
    }
    Nodrik::IpAddress address;
    if (!QvLegacy::ParsePeerAddress(ip, port, address)) {
        // The server names where the client goes next: only a plain IPv4 address is taken.
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Invalid transfer address");
        report.Detail("  userName: %s, port: %u", TraceableUserName(), static_cast<unsigned>(port));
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
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Unknown command");
        report.Detail("  commandType: %u", static_cast<unsigned>(type));
        return true;
    }
    }
}

} // namespace Qv2
