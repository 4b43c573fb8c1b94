#pragma once
// A verify-code server for scripting per test: it logs the client in, sends the
// picture (reply 11), reads the typed code (command 11) and answers with the
// result record (reply 12) for the accepted code or a refusal (reply 13).
//
//   PlatformTest::VerifyServerOptions options;
//   options.picture[0] = 255;
//   PlatformTest::Server verify(PlatformTest::VerifyCodeServer(options));
//   ... after the run: verify.WaitForPacket(11, 10000, &packet), ParseVerifyRequest(packet.payload, request)
//
// Every step can be answered, left silent (the server keeps the connection and
// echoes keep-alives until the client closes) or cut by a close; the replies'
// bytes are the test's own, so short ones are one assignment away.

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformServer/TestServer.h"

namespace PlatformTest {

enum class VerifyStep { ANSWER, STALL, CLOSE };

// [u8 result][3 zero][u32 check key][64 ticket][3 tail][1 zero]; the texts are
// cut or zero-filled to their widths.
std::vector<uint8_t> VerifyResultPayload(uint8_t result, uint32_t checkKey, const std::string& ticket,
                                         const std::string& tail);

struct VerifyServerOptions {
    uint8_t permission = 1;                  // another value refuses the login
    VerifyStep picture = VerifyStep::ANSWER; // what comes after the login
    std::vector<uint8_t> pictureBytes = std::vector<uint8_t>(1536, 0);
    VerifyStep request = VerifyStep::ANSWER; // ANSWER reads the code; CLOSE closes before it
    VerifyStep verdict = VerifyStep::ANSWER; // what answers the code
    int32_t acceptedCode = 1234;             // any other code is refused
    std::vector<uint8_t> resultBytes = VerifyResultPayload(1, 0xC0DE5EED, std::string(64, 'T'), "tl!");
};
Server::Script VerifyCodeServer(VerifyServerOptions options);

// Command 11 as the server reads it.
struct VerifyRequestRecord {
    std::vector<uint8_t> accountField; // all 20 bytes
    int32_t code = 0;
};
// False unless the payload is exactly one request (24 bytes).
bool ParseVerifyRequest(const std::vector<uint8_t>& payload, VerifyRequestRecord& out);

} // namespace PlatformTest
