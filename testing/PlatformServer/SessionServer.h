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
#include <string>
#include <vector>

#include "PlatformServer/TestServer.h"

namespace PlatformTest {

using Bytes = std::vector<uint8_t>;

void PutWide(Bytes& out, const std::string& ascii);  // [u16 units][UTF-16LE], ASCII text only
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
    uint32_t refillC = 0xFFFFFFFF;  // no refill result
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
    uint8_t transferResult = 0;    // 0 grants the transfer
    bool answerTransfer = true;    // false: the request is never answered
    bool completeTransfer = true;  // send the completion and close after the grant
};

// A login server script that logs the client in and grants a transfer to basePort on
// loopback; every connection is served the same way.
Server::Script LoginHop(uint16_t basePort, LoginHopOptions options = LoginHopOptions());

// Logs the client in, waits for the registration (U2B 0x16) and answers with the user
// information; false when a step does not come.
bool AcceptRegistration(Peer& peer, const UserInfoSpec& info, Packet* registration = nullptr);

// Echoes keep-alives until the client sends the logout (U2B 0x15) or closes; true on logout.
bool ServeUntilLogout(Peer& peer, int timeoutMs);

}  // namespace PlatformTest
