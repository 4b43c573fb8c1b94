#pragma once
// What a platform connection needs to log in. Copies copy every field.
//
//   Qv2::ConnectParameters p;
//   p.userName = "alice";
//   p.password = secret;            // never traced
//   p.server = Nodrik::IpAddress("10.0.0.1");
//   p.port = 4000;
//
// For a login-code login userName holds the 32 decoded bytes of the code and a zero byte
// (33 bytes, zeros possible inside) and loginType is 99.

#include <cstdint>
#include <string>

#include "Nodrik/IpAddress.h"

namespace Qv2 {

struct ConnectParameters {
    std::string userName;
    std::string password;
    Nodrik::IpAddress server;
    uint16_t port = 0;
    std::string initGameName;
    int16_t gameId = -3;
    uint32_t userClientType = 0;
    uint8_t registrationFlag = 0;
    uint32_t checkKey = 0;
    uint32_t reconnectInterval = 0; // ms between reconnect attempts
    uint32_t reconnectRetries = 0;  // 0: no reconnect
    uint32_t loginType = 1;
};

} // namespace Qv2
