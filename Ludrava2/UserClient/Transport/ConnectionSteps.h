#pragma once
// The steps every login-protocol connection takes the same way: the state check before a
// connect, where it connects to, filling the login block, the configured connect, the
// connection state's bookkeeping and the deny-reason table. The login, base and
// account-login connections call them, and so do the connections still to come
// (the session's and the verify code's), so that each step is written once.
//
//   Qv2::ConnectionSteps::RequireConnectable(state == CS_INITIAL || state == CS_DISCONNECTED,
//                                            __LINE__, kSourceFile, kConnectStateCondition);
//   Qv2::ConnectionSteps::TargetRemote(*this, parameters, m_userName, m_endpoint);
//   SetUserNameSecret(Qv2::ConnectionSteps::FillLoginBlock(m_loginBlock, parameters, "Assign", true));
//   m_state = Qv2::ConnectionSteps::StateAfterConnect(
//       Qv2::ConnectionSteps::ConnectConfigured(*this, s_config), S_CONNECTING, S_CONNECT_FAILED);

#include <cstdint>
#include <string>

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/IpAddress.h"
#include "Nodrik/MemoryReader.h"
#include "Qv2/ConnectParameters.h"
#include "Qv2/Types/ProtocolValues.h"
#include "UserClient/Transport/LoginBlock.h"
#include "UserClient/Transport/Transmitter.h"
#include "UserClient/Transport/WynStatus.h"

namespace Qv2 {
namespace ConnectionSteps {

// The connect-state checks, as their exceptions name them.
extern const char* const kBaseStateCondition;
extern const char* const kConnectStateCondition;

// The states the three connections share, by number.
enum SharedState : uint32_t {
    STATE_CONNECT_FAILED = 1,
    STATE_CONNECTING = 2,
    STATE_READY = 4,
    STATE_DISCONNECTED = 5,
};

// Throws the connect-state check of that source file unless connectable.
void RequireConnectable(bool connectable, unsigned line, const char* sourceFile, const char* condition);

// The transmitter's remote address, and the user name and endpoint the connection keeps.
void TargetRemote(QvLegacy::Transmitter& transmitter, const ConnectParameters& parameters, std::string& userName,
                  Nodrik::IpEndpoint& endpoint);

// A login-code login (login type 99) carries its token where the user name goes.
inline bool IsSecretUserName(const ConnectParameters& parameters)
{
    return parameters.loginType == 99;
}

// Clears the block and fills user name (cut to 16 bytes with the overrun warning under
// overrunOperation), password, check key and, when withLoginType, the login type byte.
// Returns whether the user name must stay out of traces.
bool FillLoginBlock(QvLegacy::LoginBlock& block, const ConnectParameters& parameters, const char* overrunOperation,
                    bool withLoginType);
// The login-code form: the token's first 33 bytes fill the credential area, check key 0.
// The user name is always secret then.
bool FillLoginCodeBlock(QvLegacy::LoginBlock& block, const ConnectParameters& parameters);

// Transmitter::Connect scrambled, with the library's protocol version and the section's
// "NumSocketBuffers" and "ConnectTimeout".
QvLegacy::WynStatus ConnectConfigured(QvLegacy::Transmitter& transmitter, const ConfigSection& section);

template <typename State>
State StateAfterConnect(QvLegacy::WynStatus status, State connecting, State failed)
{
    return status == QvLegacy::WYN_STATUS_DONE ? connecting : failed;
}

// A close while connecting is a failed attempt; a close after ready is a disconnect.
template <typename State>
State StateAfterDisconnect(State state)
{
    switch (static_cast<uint32_t>(state)) {
    case STATE_CONNECTING:
        return static_cast<State>(STATE_CONNECT_FAILED);
    case STATE_READY:
        return static_cast<State>(STATE_DISCONNECTED);
    default:
        return state;
    }
}

// Who answers a denied permission: the two tables differ only in what the base server's
// connection keeps as its own reason.
enum class DeniedBy { BASE, LOGIN };

uint32_t DenyReason(QvLegacy::PERMISSION_TYPE permission, DeniedBy by);
// The extra detail line a denial of that permission writes, if any; the caller holds the
// trace mutex around its report.
void TraceDenyDetail(QvLegacy::PERMISSION_TYPE permission, DeniedBy by);

// Reading a reply's content. decode(reader) reads every field through the reader; a
// content shorter than its fields answers false (the connection closes it as an invalid
// command) instead of throwing out of the step.
template <typename Decode>
bool TryDecode(const void* data, uint16_t length, Decode decode)
{
    Nodrik::MemoryReader reader(data, length);
    try {
        decode(reader);
    } catch (const Nodrik::Exception&) {
        return false;
    }
    return true;
}

// A fixed-width text field: width bytes are consumed, the text ends at the first zero.
std::string ReadFixedText(Nodrik::MemoryReader& reader, uint32_t width);
void SkipBytes(Nodrik::MemoryReader& reader, uint32_t count);

} // namespace ConnectionSteps
} // namespace Qv2
