#include "Qv2/LoginTransferRequest.h"

#include <algorithm>
#include <cstring>

namespace QvLegacy {

namespace {

constexpr std::size_t kLoginTypeOffset = 0x00;
constexpr std::size_t kVerifyResultOffset = 0x04;
constexpr std::size_t kVerifyTicketOffset = 0x05;
constexpr std::size_t kVerifyTailOffset = 0x45;
constexpr std::size_t kGameIdOffset = 0x48;
constexpr std::size_t kUserClientTypeOffset = 0x4A;
constexpr std::size_t kFlagOffset = 0x4C;
constexpr std::size_t kApplicationVersionOffset = 0x4D;
constexpr std::size_t kDeviceIdOffset = 0x5D;

void PutLe(uint8_t* out, uint32_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

uint32_t GetLe(const uint8_t* in, std::size_t bytes)
{
    uint32_t value = 0;
    for (std::size_t i = bytes; i > 0; --i) {
        value = (value << 8) | in[i - 1];
    }
    return value;
}

template <std::size_t N>
void AssignText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

void LOGIN_TRANSFER_REQUEST::SetApplicationVersion(const std::string& text) { AssignText(applicationVersion, text); }

void LOGIN_TRANSFER_REQUEST::SetDeviceId(const std::string& text) { AssignText(deviceId, text); }

void LOGIN_TRANSFER_REQUEST::WriteTo(uint8_t out[kSize]) const
{
    std::memset(out, 0, kSize);
    PutLe(out + kLoginTypeOffset, loginType, 4);
    out[kVerifyResultOffset] = verifyResult;
    std::memcpy(out + kVerifyTicketOffset, verifyTicket, sizeof(verifyTicket));
    std::memcpy(out + kVerifyTailOffset, verifyTail, sizeof(verifyTail));
    PutLe(out + kGameIdOffset, static_cast<uint16_t>(gameId), 2);
    PutLe(out + kUserClientTypeOffset, userClientType, 2);
    out[kFlagOffset] = flag;
    std::memcpy(out + kApplicationVersionOffset, applicationVersion, sizeof(applicationVersion));
    std::memcpy(out + kDeviceIdOffset, deviceId, sizeof(deviceId));
}

bool LOGIN_TRANSFER_REQUEST::ReadFrom(const uint8_t* bytes, std::size_t length)
{
    if (length < kSize) {
        return false;
    }
    loginType = GetLe(bytes + kLoginTypeOffset, 4);
    verifyResult = bytes[kVerifyResultOffset];
    std::memcpy(verifyTicket, bytes + kVerifyTicketOffset, sizeof(verifyTicket));
    std::memcpy(verifyTail, bytes + kVerifyTailOffset, sizeof(verifyTail));
    gameId = static_cast<int16_t>(GetLe(bytes + kGameIdOffset, 2));
    userClientType = static_cast<uint16_t>(GetLe(bytes + kUserClientTypeOffset, 2));
    flag = bytes[kFlagOffset];
    std::memcpy(applicationVersion, bytes + kApplicationVersionOffset, sizeof(applicationVersion));
    std::memcpy(deviceId, bytes + kDeviceIdOffset, sizeof(deviceId));
    return true;
}

}  // namespace QvLegacy
