#pragma once
// The connection to a verify-code server: it sends the typed code of a
// picture and keeps what the server answers (the picture, the result record
// or a refusal). No login block is filled on this connection.
//
//   auto verify = std::make_shared<Qv2::VerifyTransceiver>();
//   if (verify->DoProceedConnect("10.0.0.5", 9100)) {
//       ... verify->MainProcess() once per frame until GetResultState() == RESULT_PICTURE ...
//       verify->RequestToVerifyPic("alice", 4711);
//       ... MainProcess() until RESULT_VERIFIED (the connection then closes itself) or RESULT_REFUSED
//   }
//
// Stepped on one thread only (the main thread). A reply shorter than its
// layout is an invalid command: the connection closes instead of reading
// past the payload, so the caller sees RESULT_CLOSED.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "UserClient/Transport/Transmitter.h"

namespace Qv2 {

// What reply 12 carries, as the login's transfer request and connect
// parameters take it. The 76 bytes are [u8 result][3 unused][u32 check key]
// [64 ticket][3 tail][1 unused], little-endian.
struct VerifyResultRecord {
    static constexpr std::size_t kSize = 76;
    static constexpr std::size_t kTicketSize = 64;
    static constexpr std::size_t kTailSize = 3;

    std::uint8_t result = 0;
    std::uint32_t checkKey = 0;
    std::array<char, kTicketSize> ticket{};
    std::array<char, kTailSize> tail{};

    static VerifyResultRecord Read(const std::uint8_t (&bytes)[kSize]);
};

class VerifyTransceiver : public QvLegacy::Transmitter {
public:
    enum ResultState : std::int32_t {
        RESULT_CREATED = -1,
        RESULT_CONNECTING = 0,
        RESULT_READY = 1,
        RESULT_CONNECT_FAILED = 2,
        RESULT_CLOSED = 4,
        RESULT_PICTURE = 5,
        RESULT_VERIFIED = 6,
        RESULT_REFUSED = 7,
    };
    enum CommandType : std::uint8_t {
        U2V_VERIFY_PICTURE = 11,
        V2U_PICTURE = 11,
        V2U_RESULT = 12,
        V2U_REFUSAL = 13,
    };
    static constexpr std::size_t kPictureSize = 1536;
    static constexpr std::size_t kRequestSize = 24;
    static constexpr std::size_t kAccountField = 20;

    VerifyTransceiver();
    virtual ~VerifyTransceiver();

    // Result 0, then a scrambled connect to that server; false (result 2) when
    // the connect could not be started.
    bool DoProceedConnect(const std::string& address, std::uint16_t port);
    // Sends command 11; false when nothing could be queued (not connected).
    bool RequestToVerifyPic(const std::string& account, std::int32_t code);
    // The 24 bytes of command 11: the account's first 19 bytes, zero-filled to
    // 20, then the code as a little-endian i32.
    static std::array<std::uint8_t, kRequestSize> MakeVerifyRequest(const std::string& account, std::int32_t code);

    std::int32_t GetResultState() const { return m_resultState; }
    const std::uint8_t (&GetPicture() const)[kPictureSize] { return m_picture; }
    const std::uint8_t (&GetResultRecord() const)[VerifyResultRecord::kSize] { return m_resultRecord; }

    // Public so that the reply decoder can be driven on its own.
    bool OnCommand(std::uint8_t type, const void* data, std::uint16_t length) override;

protected:
    void HostInitialize() override {}
    void LoginInformation() override {}
    // The model bounds its own waits; the transmitter's time-outs close nothing here.
    void OnTimeout() override {}
    void OnReady() override { m_resultState = RESULT_READY; }
    void OnNetworkFail() override {}
    void OnConnect() override {}
    void OnDisconnect() override { m_resultState = RESULT_CLOSED; }
    void OnAccessDenied(QvLegacy::PERMISSION_TYPE /*permission*/) override {}
    bool IsSendReadyToRemote() override { return true; }
    bool CheckReadyCondition() override { return true; }

private:
    std::int32_t m_resultState = RESULT_CREATED;
    std::uint8_t m_picture[kPictureSize] = {};
    std::uint8_t m_resultRecord[VerifyResultRecord::kSize] = {};
};

} // namespace Qv2
