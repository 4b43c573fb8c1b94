#pragma once
// Numbers the client shares with the platform's servers. Translate() of each gives its
// text for traces; a number without a text gives "%u (unknown value)".

#include <cstdint>
#include <string>

#include "Nodrik/Version.h"

namespace Qv2 {

namespace ThisBuild {
Nodrik::Lexical::Version SdkVersion();
Nodrik::Lexical::Version MinimumRequiredSdkVersion();
} // namespace ThisBuild

enum UserClientType : uint32_t {
    USER_CLIENT_TYPE_WIN32 = 0x101,
    USER_CLIENT_TYPE_WEB = 0x200,
    USER_CLIENT_TYPE_FLASH = 0x201,
    USER_CLIENT_TYPE_UNITY = 0x202,
    USER_CLIENT_TYPE_HTML5 = 0x204,
    USER_CLIENT_TYPE_MOBILE = 0x400,
    USER_CLIENT_TYPE_IOS = 0x410,
    USER_CLIENT_TYPE_IPAD = 0x411,
    USER_CLIENT_TYPE_IPHONE = 0x412,
    USER_CLIENT_TYPE_ANDROID = 0x421,
    USER_CLIENT_TYPE_ANDROID_WYN = 0x422,
    USER_CLIENT_TYPE_WIN8 = 0x441,
};

struct UserClientTypeRule {
    static bool IsIos(uint32_t t) { return (t & 0x410) == 0x410; }
    static bool IsMobile(uint32_t t) { return (t & 0x400) != 0; }
    static bool IsWeb(uint32_t t) { return (t & 0x200) != 0; }
};

enum CountryId : uint32_t {
    COUNTRY_TAIWAN = 1,
    COUNTRY_HONGKONG = 2,
    COUNTRY_CHINA = 3,
};

struct ReleaseVersion {
    uint32_t country = 0;
    uint32_t phase = 0;
    uint32_t number = 0;

    std::string ToString() const;
};

enum ServerKind : uint32_t {
    SERVER_KIND_LOG = 0,
    SERVER_KIND_LOGIN = 1,
    SERVER_KIND_BASE = 3,
    SERVER_KIND_SERVICE = 7,
    SERVER_KIND_GAME = 15,
};

struct ServerId {
    uint32_t kind = 0;
    uint32_t number = 0;

    std::string ToString() const;
};

enum VipLevel : uint32_t {};

enum UserJoinGameResult : uint32_t {
    USER_JOIN_GAME_SUCCESS = 0,
    USER_JOIN_GAME_INVALID_THEME_NAME = 10,
    USER_JOIN_GAME_THEME_NOT_ACTIVE = 11,
    USER_JOIN_GAME_GAME_SERVER_TIMEOUT = 12,
    USER_JOIN_GAME_USER_IP_NOT_ALLOWED = 13,
    USER_JOIN_GAME_VERSION_NOT_MATCHED = 14,
    USER_JOIN_GAME_USER_ALREADY_JOINED = 15,
    USER_JOIN_GAME_CANNOT_JOIN_MORE_GAMES = 16,
    USER_JOIN_GAME_TEMPORARY_NOT_ALLOW = 17,
    USER_JOIN_GAME_PREPARING_SHUTDOWN = 18,
    USER_JOIN_GAME_INVALID_THEME_IP = 20,
    USER_JOIN_GAME_THEME_IS_FULL = 30,
    USER_JOIN_GAME_USER_IS_DUPLICATE = 31,
    USER_JOIN_GAME_GAME_SERVER_IS_SHUTTINGDOWN = 32,
    USER_JOIN_GAME_GAME_SERVER_HAS_EXCEPTION = 33,
    USER_JOIN_GAME_GAME_SERVER_BAD_REJECTION = 34,
    USER_JOIN_GAME_VALIDATION_TIMEOUT = 35,
    USER_JOIN_GAME_REJECTED = 80,
    USER_JOIN_GAME_MONEY_IS_BELOW_MINIMUM = 81,
    USER_JOIN_GAME_MONEY_IS_ABOVE_MAXIMUM = 82,
    USER_JOIN_GAME_LEVEL_IS_BELOW_MINIMUM = 83,
    USER_JOIN_GAME_LEVEL_IS_ABOVE_MAXIMUM = 84,
    USER_JOIN_GAME_REPEATED_DISCONNECT = 85,
    USER_JOIN_GAME_GUILD_CONTEST_HAS_NO_GUILD = 89,
    USER_JOIN_GAME_GUILD_CONTEST_AUDIT = 90,
    USER_JOIN_GAME_UNJOINED = 254,
    USER_JOIN_GAME_UNDEF = 255,
};

enum TransferResult : int32_t {
    TRANSFER_RESULT_UNDEF = -1,
    TRANSFER_RESULT_ALLOWED = 0,
    TRANSFER_RESULT_DENIED_BUSY = 1,
    TRANSFER_RESULT_DENIED_FULL = 2,
    TRANSFER_RESULT_DENIED_DUPLICATE = 3,
    TRANSFER_RESULT_DENIED_NO_BASE = 4,
    TRANSFER_RESULT_DENIED_TIMEOUT = 5,
    TRANSFER_RESULT_ALREADY_TRANSFERING = 6,
    TRANSFER_RESULT_ALREADY_TRANSFERED = 7,
};

enum MuteResult : uint32_t {
    MUTE_SUCCESS = 0,
    MUTE_OFFLINE_SUCCESS = 1,
    MUTE_USER_NOT_EXIST = 2,
    MUTE_END_TIME_INVALIED = 3,
    MUTE_INSERT_TABLE_FAIL = 4,
    MUTE_GET_DATABASE_ERROR = 5,
};

enum UnmuteResult : uint32_t {
    UNMUTE_SUCCESS = 0,
    UNMUTE_USER_NOT_EXIST = 1,
    UNMUTE_NO_MUTE_DATA = 2,
    UNMUTE_DELETE_MUTE_DATA_FAIL = 3,
    UNMUTE_GM_NOT_EXISTED = 4,
    UNMUTE_LOG_FAIL = 5,
};

// The number of a platform service.
enum ServiceType : uint32_t {
    SERVICE_TYPE_FINANCE = 5,
};

enum CurrencyType : uint32_t {
    CURRENCY_TYPE_MONEY = 1,
    CURRENCY_TYPE_DIAMOND = 2,
};

enum WebDomainType : uint32_t {};

std::string Translate(UserClientType value);
std::string Translate(CountryId value);
std::string Translate(VipLevel value);
std::string Translate(UserJoinGameResult value);
std::string Translate(TransferResult value);
std::string Translate(MuteResult value);
std::string Translate(UnmuteResult value);
std::string Translate(ServiceType value);
std::string Translate(CurrencyType value);
std::string Translate(WebDomainType value);

// Case-insensitive keywords ("android", "winstoreapp", "tw", ...); an unknown text
// answers false and leaves out as it was.
template <typename T>
bool TryParseEnum(const std::string& text, T& out);
template <>
bool TryParseEnum<UserClientType>(const std::string& text, UserClientType& out);
template <>
bool TryParseEnum<CountryId>(const std::string& text, CountryId& out);

struct UserNameRule {
    static bool IsMaster(const std::string& name);
    static bool IsPuppet(const std::string& name);
    static bool IsRobot(const std::string& name);
};

} // namespace Qv2

namespace QvLegacy {

enum PERMISSION_TYPE : uint8_t {
    PERMISSION_TYPE_NOT_READY = 0,
    PERMISSION_TYPE_OK = 1,
    PERMISSION_TYPE_UNKNOWN_USER = 2,
    PERMISSION_TYPE_DUPLICATE = 3,
    PERMISSION_TYPE_INVALID_ACCOUNT = 4,
    PERMISSION_TYPE_ACCESS_DENIED = 5,
    PERMISSION_TYPE_CONNECTION_FAILED = 6,
    PERMISSION_TYPE_CREDIT_UNSUCCESS = 7,
    PERMISSION_TYPE_USER_FULL = 8,
    PERMISSION_TYPE_VERSION_FAILED = 9,
    PERMISSION_TYPE_ACCOUNT_DISABLE = 10,
    PERMISSION_TYPE_UNDEFINED = 11,
    PERMISSION_TYPE_USER_NAME_IS_EMPTY = 20,
    PERMISSION_TYPE_USER_IP_IS_NOT_ALLOWED = 21,
    PERMISSION_TYPE_CHECK_KEY_IS_ZERO = 22,
    PERMISSION_TYPE_L1_ACCESS_DENIED = 24,
    PERMISSION_TYPE_NOT_SOBER = 25,
    PERMISSION_TYPE_RECONNECT_ERROR = 26,
    PERMISSION_TYPE_NO_BASE = 27,
    PERMISSION_TYPE_CENTRAL_NOT_FOUND = 31,
    PERMISSION_TYPE_TIMEOUT = 32,
    PERMISSION_TYPE_RELOGIN_TOO_FAST = 33,
    PERMISSION_TYPE_FROM_BASE_RECONNECT_SUCCESSFUL = 40,
    PERMISSION_TYPE_ENCRYPTION_DISAGREED = 247,
};

enum DISCNT_STATUS : uint32_t {
    DISCNT_NETWORK_FAILED = 0,
    DISCNT_ACCESS_DENIED = 1,
    DISCNT_WRONG_PROTOCOL = 2,
    DISCNT_BASE_CLIENT_LOGOUT = 3,
    DISCNT_TIMEOUT = 4,
    DISCNT_NETWORK_SHUTDOWN = 5,
    DISCNT_RESET_BY_PEER = 6,
};

std::string Translate(PERMISSION_TYPE value);
std::string Translate(DISCNT_STATUS value);

} // namespace QvLegacy
