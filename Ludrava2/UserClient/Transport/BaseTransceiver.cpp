#include "UserClient/Transport/BaseTransceiver.h"

#include <exception>

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Qv2/RedirectCommand.h"
#include "UserClient/Transport/LegacyProtocolVersion.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/BaseTransceiver";

const ConfigTuple kConfigTuples[] = {
    {CONFIG_TUPLE_BOOL, "DisabledFlowControl", 0},
    {CONFIG_TUPLE_UINT, "ConnectTimeout", 10000},
    {CONFIG_TUPLE_UINT, "NumSocketBuffers", 30},
    {CONFIG_TUPLE_UINT, "NumReceivePackets", 1},
};
const ConfigSection s_config("BaseTransceiver", kConfigTuples, 4);

}  // namespace

BaseTransceiver::BaseTransceiver(UserClient* owner) : m_owner(owner)
{
    const uint32_t perStep = s_config.GetUintValue("NumReceivePackets");
    if (perStep == 0) {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("FAIL: %s - %s", "BaseTransceiver", "Config value NumReceivePackets can't be 0");
        NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "BaseTransceiver");
    }
    SetCommandsPerStep(perStep);
}

BaseTransceiver::~BaseTransceiver() = default;

void BaseTransceiver::Connect(const ConnectParameters& parameters)
{
    if (m_state != S_INITIAL && m_state != S_DISCONNECTED) {
        Nodrik::ThrowException(__LINE__, kSourceFile, "Connect",
                               Nodrik::MakeCheckFailedText("( S_INITIAL == m_state ) || ( S_DISCONNECTED == m_state )"));
    }
    SetRemoteAddress(parameters.server.ToString(), parameters.port);
    m_userName = parameters.userName;
    m_endpoint = Nodrik::IpEndpoint(parameters.server, parameters.port);
    m_userInformationReceived = false;
    m_denyReason = 0;

    m_loginBlock.Clear();
    m_loginBlock.SetUserName(parameters.userName, "Connect", parameters.loginType == 99);
    m_loginBlock.SetPassword(parameters.password);
    m_loginBlock.SetCheckKey(parameters.checkKey);
    SetUserNameSecret(parameters.loginType == 99);

    const QvLegacy::WynStatus status =
        Transmitter::Connect(true, QvLegacy::LegacyProtocolVersion(), true,
                             static_cast<int>(s_config.GetUintValue("NumSocketBuffers")),
                             static_cast<int>(s_config.GetUintValue("ConnectTimeout")));
    m_state = status == QvLegacy::WYN_STATUS_DONE ? S_CONNECTING : S_CONNECT_FAILED;
}

void BaseTransceiver::SendEnvelope(const char* operation, const char* detail, uint8_t envelopeType, uint32_t index,
                                   const Command& command)
{
    if (m_state == S_READY) {
        SendCommand(Command(envelopeType, RedirectCommandContent(index, command)));
        return;
    }
    Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
    Nodrik::Trace::WriteWarning("WARNING: %s - %s", operation, "Not connected");
    Nodrik::Trace::WriteInfo(detail, static_cast<unsigned>(m_state), index, static_cast<unsigned>(command.GetType()));
}

void BaseTransceiver::SendCommandToGame(uint32_t gameIndex, const Command& command)
{
    SendEnvelope("SendCommandToGame", "  state: %u, gameIndex: %u, cmdType: %u", REDIRECT_TO_GAME, gameIndex, command);
}

void BaseTransceiver::SendPassCommandToGame(uint32_t gameIndex, const Command& command)
{
    SendEnvelope("SendPassCommandToGame", "  state: %u, gameIndex: %u, cmdType: %u", REDIRECT_PASS_TO_GAME, gameIndex,
                 command);
}

void BaseTransceiver::SendCommandToService(ServiceType serviceType, const Command& command)
{
    SendEnvelope("SendCommandToService", "  state: %u, serviceType: %u, cmdType: %u", REDIRECT_TO_SERVICE,
                 static_cast<uint32_t>(serviceType), command);
}

void BaseTransceiver::SendPassCommandToService(ServiceType serviceType, const Command& command)
{
    SendEnvelope("SendPassCommandToService", "  state: %u, serviceType: %u, cmdType: %u", REDIRECT_PASS_TO_SERVICE,
                 static_cast<uint32_t>(serviceType), command);
}

void BaseTransceiver::SendDiagnosticCommandToGame(QvLegacy::DiagnosticInfo& info)
{
    if (m_state == S_READY) {
        SendDiagnosticCommand(info);
        return;
    }
    Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
    Nodrik::Trace::WriteWarning("WARNING: %s - %s", "SendDiagnosticCommandToGame", "Not connected");
    Nodrik::Trace::WriteInfo("  state: %u, gameIndex: %u", static_cast<unsigned>(m_state), info.gameIndex);
}

void BaseTransceiver::OnConnect()
{
    if (s_config.GetBoolValue("DisabledFlowControl")) {
        GetConnector().SetFlowControl(false, 1024000);
    }
}

void BaseTransceiver::OnReady() { m_state = S_READY; }

void BaseTransceiver::OnDisconnect()
{
    if (m_state == S_CONNECTING) {
        m_state = S_CONNECT_FAILED;
    } else if (m_state == S_READY) {
        m_state = S_DISCONNECTED;
    }
}

uint32_t BaseTransceiver::MapDenyReason(QvLegacy::PERMISSION_TYPE permission)
{
    switch (permission) {
    case QvLegacy::PERMISSION_TYPE_UNKNOWN_USER:
    case QvLegacy::PERMISSION_TYPE_DUPLICATE:
    case QvLegacy::PERMISSION_TYPE_ACCESS_DENIED:
    case QvLegacy::PERMISSION_TYPE_VERSION_FAILED:
    case QvLegacy::PERMISSION_TYPE_USER_NAME_IS_EMPTY:
        return permission;
    default:
        return 255;
    }
}

void BaseTransceiver::OnAccessDenied(QvLegacy::PERMISSION_TYPE permission)
{
    {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteInfo("Access denied by Base, permissionType: %u", static_cast<unsigned>(permission));
        if (permission == QvLegacy::PERMISSION_TYPE_VERSION_FAILED) {
            Nodrik::Trace::WriteInfo("  current protocol version: %u",
                                     static_cast<unsigned>(QvLegacy::LegacyProtocolVersion()));
        } else if (permission == QvLegacy::PERMISSION_TYPE_USER_IP_IS_NOT_ALLOWED) {
            Nodrik::Trace::WriteInfo(" user ip is not allowed ");
        }
    }
    m_denyReason = MapDenyReason(permission);
    m_state = S_ACCESS_DENIED;
}

bool BaseTransceiver::OnCommand(uint8_t type, const void* data, uint16_t length)
{
    try {
        m_owner->OnCommand(type, data, length);
    } catch (...) {
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "OnCommand", "Callbacks process command failed");
        Nodrik::Trace::WriteInfo("  commandType: %u, length: %u", static_cast<unsigned>(type),
                                 static_cast<unsigned>(length));
        return false;
    }
    if (type == kUserInformationCommand) {
        m_userInformationReceived = true;
    }
    return true;
}

void BaseTransceiver::OnReceiveDiagnosticCommand(const QvLegacy::DiagnosticInfo& info)
{
    m_owner->OnReceiveDiagnosticCommand(info);
}

}  // namespace Qv2
