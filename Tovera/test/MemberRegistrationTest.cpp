/*
 * Checks how MemberRegistration decodes registration replies and builds registration requests,
 * using replies made in memory. The reply tests walk tables in which a row pairs a reply with the
 * result the decoder must give, so a new form of reply is a new row. The request tests read the
 * filled HttpReqElement back and compare its headers, variables and type number. The tests share
 * the two constants and the reply helpers, and none depends on another having run.
 */
#include <gtest/gtest.h>

#include "Nodrik/Unicode.h"
#include "Nodrik/UrlEncode.h"
#include "Tovera/components/MemberRegistration.h"
#include "support/WebLoginReplies.h"

using namespace Tovera;

namespace {

const std::string kCode = "04A1B2C3D4E5F60718293A4B5C6D7E8F9000112233445566778899AABBCCDDEEFF";
// "Mahjong" in traditional Chinese, UTF-8.
const std::string kMahjong = "\xE9\xBA\xBB\xE5\xB0\x87";

// The status defaults to 200. The rows that pass 500 show that the body of an error page is not
// used, even when it holds a code or a state of 0.
WebLoginReply Reply(const std::string& body, long status = 200)
{
    return TestSupport::ReplyWith(status, body);
}

using TestSupport::BrokenReply;

} // namespace

TEST(MemberRegistration, SocialRepliesGiveTheCodeOrTheRoadsFailure)
{
    struct Case {
        const char* name;
        LoginRoad road;
        WebLoginReply reply;
        LoginStep::Kind kind;
        // Tells a reply whose code is empty from one whose code was not found where it is looked
        // for: both rows expect GOT_CODE and an empty text, so this flag is the one difference
        // between them.
        bool hasCode;
        std::string text; // the code or the error text
    };
    // An LC below the root's direct children still makes the step GOT_CODE, but without a code. A
    // MESSAGE is found after a STATE, yet one nested in X leaves the text after "msg:" empty. The
    // error texts are compared letter for letter, and the roads differ: for an unknown body LINE
    // and WeChat append the body, Facebook does not.
    const Case cases[] = {
        {"code and message", LoginRoad::FACEBOOK, Reply("<R><MESSAGE>hi</MESSAGE><LC>" + kCode + "</LC></R>"),
         LoginStep::GOT_CODE, true, kCode},
        {"code nested deeper", LoginRoad::LINE, Reply("<R><X><LC>" + kCode + "</LC></X></R>"), LoginStep::GOT_CODE,
         false, ""},
        {"empty code", LoginRoad::APPLE, Reply("<R><LC></LC></R>"), LoginStep::GOT_CODE, true, ""},
        {"LINE message after a state", LoginRoad::LINE, Reply("<R><STATE>1</STATE><MESSAGE>taken</MESSAGE></R>"),
         LoginStep::FAILED, false, "RequestLineRegister MESSAGE msg:taken"},
        {"Facebook message", LoginRoad::FACEBOOK, Reply("<R><MESSAGE>m</MESSAGE></R>"), LoginStep::FAILED, false,
         "RequestFbRegister MESSAGE Fail msg:m"},
        {"WeChat message", LoginRoad::WECHAT, Reply("<R><MESSAGE>w</MESSAGE></R>"), LoginStep::FAILED, false,
         "RequestWeChatRegister MESSAGE msg:w"},
        {"Apple message, none in the first element", LoginRoad::APPLE, Reply("<R><X><MESSAGE>a</MESSAGE></X></R>"),
         LoginStep::FAILED, false, "RequestAppleRegister MESSAGE msg:"},
        {"Facebook unknown", LoginRoad::FACEBOOK, Reply("whatever"), LoginStep::FAILED, false,
         "RequestFbRegister Unknow Fail"},
        {"WeChat unknown", LoginRoad::WECHAT, Reply("whatever"), LoginStep::FAILED, false,
         "RequestWeChatRegister Unkonw msg:whatever"},
        {"LINE unknown", LoginRoad::LINE, Reply("<html/>"), LoginStep::FAILED, false,
         "RequestLineRegister Unkonw msg:<html/>"},
        {"Apple transport", LoginRoad::APPLE, BrokenReply("e"), LoginStep::FAILED, false,
         "RequestAppleRegister Fail msg:e"},
        {"an error page with a code", LoginRoad::FACEBOOK, Reply("<R><LC>" + kCode + "</LC></R>", 500),
         LoginStep::FAILED, false, "RequestFbRegister Fail msg:HTTP status 500"},
    };
    for (const Case& c : cases) {
        const LoginStep step = MemberRegistration::SocialRegisterReply(c.road, c.reply);
        EXPECT_EQ(c.kind, step.kind) << c.name;
        EXPECT_EQ(c.hasCode, step.hasCode) << c.name;
        // The kind decides which field holds the result: the code is in lc after GOT_CODE, the
        // message in errorText after a failure.
        EXPECT_EQ(c.text, c.kind == LoginStep::GOT_CODE ? step.lc : step.errorText) << c.name;
    }
    EXPECT_TRUE(MemberRegistration::WantsRegisterCount(Reply("<R><LC>x</LC></R>")));
    EXPECT_FALSE(MemberRegistration::WantsRegisterCount(Reply("<R><MESSAGE>x</MESSAGE></R>")));
    // The argument of BrokenReply is the transport error's text, so an "<LC>" in it must not count
    // as a code.
    EXPECT_FALSE(MemberRegistration::WantsRegisterCount(BrokenReply("<LC>")));
}

TEST(MemberRegistration, SocialRequestSendsRefererAndCookieWithoutASpace)
{
    // The cookie text brings its own leading space. The header is "Cookie:" followed by the text
    // as given, so an empty cookie still gives a second header, the bare "Cookie:".
    const HttpReqElement request = MemberRegistration::SocialRegister("http://h/reg", "http://h/refer", " a=1; b=2;");
    EXPECT_EQ((std::vector<std::string>{"Referer:http://h/refer", "Cookie: a=1; b=2;"}), request.m_headers);
    EXPECT_EQ(0, request.m_type);
    EXPECT_TRUE(request.m_variables.empty());
    EXPECT_EQ("Cookie:", MemberRegistration::SocialRegister("http://h/reg", "r", "").m_headers[1]);
}

TEST(MemberRegistration, ScriptRepliesPassStateAndMessageOn)
{
    struct Case {
        const char* name;
        // A pointer to the decoder under test lets the three decoders share one table and one
        // loop.
        RegistrationAnswer (*decode)(const WebLoginReply&);
        WebLoginReply reply;
        RegistrationAnswer answer;
    };
    // With two STATE elements the last one counts, and a missing one gives "-1" while the message
    // is kept. Text that is not XML gives the member decoder a message of its own but the nickname
    // decoder an empty one. The random nickname arrives as JSON in Big5 and must come out as
    // UTF-8; its state is "0" only when there is a name.
    const Case cases[] = {
        {"member",
         &MemberRegistration::MemberReply,
         Reply("<R><STATE>0</STATE><MESSAGE>ok</MESSAGE></R>"),
         {"0", "ok"}},
        {"member, two states",
         &MemberRegistration::MemberReply,
         Reply("<R><STATE>1</STATE><MESSAGE>m</MESSAGE><STATE>2</STATE></R>"),
         {"2", "m"}},
        {"member, no state", &MemberRegistration::MemberReply, Reply("<R><MESSAGE>m</MESSAGE></R>"), {"-1", "m"}},
        {"member, not XML", &MemberRegistration::MemberReply, Reply("oops"), {"-1", "parse xml error"}},
        {"member, transport", &MemberRegistration::MemberReply, BrokenReply("Timeout"), {"-1", "Timeout"}},
        {"member, error page",
         &MemberRegistration::MemberReply,
         Reply("<R><STATE>0</STATE></R>", 500),
         {"-1", "HTTP status 500"}},
        {"nickname",
         &MemberRegistration::NicknameReply,
         Reply("<R><STATE>0</STATE><MESSAGE>n</MESSAGE></R>"),
         {"0", "n"}},
        {"nickname, not XML", &MemberRegistration::NicknameReply, Reply("oops"), {"-1", ""}},
        {"random",
         &MemberRegistration::RandomNicknameReply,
         Reply("{\"strNickname\":\"" + Nodrik::ConvertString(kMahjong, Nodrik::TET_BIG5, Nodrik::TET_UTF8) + "\"}"),
         {"0", kMahjong}},
        {"random, empty", &MemberRegistration::RandomNicknameReply, Reply(""), {"-1", ""}},
        {"random, no nickname", &MemberRegistration::RandomNicknameReply, Reply("{\"strNickname\":\"\"}"), {"-1", ""}},
        {"random, not JSON", &MemberRegistration::RandomNicknameReply, Reply("<html/>"), {"-1", ""}},
        {"random, transport", &MemberRegistration::RandomNicknameReply, BrokenReply("e"), {"-1", "e"}},
    };
    for (const Case& c : cases) {
        const RegistrationAnswer answer = c.decode(c.reply);
        EXPECT_EQ(c.answer.state, answer.state) << c.name;
        EXPECT_EQ(c.answer.message, answer.message) << c.name;
    }
}

TEST(MemberRegistration, MemberFormEncodesEveryValue)
{
    // Sent as it is, the & would end the value and start a second f_strID field. Encoded, it stays
    // inside its own value as x%26f_strID%3devil.
    const std::string attack = "x&f_strID=evil";
    // The password and its repetition differ here and both are still sent, so comparing them is
    // not left to this call. In "p w+" the space becomes a plus and the plus becomes %2b, which
    // keeps the two apart.
    const HttpReqElement request = MemberRegistration::Member("http://h/register", "http://h/refer", attack, "p w+",
                                                              attack, "mei+tw@example.com", attack, attack);
    const std::map<std::string, std::string> expected = {
        {"f_bConsent", "true"},
        {"f_strID", "x%26f_strID%3devil"},
        {"f_strPasswordTemp", "p+w%2b"},
        {"f_strPasswordTempCheck", "x%26f_strID%3devil"},
        {"f_strRegisterEMail", "mei%2btw%40example.com"},
        {"f_strAreaCode", "TW"},
        {"f_strGuid", "x%26f_strID%3devil"},
        {"f_strRegisterCode", "x%26f_strID%3devil"},
    };
    // Comparing the whole map also catches a variable too many, not just a wrong or missing one.
    EXPECT_EQ(expected, request.m_variables);
    EXPECT_EQ((std::vector<std::string>{"Referer:http://h/refer"}), request.m_headers);
    EXPECT_EQ(1, request.m_type);
}

TEST(MemberRegistration, NicknameFormCarriesTheAvatarAndTheNicknameInBig5)
{
    struct Case {
        int avatarNo;
        const char* sent;
    };
    // A negative avatar number goes out as it is, neither refused nor raised to zero.
    const Case cases[] = {{7, "7"}, {-1, "-1"}};
    for (const Case& c : cases) {
        HttpReqElement request;
        ASSERT_TRUE(
            MemberRegistration::Nickname("http://h/nick?lc=%s", kCode, "http://h/nref", c.avatarNo, kMahjong, request));
        EXPECT_EQ("http://h/nick?lc=" + kCode, request.m_url);
        EXPECT_EQ(c.sent, request.m_variables["f_nAvatraNo"]);
        const std::string big5 = Nodrik::ConvertString(kMahjong, Nodrik::TET_BIG5, Nodrik::TET_UTF8);
        // Two characters of three bytes each in UTF-8 become two bytes each in Big5. The URL
        // encoding below must run on these four bytes, so the conversion comes first.
        EXPECT_EQ(4u, big5.size());
        EXPECT_EQ(Nodrik::UrlEncodeValue(big5), request.m_variables["f_strNickname"]);
        EXPECT_EQ((std::vector<std::string>{"Referer:http://h/nref"}), request.m_headers);
        EXPECT_EQ(1, request.m_type);
    }
    // A letter Big5 has no form for would be dropped: nothing is sent.
    HttpReqElement request;
    // The four bytes after the "a" are U+1F004. One such character fails the whole call, although
    // the "a" has a Big5 form.
    EXPECT_FALSE(MemberRegistration::Nickname("http://h/nick?lc=%s", kCode, "r", 1, "a\xF0\x9F\x80\x84", request));
    EXPECT_TRUE(request.m_url.empty());
}
