/*
 * Runs the login and the command traffic of the connection to the base server. Connect prepares
 * the target and login block and starts the transport, whose callbacks then move m_state on to
 * ready, denied or disconnected. Sends for games and services meet in SendEnvelope, which lets
 * them through only in S_READY. Received commands go to the owner, and the result decides whether
 * the connection carries on.
 */
#include "UserClient/Transport/BaseTransceiver.h"

#include <exception>

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Qv2/RedirectCommand.h"
#include "UserClient/Transport/ConnectionSteps.h"
#include "UserClient/Transport/LegacyProtocolVersion.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/BaseTransceiver";

// The third column is the default, so a connect waits with a timeout of 10000 and 30 socket
// buffers unless configured otherwise.
const ConfigTuple kConfigTuples[] = {
    {CONFIG_TUPLE_BOOL, "DisabledFlowControl", 0},
    {CONFIG_TUPLE_UINT, "ConnectTimeout", 10000},
    {CONFIG_TUPLE_UINT, "NumSocketBuffers", 30},
    {CONFIG_TUPLE_UINT, "NumReceivePackets", 1},
};
// The 4 is the number of rows in kConfigTuples and has to change with the table.
const ConfigSection s_config("BaseTransceiver", kConfigTuples, 4);

} // namespace

BaseTransceiver::BaseTransceiver(UserClient* owner) : m_owner(owner)
{
    // Read once per object, so a later change of the setting does not reach an existing
    // connection.
    const uint32_t perStep = s_config.GetUintValue("NumReceivePackets");
    if (perStep == 0) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "BaseTransceiver",
                                   "Config value NumReceivePackets can't be 0");
        NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "BaseTransceiver");
    }
    SetCommandsPerStep(perStep);
}

BaseTransceiver::~BaseTransceiver() = default;

void BaseTransceiver::Connect(const ConnectParameters& parameters)
{
    // Checked before anything is written, so a refused call leaves the user name, endpoint and
    // state as they were. S_CONNECT_FAILED and S_ACCESS_DENIED are refused too, not just a live
    // connection.
    ConnectionSteps::RequireConnectable(m_state == S_INITIAL || m_state == S_DISCONNECTED, __LINE__, kSourceFile,
                                        ConnectionSteps::kBaseStateCondition);
    ConnectionSteps::TargetRemote(*this, parameters, m_userName, m_endpoint);
    // Both values belong to the previous login; without the reset, a reconnect would go on
    // reporting them through the getters.
    m_userInformationReceived = false;
    m_denyReason = 0;
    // The base server takes no login type: its byte stays 0.
    SetUserNameSecret(ConnectionSteps::FillLoginBlock(m_loginBlock, parameters, "Connect", false));
    // The target and login block have to be in place by now, because this call hands over only the
    // version, flags, buffer count and timeout.
    m_state = ConnectionSteps::StateAfterConnect(ConnectionSteps::ConnectConfigured(*this, s_config), S_CONNECTING,
                                                 S_CONNECT_FAILED);
}

// Wraps a command with its game index or service type under the given redirect type. Outside
// S_READY nothing is queued: the command is traced and lost. The detail text must take exactly
// three unsigned values, in the order state, index, command type; a send to game 0 while
// connecting traces state 2, gameIndex 0.
void BaseTransceiver::SendEnvelope(const char* operation, const char* detail, uint8_t envelopeType, uint32_t index,
                                   const Command& command)
{
    if (m_state == S_READY) {
        SendCommand(Command(envelopeType, RedirectCommandContent(index, command)));
        return;
    }
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, operation, "Not connected");
    report.Detail(detail, static_cast<unsigned>(m_state), index, static_cast<unsigned>(command.GetType()));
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

// Goes out without a redirect envelope, since the info carries its own gameIndex.
void BaseTransceiver::SendDiagnosticCommandToGame(QvLegacy::DiagnosticInfo& info)
{
    if (m_state == S_READY) {
        SendDiagnosticCommand(info);
        return;
    }
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "SendDiagnosticCommandToGame", "Not connected");
    report.Detail("  state: %u, gameIndex: %u", static_cast<unsigned>(m_state), info.gameIndex);
}

void BaseTransceiver::OnConnect()
{
    // With the default of 0 the connector's flow control is left untouched.
    if (s_config.GetBoolValue("DisabledFlowControl")) {
        GetConnector().SetFlowControl(false, 1024000);
    }
}

void BaseTransceiver::OnReady()
{
    m_state = S_READY;
}

void BaseTransceiver::OnDisconnect()
{
    m_state = ConnectionSteps::StateAfterDisconnect(m_state);
}

// Uses the base column of the deny table, so a permission can map differently here than at login:
// PERMISSION_TYPE_CHECK_KEY_IS_ZERO gives 255 here and 22 there.
uint32_t BaseTransceiver::MapDenyReason(QvLegacy::PERMISSION_TYPE permission)
{
    return ConnectionSteps::DenyReason(permission, ConnectionSteps::DeniedBy::BASE);
}

void BaseTransceiver::OnAccessDenied(QvLegacy::PERMISSION_TYPE permission)
{
    {
        // Held across both writes so that the detail line stays next to its heading; a failed
        // version check, for example, writes two lines. The block releases it before the state
        // changes.
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteInfo("Access denied by Base, permissionType: %u", static_cast<unsigned>(permission));
        ConnectionSteps::TraceDenyDetail(permission, ConnectionSteps::DeniedBy::BASE);
    }
    m_denyReason = MapDenyReason(permission);
    m_state = S_ACCESS_DENIED;
}

bool BaseTransceiver::OnCommand(uint8_t type, const void* data, uint16_t length)
{
    try {
        m_owner->OnCommand(type, data, length);
    } catch (...) {
        // An exception from the owner stops here and becomes a false result, so it does not unwind
        // through the transport code.
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Callbacks process command failed");
        report.Detail("  commandType: %u, length: %u", static_cast<unsigned>(type), static_cast<unsigned>(length));
        return false;
    }
    // Set only after the owner has handled the command, so the flag being true means the user
    // information was processed, not merely received.
    if (type == kUserInformationCommand) {
        m_userInformationReceived = true;
    }
    return true;
}

void BaseTransceiver::OnReceiveDiagnosticCommand(const QvLegacy::DiagnosticInfo& info)
{
    m_owner->OnReceiveDiagnosticCommand(info);
}

} // namespace Qv2
