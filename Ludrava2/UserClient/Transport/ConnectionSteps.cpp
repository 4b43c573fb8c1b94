/*
 * Holds the steps that connections share when they connect, log in and are denied, so that the
 * base and login sides differ only in the arguments they pass. A connecting caller checks its
 * state, sets the remote target, fills a login block and then starts the transport. When access is
 * denied, a single table gives both the reason number and the extra trace line. The two stream
 * helpers at the end read or skip fields of fixed width. Nothing here keeps state between calls.
 */
#include "UserClient/Transport/ConnectionSteps.h"

#include <algorithm>
#include <vector>

#include "Nodrik/Trace.h"
#include "UserClient/Transport/LegacyProtocolVersion.h"

namespace Qv2 {
namespace ConnectionSteps {

// These texts go into the exception and are not evaluated, so they have to be kept in step with
// the conditions the callers really test.
const char* const kBaseStateCondition = "( S_INITIAL == m_state ) || ( S_DISCONNECTED == m_state )";
const char* const kConnectStateCondition = "( CS_INITIAL == m_connectState ) || ( CS_DISCONNECTED == m_connectState )";

namespace {

constexpr uint32_t kOtherDenyReason = 255;

enum class DenyDetail { NONE, PROTOCOL_VERSION, IP_NOT_ALLOWED, REJECTED_BY_L1, RELOGIN_TOO_FAST };

// One permission with its reason for each side. detailForBase limits only the trace line: with
// false, the base side stays silent while the login side still writes the detail.
struct DenyRow {
    QvLegacy::PERMISSION_TYPE permission;
    uint32_t baseReason;
    uint32_t loginReason;
    DenyDetail detail;
    bool detailForBase;
};

// Any permission not listed: reason 255 and no extra line.
const DenyRow kDenyTable[] = {
    {QvLegacy::PERMISSION_TYPE_UNKNOWN_USER, 2, 2, DenyDetail::NONE, false},
    {QvLegacy::PERMISSION_TYPE_DUPLICATE, 3, 3, DenyDetail::NONE, false},
    {QvLegacy::PERMISSION_TYPE_ACCESS_DENIED, 5, 5, DenyDetail::NONE, false},
    {QvLegacy::PERMISSION_TYPE_VERSION_FAILED, 9, 9, DenyDetail::PROTOCOL_VERSION, true},
    {QvLegacy::PERMISSION_TYPE_USER_NAME_IS_EMPTY, 20, 20, DenyDetail::NONE, false},
    {QvLegacy::PERMISSION_TYPE_USER_IP_IS_NOT_ALLOWED, kOtherDenyReason, kOtherDenyReason, DenyDetail::IP_NOT_ALLOWED,
     true},
    {QvLegacy::PERMISSION_TYPE_CHECK_KEY_IS_ZERO, kOtherDenyReason, 22, DenyDetail::NONE, false},
    {QvLegacy::PERMISSION_TYPE_L1_ACCESS_DENIED, kOtherDenyReason, 24, DenyDetail::REJECTED_BY_L1, false},
    {QvLegacy::PERMISSION_TYPE_RELOGIN_TOO_FAST, kOtherDenyReason, 33, DenyDetail::RELOGIN_TOO_FAST, false},
};

// Null means the permission is not listed, and both callers handle that. A found row points into
// the constant table, so it stays valid.
const DenyRow* FindDenyRow(QvLegacy::PERMISSION_TYPE permission)
{
    for (const DenyRow& row : kDenyTable) {
        if (row.permission == permission) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

// The line and source file come from the caller, so the exception names the place of the failed
// check and not this helper.
void RequireConnectable(bool connectable, unsigned line, const char* sourceFile, const char* condition)
{
    if (!connectable) {
        Nodrik::ThrowException(line, sourceFile, "Connect", Nodrik::MakeCheckFailedText(condition));
    }
}

void TargetRemote(QvLegacy::Transmitter& transmitter, const ConnectParameters& parameters, std::string& userName,
                  Nodrik::IpEndpoint& endpoint)
{
    transmitter.SetRemoteAddress(parameters.server.ToString(), parameters.port);
    userName = parameters.userName;
    endpoint = Nodrik::IpEndpoint(parameters.server, parameters.port);
}

// Returns whether the user name is secret, which the caller passes on to the transmitter.
bool FillLoginBlock(QvLegacy::LoginBlock& block, const ConnectParameters& parameters, const char* overrunOperation,
                    bool withLoginType)
{
    const bool secret = IsSecretUserName(parameters);
    // Clearing first keeps bytes of an earlier login out of the block, and leaves the login type
    // unset when withLoginType is false.
    block.Clear();
    block.SetUserName(parameters.userName, overrunOperation, secret);
    block.SetPassword(parameters.password);
    block.SetCheckKey(parameters.checkKey);
    if (withLoginType) {
        // Only the low byte fits the field: a login type of 0x123 is sent as 0x23.
        block.SetLoginType(static_cast<uint8_t>(parameters.loginType & 0xFF));
    }
    return secret;
}

// Takes the whole credential from parameters.userName and reads neither the password nor the check
// key of the parameters. The result is always true, so the name is treated as secret whatever it
// contains.
bool FillLoginCodeBlock(QvLegacy::LoginBlock& block, const ConnectParameters& parameters)
{
    block.Clear();
    block.SetCredentialArea(parameters.userName);
    block.SetCheckKey(0);
    block.SetLoginType(static_cast<uint8_t>(parameters.loginType & 0xFF));
    return true;
}

QvLegacy::WynStatus ConnectConfigured(QvLegacy::Transmitter& transmitter, const ConfigSection& section)
{
    // The buffer count comes before the timeout. Both are plain ints, so swapping them would still
    // compile.
    return transmitter.Connect(true, QvLegacy::LegacyProtocolVersion(), true,
                               static_cast<int>(section.GetUintValue("NumSocketBuffers")),
                               static_cast<int>(section.GetUintValue("ConnectTimeout")));
}

// A relogin that comes too fast gives 255 for the base side and 33 for login; an unlisted
// permission gives 255 for both.
uint32_t DenyReason(QvLegacy::PERMISSION_TYPE permission, DeniedBy by)
{
    const DenyRow* row = FindDenyRow(permission);
    if (row == nullptr) {
        return kOtherDenyReason;
    }
    return by == DeniedBy::BASE ? row->baseReason : row->loginReason;
}

void TraceDenyDetail(QvLegacy::PERMISSION_TYPE permission, DeniedBy by)
{
    const DenyRow* row = FindDenyRow(permission);
    // A blocked address has the flag set and is traced for both sides; a rejection by L1 is traced
    // for login only.
    if (row == nullptr || (by == DeniedBy::BASE && !row->detailForBase)) {
        return;
    }
    switch (row->detail) {
    case DenyDetail::PROTOCOL_VERSION:
        Nodrik::Trace::WriteInfo("  current protocol version: %u",
                                 static_cast<unsigned>(QvLegacy::LegacyProtocolVersion()));
        break;
    case DenyDetail::IP_NOT_ALLOWED:
        Nodrik::Trace::WriteInfo(" user ip is not allowed ");
        break;
    case DenyDetail::REJECTED_BY_L1:
        Nodrik::Trace::WriteInfo("Rejected by L1");
        break;
    case DenyDetail::RELOGIN_TOO_FAST:
        Nodrik::Trace::WriteInfo("  relogin too fast");
        break;
    case DenyDetail::NONE:
        break;
    }
}

// Consumes exactly width bytes and returns the text before the first zero byte. With width 8,
// "abc", a zero and four more bytes give "abc"; a field without a zero gives all 8 characters.
std::string ReadFixedText(Nodrik::MemoryReader& reader, uint32_t width)
{
    std::string field(width, '\0');
    reader.Read(&field[0], width);
    // Without this cut the string would keep its padding and compare unequal to the same text
    // without it.
    field.erase(std::find(field.begin(), field.end(), '\0'), field.end());
    return field;
}

// Moves the reader on by reading into a buffer that is thrown away, so each call allocates count
// bytes.
void SkipBytes(Nodrik::MemoryReader& reader, uint32_t count)
{
    std::vector<uint8_t> skipped(count);
    reader.Read(skipped.data(), count);
}

} // namespace ConnectionSteps
} // namespace Qv2
