/*
 * Turns protocol values into readable text and keywords back into values, and formats release
 * versions and server ids. Many translators hold a table of numbers and texts and pass it to a
 * shared lookup; a value without a row comes out as its number with a note, so unexpected input
 * stays visible. Parsing compares whole keywords without regard to case, while the user name rules
 * look only at the beginning. The lookup helpers serve both Qv2 and QvLegacy.
 */
#include <algorithm>
#include <cctype>

#include "Nodrik/Sprintf.h"
#include "Nodrik/Unicode.h"
#include "Qv2/Types/ProtocolValues.h"

namespace Qv2 {

namespace {

template <typename Row, size_t N, typename V>
const char* FindText(const Row (&rows)[N], V value)
{
    // N is deduced from the array, so adding a row needs no other change. The first matching row
    // wins.
    for (const Row& row : rows)
        if (row.value == value) return row.text;
    // Null leaves the choice of the fallback text to the caller.
    return nullptr;
}

template <typename V>
std::string UnknownValue(V value)
{
    // The cast fits the value to %u, so a negative one shows as its unsigned pattern: -2 becomes
    // 4294967294 (unknown value).
    return Nodrik::Sprintf("%u (unknown value)", static_cast<uint32_t>(value));
}

template <typename Row, size_t N, typename V>
std::string TextOrUnknown(const Row (&rows)[N], V value)
{
    const char* text = FindText(rows, value);
    return text != nullptr ? std::string(text) : UnknownValue(value);
}

template <typename V>
std::string PrefixedOrUnknown(const char* prefix, const char* text, V value)
{
    // The null test must come first, since a std::string cannot take a null text. An unknown value
    // is shown without the prefix.
    return text != nullptr ? std::string(prefix) + text : UnknownValue(value);
}

struct UintRow {
    uint32_t value;
    const char* text;
};

// Signed twin of UintRow, for a table with a negative value such as the -1 of TransferResult.
struct IntRow {
    int32_t value;
    const char* text;
};

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::char_traits<char>::length(prefix);
    // A text shorter than the prefix is refused first, so the loop never reads past its end.
    if (text.size() < n) return false;
    // toupper is defined only for EOF and the values of unsigned char, so a char that may be
    // negative has to be cast before the call.
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool EqualsNoCase(const std::string& text, const char* keyword)
{
    // Equal length turns the prefix test into a full comparison: android_wyn does not match
    // android.
    return text.size() == std::char_traits<char>::length(keyword) && StartsWithNoCase(text, keyword);
}

// Names of the services, currencies and web domains that have one; only traces show them.
bool IsNamedService(uint32_t v)
{
    return (v >= 1 && v <= 21) || v == 26 || v == 28;
}
bool IsNamedCurrency(uint32_t v)
{
    return v == 1 || v == 2 || v == 5 || v == 6 || v == 7 || v == 9 || v == 10;
}
bool IsNamedWebDomain(uint32_t v)
{
    return v == 1 || v == 2 || v == 3 || v == 5 || (v >= 8 && v <= 22);
}

} // namespace

namespace ThisBuild {
Nodrik::Lexical::Version SdkVersion()
{
    return Nodrik::Lexical::Version(3, 0, 3, 0);
}
Nodrik::Lexical::Version MinimumRequiredSdkVersion()
{
    return Nodrik::Lexical::Version(1, 9, 17, 103);
}
} // namespace ThisBuild

// Only exact values count: 0x413 gives 1043 (unknown value), not the name of the 0x410 row.
// TryParseEnum has its own keyword table, so a new client type needs a row in both.
const UintRow kUserClientTypes[] = {
    {0x101, "Win32"}, {0x200, "Web"},  {0x201, "Flash"},  {0x202, "Unity"},   {0x204, "Html5"},       {0x400, "Mobile"},
    {0x410, "iOS"},   {0x411, "iPad"}, {0x412, "iPhone"}, {0x421, "Android"}, {0x422, "Android_Wyn"}, {0x441, "Win8"},
};

std::string Translate(UserClientType value)
{
    return TextOrUnknown(kUserClientTypes, value);
}

std::string Translate(CountryId value)
{
    static const UintRow rows[] = {{1, "Taiwan"}, {2, "Hongkong"}, {3, "China"}};
    return TextOrUnknown(rows, value);
}

std::string Translate(VipLevel value)
{
    // The level is the index, so the order is fixed and a new level goes at the end. The texts are
    // wide literals, narrowed on return.
    static const wchar_t* const texts[] = {L"無", L"金卡", L"白金", L"鈦金", L"無限尊榮"};
    // Must come before the array is indexed: 0 to 4 have a text, 5 gives 5 (unknown value).
    if (value >= sizeof(texts) / sizeof(texts[0])) return UnknownValue(value);
    return Nodrik::NarrowString(texts[value]);
}

std::string Translate(UserJoinGameResult value)
{
    static const UintRow rows[] = {
        {0, "SUCCESS"},
        {10, "INVALID_THEME_NAME"},
        {11, "THEME_NOT_ACTIVE"},
        {12, "GAME_SERVER_TIMEOUT"},
        {13, "USER_IP_NOT_ALLOWED"},
        {14, "VERSION_NOT_MATCHED"},
        {15, "USER_ALREADY_JOINED"},
        {16, "CANNOT_JOIN_MORE_GAMES"},
        {17, "TEMPORARY_NOT_ALLOW"},
        {18, "PREPARING_SHUTDOWN"},
        {20, "INVALID_THEME_IP"},
        {30, "THEME_IS_FULL"},
        {31, "USER_IS_DUPLICATE"},
        {32, "GAME_SERVER_IS_SHUTTINGDOWN"},
        {33, "GAME_SERVER_HAS_EXCEPTION"},
        {34, "GAME_SERVER_BAD_REJECTION"},
        {35, "VALIDATION_TIMEOUT"},
        {80, "REJECTED"},
        {81, "MONEY_IS_BELOW_MINIMUM"},
        {82, "MONEY_IS_ABOVE_MAXIMUM"},
        {83, "LEVEL_IS_BELOW_MINIMUM"},
        {84, "LEVEL_IS_ABOVE_MAXIMUM"},
        {85, "REPEATED_DISCONNECT"},
        {89, "GUILD_CONTEST_HAS_NO_GUILD"},
        {90, "GUILD_CONTEST_AUDIT"},
        {254, "UNJOINED"},
        {255, "UNDEF"},
    };
    // 30 becomes USER_JOIN_GAME_THEME_IS_FULL, while 19, which has no row, becomes 19 (unknown
    // value).
    return PrefixedOrUnknown("USER_JOIN_GAME_", FindText(rows, value), value);
}

std::string Translate(TransferResult value)
{
    static const IntRow rows[] = {
        {0, "TRANSFER_RESULT_ALLOWED"},
        {1, "TRANSFER_RESULT_DENIED_BUSY"},
        {2, "TRANSFER_RESULT_DENIED_FULL"},
        {3, "TRANSFER_RESULT_DENIED_DUPLICATE"},
        {4, "TRANSFER_RESULT_DENIED_NO_BASE"},
        {5, "TRANSFER_RESULT_DENIED_TIMEOUT"},
        {6, "TRANSFER_RESULT_ALREADY_TRANSFERING"},
        {7, "TRANSFER_RESULT_ALREADY_TRANSFERED"},
        {-1, "TRANSFER_RESULT_UNDEF"},
    };
    return TextOrUnknown(rows, value);
}

std::string Translate(MuteResult value)
{
    static const UintRow rows[] = {
        {0, "MUTE_SUCCESS"},           {1, "MUTE_OFFLINE_SUCCESS"},   {2, "MUTE_USER_NOT_EXIST"},
        {3, "MUTE_END_TIME_INVALIED"}, {4, "MUTE_INSERT_TABLE_FAIL"}, {5, "MUTE_GET_DATABASE_ERROR"},
    };
    return TextOrUnknown(rows, value);
}

std::string Translate(UnmuteResult value)
{
    static const UintRow rows[] = {
        {0, "UNMUTE_SUCCESS"},        {1, "UNMUTE_USER_NOT_EXIST"},
        {2, "UNMUTE_NO_MUTE_DATA"},   {3, "UNMUTE_DELETE_MUTE_DATA_FAIL"},
        {4, "UNMUTE_GM_NOT_EXISTED"}, {5, "UNMUTE_LOG_FAIL"},
    };
    return TextOrUnknown(rows, value);
}

std::string Translate(ServiceType value)
{
    // The name is the number behind a fixed prefix: 26 gives SERVICE_TYPE_26, but 22 lies in a gap
    // and gives 22 (unknown value).
    return IsNamedService(value) ? Nodrik::Sprintf("SERVICE_TYPE_%u", static_cast<uint32_t>(value))
                                 : UnknownValue(value);
}

std::string Translate(CurrencyType value)
{
    // The gaps 3, 4 and 8 count as unknown, as does 0.
    return IsNamedCurrency(value) ? Nodrik::Sprintf("CURRENCY_TYPE_%u", static_cast<uint32_t>(value))
                                  : UnknownValue(value);
}

std::string Translate(WebDomainType value)
{
    // The gaps here are 4, 6 and 7.
    return IsNamedWebDomain(value) ? Nodrik::Sprintf("WEB_DOMAIN_TYPE_%u", static_cast<uint32_t>(value))
                                   : UnknownValue(value);
}

template <>
bool TryParseEnum<UserClientType>(const std::string& text, UserClientType& out)
{
    // Two rows lead to 0x441, so winstoreapp parses to the value that Translate shows as Win8.
    static const UintRow keywords[] = {
        {0x101, "win32"},       {0x200, "web"},  {0x201, "flash"},       {0x202, "unity"},  {0x204, "html5"},
        {0x400, "mobile"},      {0x410, "ios"},  {0x411, "ipad"},        {0x412, "iphone"}, {0x421, "android"},
        {0x422, "android_wyn"}, {0x441, "win8"}, {0x441, "winstoreapp"},
    };
    for (const UintRow& row : keywords) {
        if (EqualsNoCase(text, row.text)) {
            out = static_cast<UserClientType>(row.value);
            return true;
        }
    }
    // out is left untouched when no keyword matches, so a default set by the caller survives.
    return false;
}

template <>
bool TryParseEnum<CountryId>(const std::string& text, CountryId& out)
{
    // Each country has a short and a long keyword: TW and Taiwan both give 1.
    static const UintRow keywords[] = {
        {1, "tw"}, {1, "taiwan"}, {2, "hk"}, {2, "hongkong"}, {3, "cn"}, {3, "china"},
    };
    for (const UintRow& row : keywords) {
        if (EqualsNoCase(text, row.text)) {
            out = static_cast<CountryId>(row.value);
            return true;
        }
    }
    return false;
}

bool UserNameRule::IsMaster(const std::string& name)
{
    // Only the first two letters count, so GM01 and gmaster both match, and an empty name does
    // not.
    return StartsWithNoCase(name, "gm");
}
bool UserNameRule::IsPuppet(const std::string& name)
{
    return StartsWithNoCase(name, "WynPuppet");
}
bool UserNameRule::IsRobot(const std::string& name)
{
    return StartsWithNoCase(name, "automation") || StartsWithNoCase(name, "wynrobot");
}

std::string ReleaseVersion::ToString() const
{
    static const char* const phases[] = {"000", "010", "020", "030"};
    static const char* const countries[] = {"??", "TW", "HK", "CN"};
    // The range tests guard the arrays: a phase or country from 4 up gives question marks instead
    // of a read past the end.
    const char* phaseText = phase < 4 ? phases[phase] : "???";
    const char* countryText = country < 4 ? countries[country] : "??";
    // Phase 1, number 7 and country 1 give 010-007-TW. %03u pads but does not cut, so 1234 keeps
    // its four digits.
    return Nodrik::Sprintf("%s-%03u-%s", phaseText, number, countryText);
}

std::string ServerId::ToString() const
{
    switch (kind) {
    case SERVER_KIND_LOG:
        return Nodrik::Sprintf("{Log,%u}", number);
    case SERVER_KIND_LOGIN:
        return Nodrik::Sprintf("{Login,%u}", number);
    case SERVER_KIND_BASE:
        return Nodrik::Sprintf("{Base,%u}", number);
    case SERVER_KIND_SERVICE:
        return Nodrik::Sprintf("{Service,%u}", number);
    case SERVER_KIND_GAME:
        return Nodrik::Sprintf("{Game,%u}", number);
    }
    // Reached for a kind outside the five cases; the number is not shown then.
    return "(unknown ServerId)";
}

} // namespace Qv2

namespace QvLegacy {

// UintRow and the lookup helpers sit in an unnamed namespace inside Qv2, so they can be reached
// only from this translation unit, and this function has to stay in it.
std::string Translate(PERMISSION_TYPE value)
{
    static const Qv2::UintRow rows[] = {
        {0, "NOT_READY"},
        {1, "OK"},
        {2, "UNKNOWN_USER"},
        {3, "DUPLICATE"},
        {4, "INVALID_ACCOUNT"},
        {5, "ACCESS_DENIED"},
        {6, "CONNECTION_FAILED"},
        {7, "CREDIT_UNSUCCESS"},
        {8, "USER_FULL"},
        {9, "VERSION_FAILED"},
        {10, "ACCOUNT_DISABLE"},
        {11, "UNDEFINED"},
        {20, "USER_NAME_IS_EMPTY"},
        {21, "USER_IP_IS_NOT_ALLOWED"},
        {22, "CHECK_KEY_IS_ZERO"},
        {24, "L1_ACCESS_DENIED"},
        {25, "NOT_SOBER"},
        {26, "RECONNECT_ERROR"},
        {27, "NO_BASE"},
        {31, "CENTRAL_NOT_FOUND"},
        {32, "TIMEOUT"},
        {33, "RELOGIN_TOO_FAST"},
        {40, "FROM_BASE_RECONNECT_SUCCESSFUL"},
        {247, "ENCRYPTION_DISAGREED"},
    };
    // 1 gives PERMISSION_TYPE_OK; a gap such as 23 gives 23 (unknown value).
    return Qv2::PrefixedOrUnknown("PERMISSION_TYPE_", Qv2::FindText(rows, value), value);
}

std::string Translate(DISCNT_STATUS value)
{
    static const Qv2::UintRow rows[] = {
        {0, "DISCNT_NETWORK_FAILED"},     {1, "DISCNT_ACCESS_DENIED"}, {2, "DISCNT_WRONG_PROTOCOL"},
        {3, "DISCNT_BASE_CLIENT_LOGOUT"}, {4, "DISCNT_TIMEOUT"},       {5, "DISCNT_NETWORK_SHUTDOWN"},
        {6, "DISCNT_RESET_BY_PEER"},
    };
    // These rows hold the full names, so no prefix is added.
    return Qv2::TextOrUnknown(rows, value);
}

} // namespace QvLegacy
