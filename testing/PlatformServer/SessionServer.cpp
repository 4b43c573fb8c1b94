/*
 * Builds the payloads a session server sends and plays its side of a connection, from login to
 * logout. LoginHop and AccountLogin return complete scripts that greet a client and pass it on to
 * another address. AcceptRegistration handles the login and registration on a new connection;
 * ServeLobby or ServeUntilLogout can then take over, as neither reads a login itself. The payload
 * builders append untagged fields, so the order of the Put calls is the wire format.
 */
#include "PlatformServer/SessionServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace PlatformTest {

// The length counts characters, and each gets a zero high byte: "AB" becomes 02 00 41 00 42 00.
// This holds for ASCII only, as a multi-byte character would be split into several units.
void PutWide(Bytes& out, const std::string& ascii)
{
    PutU16(out, static_cast<uint16_t>(ascii.size()));
    for (char c : ascii) {
        PutU8(out, static_cast<uint8_t>(c));
        PutU8(out, 0);
    }
}

// Takes seven bytes: a two-byte year, month, day and three zeros.
void PutDate(Bytes& out, uint16_t year, uint8_t month, uint8_t day)
{
    PutU16(out, year);
    PutU8(out, month);
    PutU8(out, day);
    PutU8(out, 0);
    PutU8(out, 0);
    PutU8(out, 0);
}

void PutBytes(Bytes& out, const Bytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes CurrencyPayload(const CurrencySpec& currency)
{
    Bytes b;
    PutU32(b, currency.type);
    // The name goes out twice, first as wide text and then as single bytes.
    PutWide(b, currency.name);
    PutString(b, currency.name);
    PutU32(b, currency.amount);
    PutU32(b, 0);                 // setting
    for (int i = 0; i < 8; ++i) { // rate 1.0 as an IEEE double
        // 1.0 is 0x3FF0000000000000, so in little-endian order only the last two bytes, F0 and 3F,
        // are not zero.
        PutU8(b, i == 6 ? 0xF0 : i == 7 ? 0x3F : 0);
    }
    PutDate(b, 2026, 1, 1);
    return b;
}

// Adding, dropping or resizing a field shifts everything after it, so the reader of this payload
// has to change in step.
Bytes UserInfoPayload(const UserInfoSpec& spec)
{
    Bytes b;
    PutString(b, spec.userName);
    PutWide(b, spec.nickname);
    PutU32(b, spec.accountId);
    PutU8(b, 1);
    PutU8(b, 2);
    PutU8(b, 3);
    PutString(b, "p1");
    PutString(b, "p2");
    PutU8(b, spec.currencyMode);
    PutU32(b, spec.money);
    // status: verified, bonus, deposits, repay, monthly feed, expires, vip, mute, deadline
    PutU8(b, 1);
    PutU32(b, 7);
    PutU32(b, 2);
    PutU32(b, 9);
    PutU8(b, 0);
    PutDate(b, 2026, 3, 4);
    PutU8(b, 5);
    PutU8(b, 0);
    PutDate(b, 2026, 5, 6);
    // refill result
    PutU8(b, 1);
    PutU32(b, 2);
    PutU32(b, spec.refillC);
    PutU32(b, 4);
    PutU8(b, 1);
    // contest recharge
    PutU32(b, 11);
    PutU32(b, 12);
    // The count must equal the number of entries written next, since nothing else marks where the
    // list ends.
    PutU16(b, static_cast<uint16_t>(spec.currencies.size()));
    for (const auto& currency : spec.currencies) PutBytes(b, CurrencyPayload(currency));
    PutU16(b, 1); // one refill item
    PutU32(b, 1);
    PutU32(b, 2);
    PutU32(b, 3);
    PutU8(b, 1);
    PutU32(b, spec.vipLevel);
    return b;
}

Bytes ThemeListPart(uint32_t sequenceId, bool last, const std::vector<ThemeSpec>& themes)
{
    Bytes b;
    PutU32(b, sequenceId);
    PutU8(b, last ? 1 : 0);
    PutU16(b, static_cast<uint16_t>(themes.size()));
    for (const auto& theme : themes) {
        PutString(b, theme.name);
        PutWide(b, theme.name + " title");
        // Empty wide text still takes its two length bytes.
        PutWide(b, "");
        PutU32(b, 100);
        PutU32(b, theme.numPlayers);
        PutU32(b, 10);
        PutU32(b, 1);
        PutU8(b, 15);
        PutU16(b, 0); // no custom status
    }
    return b;
}

Bytes PermitJoinPayload(uint8_t result, uint32_t gameIndex, uint32_t themeId, const std::string& themeName,
                        const std::string& themeTitle)
{
    Bytes b;
    PutU8(b, result);
    PutU32(b, gameIndex);
    PutU32(b, themeId);
    PutString(b, themeName);
    PutWide(b, themeTitle);
    return b;
}

Bytes PermitLeavePayload(bool rejected, uint32_t gameIndex, const std::string& themeName)
{
    Bytes b;
    PutU8(b, rejected ? 1 : 0);
    PutU32(b, gameIndex);
    PutU32(b, 0);
    PutString(b, themeName);
    PutU8(b, 0);
    PutU32(b, 0);
    PutU32(b, 0xFFFFFFFF);
    PutU32(b, 1);
    PutU8(b, 0);
    return b;
}

// Three content bytes make a payload of 7 + 3 = 10. The length field has 16 bits, so the content
// has to stay below 65536 bytes.
Bytes Envelope(uint32_t index, uint8_t innerType, const Bytes& inner)
{
    Bytes b;
    PutU32(b, index);
    PutU8(b, innerType);
    PutU16(b, static_cast<uint16_t>(inner.size()));
    PutBytes(b, inner);
    return b;
}

Server::Script LoginHop(uint16_t basePort, LoginHopOptions options)
{
    // The options are captured by value, so the script can run after the caller's own copy is
    // gone.
    return [basePort, options](Peer& peer) {
        LoginRecord login;
        if (!peer.ReadLogin(login) || !peer.Grant(login, 0x5EED0001)) return;
        Packet request;
        if (!peer.ReadType(0x11, request)) return;
        if (!options.answerTransfer) {
            peer.ServeKeepAlive(30000);
            return;
        }
        Bytes permit{options.transferResult};
        PutString(permit, "127.0.0.1");
        PutU16(permit, basePort);
        peer.Send(0x11, permit);
        // A refusal still carries the address and port. Only a zero result with completeTransfer
        // set goes on to the closing 0x14; otherwise the connection is kept up without it.
        if (options.transferResult != 0 || !options.completeTransfer) {
            peer.ServeKeepAlive(30000);
            return;
        }
        peer.Send(0x14, {});
        // The login server's part ends with the transfer: it closes its side and lets the
        // client close, so nothing unread turns the close into a reset.
        peer.ShutdownWrite();
        peer.WaitForClientClose(10000);
    };
}

bool AcceptRegistration(Peer& peer, const UserInfoSpec& info, Packet* registration)
{
    LoginRecord login;
    if (!peer.ReadLogin(login) || !peer.Grant(login, 0x5EED0002)) return false;
    Packet packet;
    if (!peer.ReadType(0x16, packet)) return false;
    // The caller may pass null. A packet is copied out only once the registration has arrived,
    // before the reply goes out.
    if (registration != nullptr) *registration = packet;
    peer.Send(0x17, UserInfoPayload(info));
    return true;
}

// Reads and drops commands until 0x15 arrives. False means a failed read, a stop or the end of the
// time.
bool ServeUntilLogout(Peer& peer, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Packet packet;
    while (std::chrono::steady_clock::now() < deadline && !peer.Stopping()) {
        // The deadline covers the whole call, so each read gets only what remains: after 300 of
        // 1000 ms, 700. Time may run out between the loop test and this line, hence the clamp to
        // zero below.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (!peer.ReadCommand(packet, static_cast<int>(left > 0 ? left : 0))) return false;
        if (packet.type == 0x15) return true;
    }
    return false;
}

namespace {

const uint32_t kLobbyGameIndex = 1;

} // namespace

// Answers commands by type until the client logs out, which is the only way to get true. Time
// running out, a stop, a failed read and the scripted close all give false.
bool ServeLobby(Peer& peer, const LobbySpec& lobby, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Packet packet;
    uint32_t sequence = 1;
    int lcQueries = 0;
    // Kept from the join so that the leave reply can name the same theme; it is empty if no join
    // came first.
    std::string joinedTheme;
    for (uint8_t service : lobby.availableServices) peer.Send(0x15, Bytes{service, 1});
    while (std::chrono::steady_clock::now() < deadline && !peer.Stopping()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (!peer.ReadCommand(packet, static_cast<int>(left > 0 ? left : 0))) return false;
        if (packet.type == 0x15) return true;
        if (packet.type == 0x11) {
            peer.Send(0x11, ThemeListPart(sequence++, true, lobby.themes));
        } else if (packet.type == 0x12 && packet.payload.size() >= 2) {
            // Join by theme name ([string name]...): permitted, as game index 1.
            const std::size_t length = packet.payload[0] | (packet.payload[1] << 8);
            // The stated name length is limited to the bytes present, so a short packet gives a
            // shortened name.
            joinedTheme.assign(packet.payload.begin() + 2,
                               packet.payload.begin() + 2 + std::min(length, packet.payload.size() - 2));
            peer.Send(0x12, PermitJoinPayload(0, kLobbyGameIndex, 120001, joinedTheme, joinedTheme));
        } else if (packet.type == 0x88 && lobby.game && packet.payload.size() >= 7) {
            // [u32 index][u8 type][u16 length][content]
            const std::size_t length = packet.payload[5] | (packet.payload[6] << 8);
            const Bytes content(packet.payload.begin() + 7,
                                packet.payload.begin() + 7 + std::min(length, packet.payload.size() - 7));
            // The game callback may return several replies, sent in order, or none. Each is
            // wrapped with the lobby's own game index, whatever index the client wrote.
            for (const auto& [type, reply] : lobby.game(packet.payload[4], content)) {
                peer.Send(0x80, Envelope(kLobbyGameIndex, type, reply));
            }
        } else if (packet.type == 0x88) {
            // A game command comes back to the room as it went out.
            peer.Send(0x80, packet.payload);
        } else if (packet.type == 0x13) {
            peer.Send(0x13, PermitLeavePayload(false, kLobbyGameIndex, joinedTheme));
        } else if (packet.type == 0x28 && packet.payload.size() >= 3) {
            // [u8 result 0][u8 game id][u8 flag][string code]
            Bytes reply{0, packet.payload[1], packet.payload[2]};
            PutString(reply, lobby.loginCode);
            peer.Send(0x28, reply);
            // The reply precedes the close, so with a limit of 2 the client gets both answers and
            // then loses the connection. The count starts at 1, so a limit of zero never closes.
            if (++lcQueries == lobby.closeAfterLcQueries) {
                peer.Close();
                return false;
            }
        } else if (lobby.otherPackets) {
            lobby.otherPackets(peer, packet);
        }
    }
    return false;
}

namespace {

Bytes NewCheckKeyPayload(uint32_t key)
{
    // The block is 44 bytes with the key in its last four, at the same offset as in a LoginRecord.
    Bytes b(0x2C, 0);
    for (int i = 0; i < 4; ++i) b[0x28 + i] = static_cast<uint8_t>((key >> (8 * i)) & 0xFF);
    return b;
}

Bytes TargetPayload(const std::string& ip, uint16_t port)
{
    Bytes b(0x32, 0);
    const std::string tag = "Ludrava2";
    std::memcpy(b.data(), tag.data(), tag.size());
    std::memcpy(b.data() + 32, ip.data(), std::min<std::size_t>(ip.size(), 16));
    b[0x30] = static_cast<uint8_t>(port & 0xFF);
    b[0x31] = static_cast<uint8_t>(port >> 8);
    return b;
}

// Stops at the first zero or at the full width. The caller must make sure that the field lies
// inside the bytes.
std::string FieldText(const Bytes& bytes, std::size_t offset, std::size_t width)
{
    const auto begin = bytes.begin() + static_cast<long>(offset);
    const auto end = std::find(begin, begin + static_cast<long>(width), 0);
    return std::string(begin, end);
}

} // namespace

// Either refuses the login or walks the client through key and target, waiting for its answer at
// each step. A read that fails ends the script.
Server::Script AccountLogin(AccountLoginOptions options)
{
    return [options](Peer& peer) {
        LoginRecord login;
        if (!peer.ReadLogin(login)) return;
        // A negative refusedLogins refuses each connection; a value of 2 refuses indexes 0 and 1
        // and lets index 2 through. Permission 1 is never refused.
        if (options.permission != 1 && (options.refusedLogins < 0 || peer.Index() < options.refusedLogins)) {
            peer.Send(1, login.WithPermission(options.permission).Bytes());
            peer.WaitForClientClose(10000);
            return;
        }
        LoginRecord granted = login;
        // The reply password is used only along with a reply name; otherwise the client's own
        // fields go back.
        if (!options.nameInReply.empty()) {
            granted = login.WithUserName(options.nameInReply).WithPassword(options.passwordInReply);
        }
        // The grant carries key 0; the configured key follows in the 0x0B packet.
        if (!peer.Grant(granted, 0)) return;
        // The transfer is asked for first, so the request is out before the client has what it
        // needs to move on and close.
        Packet request;
        peer.Send(0x10, {});
        if (!peer.ReadType(0x1F, request)) return;
        peer.Send(0x0B, NewCheckKeyPayload(options.checkKey));
        Packet keyReceived;
        // The target address is held back until the client confirms the key.
        if (!peer.ReadType(0x0C, keyReceived)) return;
        peer.Send(0x0F, TargetPayload("127.0.0.1", options.targetPort));
        peer.WaitForClientClose(10000);
    };
}

bool ParseTransferRequest(const Bytes& payload, TransferRequestRecord& out)
{
    // The fields add up to 4 + 1 + 64 + 3 + 2 + 2 + 1 + 16 + 19 = 112 bytes, so this one check
    // covers all the fixed offsets below.
    if (payload.size() != 112) return false;
    out.loginType = GetU32(payload, 0);
    out.verifyResult = payload[4];
    out.verifyTicket.assign(payload.begin() + 5, payload.begin() + 69);
    out.verifyTail.assign(payload.begin() + 69, payload.begin() + 72);
    // The game id is signed: FF FF reads as -1, while the client type after it stays unsigned.
    out.gameId = static_cast<int16_t>(payload[72] | (payload[73] << 8));
    out.userClientType = static_cast<uint16_t>(payload[74] | (payload[75] << 8));
    out.flag = payload[76];
    out.applicationVersion = FieldText(payload, 77, 16);
    out.deviceId = FieldText(payload, 93, 19);
    return true;
}

} // namespace PlatformTest
