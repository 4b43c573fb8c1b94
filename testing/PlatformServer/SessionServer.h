#pragma once
// The login-server hop and the base server of a platform session, for scripting per test
// on top of Server and Peer.
//
//   PlatformTest::Server base([](PlatformTest::Peer& peer) {
//       if (!PlatformTest::AcceptRegistration(peer, PlatformTest::UserInfoSpec())) return;
//       peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 2, 120001, "Mahjong", "Mahjong"));
//       PlatformTest::ServeUntilLogout(peer, 20000);
//   });
//   PlatformTest::Server login(PlatformTest::LoginHop(base.Port()));
//
// The payloads are written from the byte layouts alone (little-endian; strings are
// [u16 length][bytes], wide strings [u16 units][UTF-16LE], date-times 7 bytes), so the
// client's decoders are checked instead of shared.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PlatformServer/TestServer.h"

namespace PlatformTest {

using Bytes = std::vector<uint8_t>;

void PutWide(Bytes& out, const std::string& ascii); // [u16 units][UTF-16LE], ASCII text only
void PutDate(Bytes& out, uint16_t year, uint8_t month, uint8_t day);
void PutBytes(Bytes& out, const Bytes& bytes);

struct CurrencySpec {
    uint32_t type = 2;
    std::string name = "DIA";
    uint32_t amount = 0;
};

struct UserInfoSpec {
    std::string userName = "alice";
    std::string nickname = "Alice";
    uint32_t accountId = 1001;
    uint8_t currencyMode = 1;
    uint32_t money = 500;
    uint32_t refillC = 0xFFFFFFFF; // no refill result
    std::vector<CurrencySpec> currencies = {CurrencySpec{2, "DIA", 40}};
    uint32_t vipLevel = 3;
};

struct ThemeSpec {
    std::string name;
    uint32_t numPlayers = 0;
};

Bytes CurrencyPayload(const CurrencySpec& currency);
Bytes UserInfoPayload(const UserInfoSpec& spec);
Bytes ThemeListPart(uint32_t sequenceId, bool last, const std::vector<ThemeSpec>& themes);
Bytes PermitJoinPayload(uint8_t result, uint32_t gameIndex, uint32_t themeId, const std::string& themeName,
                        const std::string& themeTitle);
// Permitted (or not) leave, followed by a refill record without a result.
Bytes PermitLeavePayload(bool rejected, uint32_t gameIndex, const std::string& themeName);
// [u32 index][u8 inner type][u16 inner length][inner content]
Bytes Envelope(uint32_t index, uint8_t innerType, const Bytes& inner);

struct LoginHopOptions {
    uint8_t transferResult = 0;   // 0 grants the transfer
    bool answerTransfer = true;   // false: the request is never answered
    bool completeTransfer = true; // send the completion and close after the grant
};

// A login server script that logs the client in and grants a transfer to basePort on
// loopback; every connection is served the same way.
Server::Script LoginHop(uint16_t basePort, LoginHopOptions options = LoginHopOptions());

// Logs the client in, waits for the registration (U2B 0x16) and answers with the user
// information; false when a step does not come.
bool AcceptRegistration(Peer& peer, const UserInfoSpec& info, Packet* registration = nullptr);

// Echoes keep-alives until the client sends the logout (U2B 0x15) or closes; true on logout.
bool ServeUntilLogout(Peer& peer, int timeoutMs);

// What a base server's lobby answers until the logout: the theme list for every theme query
// (U2B 0x11), the login code for every login-code query (U2B 0x28), and one game room: a
// join of any theme (0x12) is permitted as game index 1, game commands (0x88) come back to
// the room unchanged (0x80), a leave (0x13) is permitted.
struct LobbySpec {
    std::vector<ThemeSpec> themes = {ThemeSpec{"Mahjong", 3}};
    std::string loginCode = "0412345678";
    int closeAfterLcQueries = 0; // > 0: the server closes after answering that many
    // Set: the room's game server. Each game command (inner type and content) is answered
    // with the commands it returns (raw contents, sent in the room's envelope) instead of
    // coming back unchanged.
    std::function<std::vector<std::pair<uint8_t, Bytes>>(uint8_t type, const Bytes& content)> game;
    // Services whose state 1 (available) the lobby sends as it opens.
    std::vector<uint8_t> availableServices;
    // Packets the lobby does not answer itself go here, e.g. a service's commands.
    std::function<void(Peer&, const Packet&)> otherPackets;
};
bool ServeLobby(Peer& peer, const LobbySpec& lobby, int timeoutMs);

// The account-login server that the session component talks to before any session exists:
// grants the login, asks for the transfer request, hands out a fresh check key and names the
// session's next server (targetPort on loopback).
struct AccountLoginOptions {
    uint16_t targetPort = 0;
    uint32_t checkKey = 0x5EED0003;
    uint8_t permission = 1;      // another value refuses the login with it as the reason
    int refusedLogins = -1;      // >= 0: only that many first connections are refused
    std::string nameInReply;     // non-empty: the account name the server returns
    std::string passwordInReply; // with nameInReply: the password it returns
};
Server::Script AccountLogin(AccountLoginOptions options);

// The transfer request (112 bytes) an account-login client sent, as the server reads it.
struct TransferRequestRecord {
    uint32_t loginType = 0;
    uint8_t verifyResult = 0;
    std::string verifyTicket; // 64 bytes
    std::string verifyTail;   // 3 bytes
    int16_t gameId = 0;
    uint16_t userClientType = 0;
    uint8_t flag = 0;
    std::string applicationVersion; // up to its first zero
    std::string deviceId;           // up to its first zero
};
// False unless the payload is exactly one request.
bool ParseTransferRequest(const Bytes& payload, TransferRequestRecord& out);

} // namespace PlatformTest
