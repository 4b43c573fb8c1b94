#include "PlatformServer/VerifyServer.h"

#include <algorithm>

namespace PlatformTest {

namespace {

constexpr uint8_t kVerifyCommand = 11;
constexpr uint8_t kPictureReply = 11;
constexpr uint8_t kResultReply = 12;
constexpr uint8_t kRefusalReply = 13;
constexpr int kStallMs = 30000;

void PutField(std::vector<uint8_t>& out, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

// Leaves the connection open and silent but for keep-alives until the client closes.
void Stall(Peer& peer)
{
    peer.ServeKeepAlive(kStallMs);
}

} // namespace

std::vector<uint8_t> VerifyResultPayload(uint8_t result, uint32_t checkKey, const std::string& ticket,
                                         const std::string& tail)
{
    std::vector<uint8_t> b;
    PutU8(b, result);
    PutField(b, "", 3);
    PutU32(b, checkKey);
    PutField(b, ticket, 64);
    PutField(b, tail, 3);
    PutU8(b, 0);
    return b;
}

Server::Script VerifyCodeServer(VerifyServerOptions options)
{
    return [options](Peer& peer) {
        LoginRecord login;
        if (!peer.ReadLogin(login)) return;
        if (options.permission != 1) {
            peer.Send(1, login.WithPermission(options.permission).Bytes());
            peer.WaitForClientClose(10000);
            return;
        }
        if (!peer.Grant(login, 0)) return;
        if (options.picture == VerifyStep::STALL) return Stall(peer);
        if (options.picture == VerifyStep::CLOSE) return peer.Close();
        peer.Send(kPictureReply, options.pictureBytes);
        if (options.request == VerifyStep::CLOSE) return peer.Close();
        Packet packet;
        VerifyRequestRecord request;
        if (!peer.ReadType(kVerifyCommand, packet, kStallMs) || !ParseVerifyRequest(packet.payload, request)) return;
        if (options.verdict == VerifyStep::STALL) return Stall(peer);
        if (options.verdict == VerifyStep::CLOSE) return peer.Close();
        if (request.code == options.acceptedCode) {
            peer.Send(kResultReply, options.resultBytes);
        } else {
            peer.Send(kRefusalReply, {});
        }
        peer.WaitForClientClose(10000);
    };
}

bool ParseVerifyRequest(const std::vector<uint8_t>& payload, VerifyRequestRecord& out)
{
    if (payload.size() != 24) return false;
    out.accountField.assign(payload.begin(), payload.begin() + 20);
    out.code = static_cast<int32_t>(GetU32(payload, 20));
    return true;
}

} // namespace PlatformTest
