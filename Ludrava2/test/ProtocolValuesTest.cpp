#include "Qv2/Types/ProtocolValues.h"

#include <gtest/gtest.h>

using namespace Qv2;

TEST(ProtocolValuesTest, TranslateGivesTheTextOrTheUnknownForm)
{
    const std::pair<std::string, std::string> cases[] = {
        {Translate(USER_CLIENT_TYPE_ANDROID), "Android"},
        {Translate(static_cast<UserClientType>(0x422)), "Android_Wyn"},
        {Translate(static_cast<UserClientType>(7)), "7 (unknown value)"},
        {Translate(COUNTRY_HONGKONG), "Hongkong"},
        {Translate(USER_JOIN_GAME_SUCCESS), "USER_JOIN_GAME_SUCCESS"},
        {Translate(USER_JOIN_GAME_GUILD_CONTEST_AUDIT), "USER_JOIN_GAME_GUILD_CONTEST_AUDIT"},
        {Translate(static_cast<UserJoinGameResult>(1)), "1 (unknown value)"},
        {Translate(TRANSFER_RESULT_UNDEF), "TRANSFER_RESULT_UNDEF"},
        {Translate(TRANSFER_RESULT_ALREADY_TRANSFERED), "TRANSFER_RESULT_ALREADY_TRANSFERED"},
        {Translate(MUTE_END_TIME_INVALIED), "MUTE_END_TIME_INVALIED"},
        {Translate(UNMUTE_LOG_FAIL), "UNMUTE_LOG_FAIL"},
        {Translate(static_cast<VipLevel>(1)), "\xE9\x87\x91\xE5\x8D\xA1"}, // 金卡 in UTF-8
        {Translate(static_cast<VipLevel>(5)), "5 (unknown value)"},
        {Translate(static_cast<ServiceType>(22)), "22 (unknown value)"},
        {QvLegacy::Translate(QvLegacy::PERMISSION_TYPE_OK), "PERMISSION_TYPE_OK"},
        {QvLegacy::Translate(QvLegacy::PERMISSION_TYPE_ENCRYPTION_DISAGREED), "PERMISSION_TYPE_ENCRYPTION_DISAGREED"},
        {QvLegacy::Translate(static_cast<QvLegacy::PERMISSION_TYPE>(12)), "12 (unknown value)"},
        {QvLegacy::Translate(QvLegacy::DISCNT_RESET_BY_PEER), "DISCNT_RESET_BY_PEER"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, c.first);
    // Every named service, currency and web domain has a text of its own.
    for (uint32_t v : {1u, 21u, 26u, 28u})
        EXPECT_EQ(std::string::npos, Translate(static_cast<ServiceType>(v)).find("unknown"));
    for (uint32_t v : {3u, 4u, 8u})
        EXPECT_NE(std::string::npos, Translate(static_cast<CurrencyType>(v)).find("unknown"));
    for (uint32_t v : {4u, 6u, 23u})
        EXPECT_NE(std::string::npos, Translate(static_cast<WebDomainType>(v)).find("unknown"));
}

TEST(ProtocolValuesTest, ParseKeywordsIgnoreCase)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    const Case clientTypes[] = {{"WinStoreApp", true, 0x441}, {"ANDROID", true, 0x421}, {"Android_Wyn", true, 0x422},
                                {"ipad", true, 0x411},        {"androidx", false, 0},   {"", false, 0}};
    for (const Case& c : clientTypes) {
        UserClientType out = USER_CLIENT_TYPE_WEB;
        EXPECT_EQ(c.ok, TryParseEnum(c.text, out)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 0x200u, static_cast<uint32_t>(out)) << c.text;
    }
    const Case countries[] = {{"TW", true, 1}, {"HongKong", true, 2}, {"cn", true, 3}, {"jp", false, 0}};
    for (const Case& c : countries) {
        CountryId out = COUNTRY_CHINA;
        EXPECT_EQ(c.ok, TryParseEnum(c.text, out)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 3u, static_cast<uint32_t>(out)) << c.text;
    }
}

TEST(ProtocolValuesTest, RulesOverClientTypesAndUserNames)
{
    EXPECT_TRUE(UserClientTypeRule::IsIos(0x412));
    EXPECT_FALSE(UserClientTypeRule::IsIos(0x421));
    EXPECT_TRUE(UserClientTypeRule::IsMobile(0x421));
    EXPECT_FALSE(UserClientTypeRule::IsMobile(0x204));
    EXPECT_TRUE(UserClientTypeRule::IsWeb(0x204));

    EXPECT_TRUE(UserNameRule::IsRobot("WynRoBot7"));
    EXPECT_TRUE(UserNameRule::IsRobot("Automation1"));
    EXPECT_FALSE(UserNameRule::IsRobot("wynrobo"));
    EXPECT_TRUE(UserNameRule::IsMaster("GMtom"));
    EXPECT_FALSE(UserNameRule::IsMaster("g"));
    EXPECT_TRUE(UserNameRule::IsPuppet("wynpuppet_1"));
}

TEST(ProtocolValuesTest, RecordTexts)
{
    EXPECT_EQ("010-005-TW", (ReleaseVersion{1, 1, 5}).ToString());
    EXPECT_EQ("\?\?\?-123-\?\?", (ReleaseVersion{9, 7, 123}).ToString());
    EXPECT_EQ("030-000-CN", (ReleaseVersion{3, 3, 0}).ToString());
    EXPECT_EQ("{Base,4}", (ServerId{3, 4}).ToString());
    EXPECT_EQ("{Game,12}", (ServerId{15, 12}).ToString());
    EXPECT_EQ("(unknown ServerId)", (ServerId{2, 1}).ToString());
    EXPECT_EQ(Nodrik::Lexical::Version(3, 0, 3, 0), ThisBuild::SdkVersion());
    EXPECT_EQ(Nodrik::Lexical::Version(1, 9, 17, 103), ThisBuild::MinimumRequiredSdkVersion());
}
