#pragma once
// The login transfer request (112 bytes, little-endian) that the account-login connection
// sends as the payload of command 0x1F when the login server asks for it.
//
//   QvLegacy::LOGIN_TRANSFER_REQUEST request;
//   request.loginType = 1;
//   request.SetApplicationVersion("1.2.3");
//   uint8_t bytes[QvLegacy::LOGIN_TRANSFER_REQUEST::kSize];
//   request.WriteTo(bytes);

#include <cstddef>
#include <cstdint>
#include <string>

namespace QvLegacy {

struct LOGIN_TRANSFER_REQUEST {
    static constexpr std::size_t kSize = 112;

    uint32_t loginType = 1;
    uint8_t verifyResult = 0;
    char verifyTicket[64] = {};
    char verifyTail[3] = {};
    int16_t gameId = 0;
    uint16_t userClientType = 0x101;
    uint8_t flag = 0;
    char applicationVersion[16] = {}; // zero-terminated, at most 15 characters
    char deviceId[19] = {};           // zero-terminated, at most 18 characters

    // Texts longer than their field are cut so that the terminating zero fits.
    void SetApplicationVersion(const std::string& text);
    void SetDeviceId(const std::string& text);

    void WriteTo(uint8_t out[kSize]) const;
    // False, leaving the record as it was, unless at least kSize bytes are given and each
    // text ends with a zero inside its field.
    bool ReadFrom(const uint8_t* bytes, std::size_t length);
};

} // namespace QvLegacy
