#pragma once
// The records a base server sends to a session, in their wire layouts, and the content
// records of the commands that carry them. Every record reads itself with a bounds-checked
// MemoryReader: a short payload throws the reader's exception and leaves the record as
// far as it was read.
//
//   Qv2::UserStatus status;
//   Nodrik::MemoryReader reader(data, length);
//   status.ReadFromStream(reader);

#include <cstdint>
#include <string>
#include <vector>

#include "Nodrik/DateTime.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/SharedBuffer.h"
#include "Qv2/Currency.h"

namespace Qv2 {

// The permission numbers of the legacy protocol; 0 until a denial.
using AccessDenyReason = uint32_t;
// 254 none yet, 24 the app disconnected, 5 closed by the base server, 6 connection reset.
using UserDisconnectReason = uint32_t;
using LeaveGameReason = uint32_t;
// The state a base server sends for a service: 1 available.
using ServiceUserState = uint32_t;
// Numbered by the app and the server; the session passes it through.
using WebPageKind = uint32_t;

constexpr UserDisconnectReason kDisconnectReasonNone = 254;
constexpr UserDisconnectReason kDisconnectReasonByUser = 24;
constexpr UserDisconnectReason kDisconnectReasonClosedByBase = 5;
constexpr UserDisconnectReason kDisconnectReasonReset = 6;

struct ThemeInfo {
    std::string themeName;
    std::wstring themeTitle;
    std::wstring themeDesc;
    uint32_t maxPlayers = 0;
    uint32_t numPlayers = 0;
    uint32_t maxRooms = 0;
    uint32_t numPlayingRooms = 0;
    uint32_t gameServerType = 0;
    Nodrik::SharedBuffer customStatus; // a 16-bit-counted text, empty when the theme has none
    std::wstring reserved;             // not carried by the wire

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct UserProfile {
    std::string userName;
    std::wstring nickname;
    uint32_t accountId = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 70;
    uint32_t value3 = 0;
    std::string text1;
    std::string text2;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct UserStatus {
    bool verified = false;
    uint32_t bonusPoints = 0;
    uint32_t depositTimes = 0;
    uint32_t depositRepayPoints = 0;
    bool monthlyFeed = false;
    Nodrik::DateTime monthlyFeedExpires = Nodrik::DateTime::MinValue();
    uint32_t vipLevel = 0;
    bool isMute = false;
    Nodrik::DateTime muteDeadline = Nodrik::DateTime::MinValue();

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct DailyRefillResult {
    static constexpr uint32_t kNoResult = 0xFFFFFFFF;

    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = kNoResult; // kNoResult: the command carries no refill result
    uint32_t d = 1;
    bool e = false;

    bool IsPresent() const { return c != kNoResult; }
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ContestRecharge {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    Nodrik::DateTime dateTime = Nodrik::DateTime::MinValue(); // not carried by the wire
};

struct CurrencyRefillItem {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

// What QueryCareerStats answers: query result 0 success, 2, 3 or 4 failure.
struct CareerStats {
    std::string gameName;
    int32_t queryResult = 0;
    Nodrik::SharedBuffer data;
};

struct ExchangeReply {
    uint32_t result = 0;
    uint32_t appDefinedReason = 0;
    uint32_t source = 0;
    uint32_t target = 0;
    uint32_t sourceAmount = 0;
    uint32_t targetAmount = 0;
    uint32_t themeId = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ServiceInfo {
    uint32_t serviceType = 0;
    ServiceUserState state = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct NotifyLeaveGameContent {
    uint32_t gameIndex = 0;
    LeaveGameReason reason = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct PermitJoinGameContent {
    uint32_t result = 0; // UserJoinGameResult, 0 success
    uint32_t gameIndex = 0;
    uint32_t themeId = 0;
    std::string themeName;
    std::wstring themeTitle;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct PermitLeaveGameContent {
    bool rejected = false; // false: the leave is permitted
    uint32_t gameIndex = 0;
    uint32_t value = 0;
    std::string themeName;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ReplyCareerStatsContent {
    std::string gameName;
    uint8_t type = 0;
    Nodrik::SharedBuffer data;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct Proclaim {
    std::wstring text;
    uint32_t color = 0;
    uint8_t scope = 0;
    uint32_t parameter = 0;
    uint8_t trailer = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct AnnounceContent {
    std::wstring name;
    uint8_t scope = 0;
    uint32_t parameter = 0;
    std::wstring text;
    uint32_t color = 0;
    uint8_t trailer = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

// The user information command (B2U 0x17), read whole before anything is stored.
struct UserInformation {
    UserProfile profile;
    uint32_t currencyMode = 0;
    uint32_t money = 0;
    UserStatus status;
    DailyRefillResult refill;
    ContestRecharge contestRecharge;
    std::vector<Currency> currencies;
    std::vector<CurrencyRefillItem> refillItems;
    bool flag = false;
    uint32_t vipLevel = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

// The currency refill command (B2U 0x19).
struct CurrencyRefill {
    uint32_t money = 0;
    std::vector<Currency> currencies;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

bool ReadBool(Nodrik::MemoryReader& reader);

} // namespace Qv2
