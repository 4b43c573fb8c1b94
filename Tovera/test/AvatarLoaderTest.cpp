/*
 * Tests the avatar loader from the calls a Lua script makes down to the files, database rows and
 * web requests they lead to. The fixture puts its own clock, session and login code behind the
 * loader and lets a test server give the settings and pictures; Start then brings the component
 * up. Lua results and callbacks become text lines in a log, and a test runs frames until enough
 * lines have come, then compares them. The Lua and Load helpers clear that log first, so lines
 * must be read before the next such call.
 */
#include "TestSupport/ZoneScope.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "Engine/FileUtils.h"
#include "Tovera/components/AvatarLoader.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/cross/PictureCross.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::AvatarLoader;

namespace {

// 2023-11-15 07:13:20 in a zone nine hours east of UTC: local midnight
// comes 16h46m40s later.
const std::int64_t kNow = 1700000000;
// 60400 seconds, counted from 07:13:20. Adding one second less stays on the same local day.
const std::int64_t kToLocalMidnight = 16 * 3600 + 46 * 60 + 40;

// A decoded picture, four bytes a pixel, row after row. A width of 0 means that it could not be
// read, so tests check the width before they call At, which does not check its range.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t format = 0; // as stored
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// A picture whose pixel (x, y) has colour (x, y, 7) (grey: x), written by
// libpng in the given layout.
std::string WritePicture(const std::string& path, int side, std::uint32_t format)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = format;
    // The layout decides how many bytes a pixel takes: 1 for grey, 2 for grey with alpha, 3 for
    // RGB and 4 for RGBA.
    const int channels = PNG_IMAGE_SAMPLE_CHANNELS(format);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(side) * side * channels);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &data[(static_cast<std::size_t>(y) * side + x) * channels];
            // Alpha is 200 and not 255, so a test can tell a source alpha that was kept from one
            // that was set to opaque. Sides up to 256 keep x and y distinct in a byte.
            const std::uint8_t values[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 200};
            if (channels == 1 || channels == 2) {
                p[0] = static_cast<std::uint8_t>(x);
                if (channels == 2) p[1] = 200;
            } else {
                for (int c = 0; c < channels; ++c) p[c] = values[c];
            }
        }
    }
    png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr);
    return path;
}

Pixels ReadPicture(const std::string& path)
{
    Pixels pixels;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    // Saved before the next line asks libpng to convert to RGBA. Without the copy a test could not
    // see whether the file itself has an alpha channel.
    pixels.format = image.format;
    image.format = PNG_FORMAT_RGBA;
    pixels.rgba.resize(PNG_IMAGE_SIZE(image));
    // A file whose header is good but whose data is damaged ends here, with the same empty result
    // as one that cannot be opened.
    if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) return Pixels();
    pixels.width = image.width;
    pixels.height = image.height;
    return pixels;
}

// Reads one account's time through a connection of its own, so it sees what the loader has
// committed and not what it holds in memory. Gives -1 when there is no such row, and also when the
// table or database cannot be read.
std::int64_t StoredTime(const std::string& db, int accountId)
{
    sqlite3* handle = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open(db.c_str(), &handle) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(handle, "SELECT CreateTime FROM AvatarRecoreTable WHERE AccountId = ?", -1, &statement,
                           nullptr);
        sqlite3_bind_int(statement, 1, accountId);
        if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return value;
}

// SQLite keeps the text of the CREATE statement in sqlite_master, so the table's exact definition
// can be compared.
std::string TableSql(const std::string& db)
{
    sqlite3* handle = nullptr;
    std::string sql;
    if (sqlite3_open(db.c_str(), &handle) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(handle, "SELECT sql FROM sqlite_master WHERE name = 'AvatarRecoreTable'", -1, &statement,
                           nullptr);
        // The text belongs to the statement, so it is copied into sql before the statement is
        // finalized.
        if (sqlite3_step(statement) == SQLITE_ROW)
            sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return sql;
}

// Members are destroyed in reverse order: loader first, then run, and zone last, so the time zone
// holds for as long as the component can run.
class AvatarLoaderTest : public ::testing::Test {
protected:
    AvatarLoaderTest()
    {
        // The clock reads the member at each call, so a test moves time by assigning to now.
        AvatarLoader::SetClockForTest([this] { return now; });
        AvatarLoader::SetSessionForTest(SessionHooks());
        auto log = run.framework.log;
        run.framework.factory->kinds[Tovera::COMP_ID_NET] =
            RecordingFactory::Kind{2, [log](int id) { return std::make_shared<SessionComp>(id, log); }};
        run.ChooseEnvironment("testing");
        // Routed before Start, because the settings are fetched while the program comes up. The %d
        // stays in the address for the loader to fill in.
        run.server.Route("/Game/PVX_mobile_test/data/android/Tovera/ToveraLua/Setting.xml",
                         {WebReply{200, SettingsXml(run.server.Url("/av/%d"))}});
        pictures = run.framework.writable + "fixtures/";
        Engine::FileUtils::GetInstance().CreateDirectory(pictures);
    }

    ~AvatarLoaderTest() override
    {
        // The hooks are static and hold a pointer to this fixture, so they must be taken back
        // before its members go away.
        AvatarLoader::SetClockForTest(nullptr);
        AvatarLoader::SetSessionForTest(AvatarLoader::Session());
        AvatarLoader::SetFacebookIdForTest(nullptr);
        Tovera::PictureCross::ClearCallbacks();
    }

    // With the modulus 100, account 12345 is asked for under /av/45/12345.png. The Facebook
    // address takes an id and two sizes, and the default picture takes one number.
    std::string SettingsXml(const std::string& avatar)
    {
        return "<S><testing><avatar>" + avatar + "</avatar><avatarMod>100</avatarMod><FBAvatar>" +
               run.server.Url("/fb/%s/%dx%d") + "</FBAvatar><uploadAvatar>" + run.server.Url("/upload") +
               "</uploadAvatar><avatarImgDefaultPath>" + run.framework.writable +
               "fixtures/default%d.png</avatarImgDefaultPath></testing></S>";
    }

    // The hooks read the fields when they are called, so a test can log in, log out or change the
    // login type halfway through.
    AvatarLoader::Session SessionHooks()
    {
        AvatarLoader::Session session;
        session.ownAccount = [this](std::uint32_t& id, std::string& name) {
            id = ownId;
            name = userName;
            // An ownId of 0 stands for having no session.
            return ownId != 0;
        };
        session.loginType = [this] { return loginType; };
        // The answer is only stored. The test calls it when it likes, which lets it play a late or
        // repeated code, and the size of lcAnswers counts how often a code was asked for.
        session.queryLoginCode = [this](std::function<void(const std::string&)> answer) {
            lcAnswers.push_back(std::move(answer));
        };
        return session;
    }

    // Rows, ownId or other things the component should find at startup must be set before this
    // call. It returns void because ASSERT_TRUE can only be used in such a function.
    void Start()
    {
        run.Start();
        Tovera::Baal::GetInstance()->GetCompMgr()->AddComp(Tovera::COMP_ID_AVATAR);
        // The component needs some frames to start; asking for the loader comes after that.
        ASSERT_TRUE(run.FramesUntil(
            [] { return Tovera::Baal::GetInstance()->GetCompMgr()->IsStartUp(Tovera::COMP_ID_AVATAR); }));
        loader = AvatarLoader::GetCompForLua();
        ASSERT_TRUE(loader);
        // Answer(tag) makes a callback that logs its tag, the success flag, the type number and
        // the path, as in "cb one true 1 /x/1.png". On failure the path is empty, so the expected
        // lines end in a space.
        ASSERT_TRUE(run.framework.Lua(
            "Avatars = Tovera.GetAvatarLoader()\n"
            "function Answer(tag) return function(ok, t, p) TestLog(string.format('cb %s %s %d %s', tag, "
            "tostring(ok), t, p)) end end"));
        // Startup lines are dropped, so the first comparison sees only what the test caused.
        run.framework.log->Clear();
    }

    // Runs the Lua call and answers its result.
    int Lua(const std::string& call)
    {
        run.framework.log->Clear();
        // INT_MIN marks a script that failed or logged no result, which keeps it apart from the -1
        // the loader gives for a refused load.
        if (!run.framework.Lua("TestLog('result ' .. tostring(" + call + "))")) return INT_MIN;
        std::vector<std::string> lines = run.framework.log->With("lua result ");
        // The prefix "lua result " is 11 characters long; the number starts after it.
        return lines.empty() ? INT_MIN : std::atoi(lines.back().c_str() + 11);
    }
    // Only the call itself runs here, and no frames. Callbacks found in the log right after it
    // were therefore made from inside the call.
    int Load(int accountId, const std::string& tag, int sends = 1)
    {
        return Lua("Avatars:LoadAvatar(" + std::to_string(accountId) + ", Answer('" + tag + "'), " +
                   std::to_string(sends) + ")");
    }
    std::vector<std::string> Answers() { return run.framework.log->With("lua cb "); }
    // Waits for at least count answers. To show that no further answer comes, a test must run more
    // frames and compare the whole list.
    bool AnswersReach(std::size_t count)
    {
        return run.FramesUntil([&] { return Answers().size() >= count; });
    }
    std::string Picture(const std::string& name, int side, std::uint32_t format = PNG_FORMAT_RGB)
    {
        return WritePicture(pictures + name, side, format);
    }
    std::string Database() const { return run.framework.writable + "sql/AvatarLoader.db"; }
    std::string StoredPath(int accountId) const
    {
        return run.framework.writable + "avatar/" + std::to_string(accountId) + ".png";
    }

    TestSupport::ZoneScope zone{"XST-9"};
    std::int64_t now = kNow;
    std::uint32_t ownId = 0;
    std::string userName = "a b&c";
    int loginType = 0;
    std::vector<std::function<void(const std::string&)>> lcAnswers;
    ContentRun run;
    std::string pictures;
    std::shared_ptr<AvatarLoader> loader;
};

TEST(AvatarLoaderUnitTest, PictureAddressFromTheSettingsTemplates)
{
    // An empty url means the template was refused.
    struct Case {
        std::string base;
        std::string modulus;
        int accountId;
        std::string url;
    } cases[] = {
        {"http://h/%d", "100", 12345, "http://h/45/12345.png?date=1700000000"},
        {"http://h/%d", "0", 12345, "http://h/12345/12345.png?date=1700000000"},
        {"http://h/%d", "x", 12345, "http://h/12345/12345.png?date=1700000000"},
        {"http://h/%d", "-1", 12345, "http://h/0/12345.png?date=1700000000"},
        {"http://h/%d", "-100", 12345, "http://h/45/12345.png?date=1700000000"},
        {"http://h/%d", "-2147483648", 12345, "http://h/12345/12345.png?date=1700000000"},
        // Ids of 2^31 and above keep the server's unsigned spelling.
        {"http://h/%d", "1000", static_cast<int>(3000000123u), "http://h/123/3000000123.png?date=1700000000"},
        {"http://h/%s", "100", 12345, "http://h/45/12345.png?date=1700000000"},
        {"http://h/%d/%d", "100", 12345, ""},
        {"http://h/%", "100", 12345, ""},
        {"http://h/", "100", 12345, ""},
    };
    // With 100 the folder is 12345 % 100 = 45. The moduli 0 and x leave the id undivided. Negative
    // ones divide with sign, so -1 gives 0 and -100 gives 45 again. The large id is divided as
    // unsigned: 3000000123 % 1000 is 123, while the same bits as a signed int would give -173.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " mod " + c.modulus);
        EXPECT_EQ(c.url, AvatarLoader::AvatarUrl(c.base, c.modulus, c.accountId, kNow));
    }
    EXPECT_EQ("3000000123.png", AvatarLoader::PictureFileName(static_cast<int>(3000000123u)));
}

TEST(AvatarLoaderUnitTest, UploadFormEncodesTextValuesAndSpellsBytesInUpperCaseHex)
{
    // In the text values a space becomes a plus sign and the other special characters a percent
    // code in lower-case hex, while the image bytes are written as bare upper-case pairs.
    EXPECT_EQ("accountId=3000000123&account=a+b%26c%3d&lc=L%2b1%2f2&image=0AFF",
              AvatarLoader::UploadForm(3000000123u, "a b&c=", "L+1/2", {0x0A, 0xFF}));
    // Empty values keep their names, so the form has the same four fields in the same order.
    EXPECT_EQ("accountId=30&account=&lc=&image=", AvatarLoader::UploadForm(30, "", "", {}));
}

TEST(AvatarLoaderUnitTest, LocalDayFollowsTheZone)
{
    // In a POSIX zone string the sign is turned round: XST-9 is nine hours ahead of UTC. This test
    // has no fixture, so it sets the zone itself.
    TestSupport::ZoneScope zone{"XST-9"};
    // The last second before midnight still counts as the same day, and the next one does not.
    EXPECT_TRUE(AvatarLoader::IsSameLocalDay(kNow, kNow + kToLocalMidnight - 1));
    EXPECT_FALSE(AvatarLoader::IsSameLocalDay(kNow, kNow + kToLocalMidnight));
    // The UTC date changes earlier (at 00:00 UTC, 09:00 here) and must not count.
    EXPECT_TRUE(AvatarLoader::IsSameLocalDay(kNow + kToLocalMidnight, kNow + kToLocalMidnight + 10 * 3600));
}

TEST(AvatarLoaderUnitTest, RecordRowsThatAreNotTwoDecimalsAreSkipped)
{
    // A null pointer is how SQLite hands a NULL column to such a row callback. The id 99999999999
    // is all digits but does not fit an int.
    struct Case {
        const char* id;
        const char* time;
        bool kept;
    } cases[] = {
        {"7", "1700000000", true}, {"-7", "5", true},     {"7x", "1", false},          {"", "1", false},
        {nullptr, "1", false},     {"7", nullptr, false}, {"99999999999", "1", false}, {"7", "1.5", false},
    };
    for (const Case& c : cases) {
        std::map<int, std::int64_t> times;
        char* values[2] = {const_cast<char*>(c.id), const_cast<char*>(c.time)};
        // The result must be 0 for skipped rows too, since any other value makes sqlite3_exec stop
        // and lose the rows that follow.
        EXPECT_EQ(0, Tovera::HandleRecord(&times, 2, values, nullptr));
        EXPECT_EQ(c.kept ? 1u : 0u, times.size()) << (c.id ? c.id : "null");
    }
}

// Serves a file as the body. The fault text tells the test server to spoil the reply, as with
// "truncate" below.
WebReply FileReply(const std::string& path, const std::string& fault = "")
{
    WebReply reply;
    reply.bodyFile = path;
    reply.fault = fault;
    return reply;
}

TEST_F(AvatarLoaderTest, LoadStoresARoundPictureAndAnswersEveryCallerInIdOrder)
{
    Start();
    EXPECT_EQ("CREATE TABLE AvatarRecoreTable( AccountId INT PRIMARY KEY, CreateTime BIGINT )", TableSql(Database()));
    run.server.Route("/av/45/12345.png", {FileReply(Picture("rgb.png", 150))});
    // Both calls come before any frame has run, so the second one joins the load that the first
    // one started. Each caller still gets an id of its own.
    const int first = Load(12345, "one", 3);
    const int second = Load(12345, "two", 3);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    ASSERT_TRUE(AnswersReach(2));
    const std::string path = StoredPath(12345);
    EXPECT_EQ((std::vector<std::string>{"lua cb one true 1 " + path, "lua cb two true 1 " + path}), Answers());
    std::vector<WebRequest> seen = run.server.RequestsFor("/av/45/12345.png");
    // Two callers, one request.
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("date=1700000000", seen[0].query);
    EXPECT_EQ(kNow, StoredTime(Database(), 12345));
    EXPECT_TRUE(loader->GetRequestsInQueue().empty());

    Pixels stored = ReadPicture(path);
    ASSERT_EQ(150, stored.width);
    // The source was plain RGB, so the alpha channel was added when the picture was made round.
    EXPECT_TRUE(stored.format & PNG_FORMAT_FLAG_ALPHA);
    // The four corners, and (12, 12), which lies about 89 from the middle at (75, 75) and so
    // outside the radius of 75.
    for (auto corner : {std::make_pair(0, 0), {149, 0}, {0, 149}, {149, 149}, {12, 12}}) {
        EXPECT_EQ(0, stored.At(corner.first, corner.second)[3]) << corner.first << "," << corner.second;
    }
    // On the circle and inside it the source pixel stays, made opaque.
    for (auto kept : {std::make_pair(75, 0), {0, 75}, {75, 75}, {149, 75}, {75, 149}}) {
        const std::uint8_t* p = stored.At(kept.first, kept.second);
        EXPECT_EQ((std::vector<int>{kept.first, kept.second, 7, 255}), (std::vector<int>{p[0], p[1], p[2], p[3]}))
            << kept.first << "," << kept.second;
    }

    // Today: answered at once from the file; tomorrow (local): fetched again.
    now = kNow + kToLocalMidnight - 1;
    // 0 means that the answer was already given inside the call, which is why the log can be
    // compared without running frames.
    EXPECT_EQ(0, Load(12345, "today"));
    EXPECT_EQ((std::vector<std::string>{"lua cb today true 1 " + path}), Answers());
    now = kNow + kToLocalMidnight;
    EXPECT_GT(Load(12345, "tomorrow"), second);
    ASSERT_TRUE(AnswersReach(1));
    // Two in all: the first load and the one after midnight. The load marked today added none.
    EXPECT_EQ(2u, run.server.RequestsFor("/av/45/12345.png").size());
}

// Each case uses a new account, since a failure is remembered by account and would make the next
// load fail without a request.
TEST_F(AvatarLoaderTest, BadRepliesFailAndAreNotAskedAgainThatDay)
{
    Start();
    const std::string small = pictures + "hundred.bin";
    Engine::FileUtils::GetInstance().WriteText(small, std::string(100, 'x'));
    const std::string big = Picture("big.png", 160);
    const std::string good = Picture("good.png", 150);
    struct Case {
        const char* name;
        WebReply reply;
    } cases[] = {
        {"404", WebReply{404, std::string(500, 'x')}},
        {"hundred bytes", FileReply(small)},
        {"160 square", FileReply(big)},
        {"truncated", FileReply(good, "truncate")},
        {"not a picture", WebReply{200, std::string(500, 'x')}},
        {"dropped",
         WebReply{
             200,
             "",
         }},
    };
    // The last case gets its fault here by its index, so a case put before it must change this
    // number.
    cases[5].reply.fault = "drop";
    int accountId = 101;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Accounts 101 to 106 go to the folders 1 to 6.
        run.server.Route("/av/" + std::to_string(accountId % 100) + "/" + std::to_string(accountId) + ".png",
                         {c.reply});
        EXPECT_GT(Load(accountId, "bad"), 0);
        ASSERT_TRUE(AnswersReach(1));
        EXPECT_EQ((std::vector<std::string>{"lua cb bad false 1 "}), Answers());
        EXPECT_FALSE(Engine::FileUtils::GetInstance().IsFileExist(StoredPath(accountId)));
        // Memory only: the database keeps no failure.
        EXPECT_EQ(-1, StoredTime(Database(), accountId));
        // The count is taken before the second call, to show that the refusal comes from memory
        // and not from asking the server again.
        const std::size_t requests = run.server.Requests().size();
        EXPECT_EQ(-1, Load(accountId, "again"));
        EXPECT_EQ((std::vector<std::string>{"lua cb again false 1 "}), Answers());
        EXPECT_EQ(requests, run.server.Requests().size());
        ++accountId;
    }
}

TEST_F(AvatarLoaderTest, RefusedCallsAnswerAtOnceAndCancelledCallersAreNeverCalled)
{
    Start();
    EXPECT_EQ(-1, Load(0, "zero", 3));
    EXPECT_EQ((std::vector<std::string>{"lua cb zero false 1 "}), Answers());
    EXPECT_EQ(-1, Load(5, "nosends", 0));
    EXPECT_EQ(-1, Load(5, "negative", -2));
    // A refused call leaves no record, so it cannot block a proper load of account 5 later that
    // day.
    EXPECT_TRUE(loader->GetRecords().empty());

    run.server.Route("/av/77/77.png", {FileReply(Picture("p.png", 150))});
    const int first = Load(77, "first");
    const int second = Load(77, "second");
    const int third = Load(77, "third");
    // Ids that belong to no waiting call must change nothing; the callers below still get their
    // answers.
    for (int id : {0, -1, 987654}) run.framework.Lua("Avatars:CancelLoadAvatar(" + std::to_string(id) + ")");
    // The middle caller is taken out while the load is on its way. The other two keep their order.
    run.framework.Lua("Avatars:CancelLoadAvatar(" + std::to_string(second) + ")");
    run.framework.log->Clear();
    ASSERT_TRUE(AnswersReach(2));
    // A few more frames give a wrongly kept callback time to show up before the whole list is
    // compared.
    run.framework.Frames(3);
    EXPECT_EQ(
        (std::vector<std::string>{"lua cb first true 1 " + StoredPath(77), "lua cb third true 1 " + StoredPath(77)}),
        Answers());
    EXPECT_LT(first, third);
}

TEST_F(AvatarLoaderTest, BadAddressesFailTheLoadWithoutLeavingItLoading)
{
    Start();
    // A scheme that is not for the web, a template with one number too many, and an empty one.
    for (const std::string& avatar : {std::string("ftp://h/%d"), run.server.Url("/av/%d/%d"), std::string("")}) {
        SCOPED_TRACE(avatar);
        run.Settings()->GetSetting()->LoadSetting(SettingsXml(avatar), "testing");
        EXPECT_EQ(-1, Load(12345, "bad"));
        EXPECT_EQ((std::vector<std::string>{"lua cb bad false 1 "}), Answers());
        // The -1 alone would not prove much, because a remembered failure gives it too. The empty
        // record list shows that a bad address is not held against the account, and the empty
        // queue that no request was sent.
        EXPECT_TRUE(loader->GetRecords().empty());
        EXPECT_TRUE(loader->GetRequestsInQueue().empty());
    }
    // The Facebook road's own template, the same way.
    ownId = 30;
    loginType = 1;
    AvatarLoader::SetFacebookIdForTest([] { return std::string("fb77"); });
    const std::string good = run.server.Url("/fb/%s/%dx%d");
    for (const std::string& fb :
         {std::string("ftp://h/%s/%dx%d"), run.server.Url("/fb/%s/%d/%d/%d"), std::string("")}) {
        SCOPED_TRACE(fb);
        std::string xml = SettingsXml(run.server.Url("/av/%d"));
        // Exchanges only the Facebook template. The text in good must match what SettingsXml
        // writes, or find gives npos and replace throws.
        xml.replace(xml.find(good), good.size(), fb);
        run.Settings()->GetSetting()->LoadSetting(xml, "testing");
        EXPECT_EQ(-1, Lua("Avatars:LoadFBAvatar(Answer('fb'))"));
        EXPECT_EQ((std::vector<std::string>{"lua cb fb false 2 "}), Answers());
        EXPECT_TRUE(loader->GetRecords().empty());
        EXPECT_TRUE(loader->GetRequestsInQueue().empty());
    }
}

// Checks that colours and alpha survive for layouts other than RGB: one grey byte must become
// three equal ones, and an alpha already there must not be made opaque.
TEST_F(AvatarLoaderTest, GreyPicturesKeepTheirShadesWhenMadeRound)
{
    Start();
    struct Case {
        const char* name;
        std::uint32_t format;
        int alpha;
    } cases[] = {{"grey", PNG_FORMAT_GRAY, 255}, {"grey alpha", PNG_FORMAT_GA, 200}, {"rgba", PNG_FORMAT_RGBA, 200}};
    int accountId = 301;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.server.Route("/av/1/" + std::to_string(accountId) + ".png",
                         {FileReply(Picture(std::to_string(accountId) + ".png", 150, c.format))});
        Load(accountId, "grey");
        ASSERT_TRUE(AnswersReach(1));
        Pixels stored = ReadPicture(StoredPath(accountId));
        ASSERT_EQ(150, stored.width);
        // The point is inside the circle and has x and y unequal, so a grey pixel (80, 80, 80)
        // cannot be mistaken for the coloured (80, 75, 7).
        const std::uint8_t* p = stored.At(80, 75);
        const bool grey = c.format != PNG_FORMAT_RGBA;
        EXPECT_EQ((std::vector<int>{80, grey ? 80 : 75, grey ? 80 : 7, c.alpha}),
                  (std::vector<int>{p[0], p[1], p[2], p[3]}));
        EXPECT_EQ(0, stored.At(0, 0)[3]);
        // Steps of 100 keep the remainder at 1, so the folder in the route stays the same while
        // the account is new.
        accountId += 100;
    }
}

TEST_F(AvatarLoaderTest, StoredDaysSurviveARestart)
{
    // Rows written before the component starts: 7 today, 8 yesterday (local).
    Engine::FileUtils::GetInstance().CreateDirectory(run.framework.writable + "sql");
    // The folder had to be made first, since SQLite creates the file but no directories.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(Database().c_str(), &db));
    // Seven hours back is 00:13:20 today and eight hours back is 23:13:20 yesterday, close on both
    // sides of local midnight. The third row holds text in number columns, which SQLite allows,
    // and must not stop the others from loading.
    const std::string rows = std::string(AvatarLoader::CREATE_SQL) + "; INSERT INTO AvatarRecoreTable VALUES (7, " +
                             std::to_string(kNow - 7 * 3600) + "), (8, " + std::to_string(kNow - 8 * 3600) +
                             "), ('junk', 'row');";
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
    Start();
    // The stored day is enough to answer at once; no request is routed for this account.
    EXPECT_EQ(0, Load(7, "today"));
    EXPECT_EQ((std::vector<std::string>{"lua cb today true 1 " + StoredPath(7)}), Answers());
    run.server.Route("/av/8/8.png", {FileReply(Picture("eight.png", 150))});
    // The row from yesterday does not count for today, so the picture is fetched and the time in
    // the row is replaced.
    EXPECT_GT(Load(8, "yesterday"), 0);
    ASSERT_TRUE(AnswersReach(1));
    EXPECT_EQ(1u, run.server.RequestsFor("/av/8/8.png").size());
    EXPECT_EQ(kNow, StoredTime(Database(), 8));
}

// A file that cannot be read gives no bytes, so a comparison with a real upload then fails.
std::vector<std::uint8_t> Bytes(const std::string& path)
{
    return Engine::FileUtils::GetInstance().ReadBytes(path).value_or(std::vector<std::uint8_t>());
}

TEST_F(AvatarLoaderTest, UploadSendsOneFormWithTheLatestPictureAndRenewsTheOwnTime)
{
    ownId = 30;
    Start();
    const std::string notPicture = pictures + "junk.png";
    Engine::FileUtils::GetInstance().WriteText(notPicture, std::string(300, 'j'));
    run.framework.Lua("Avatars:UploadAvatarImg('" + notPicture + "')");
    // The file is turned down before a login code is asked for, so nothing of it can reach the
    // server.
    EXPECT_TRUE(lcAnswers.empty());

    run.server.Route("/upload", {WebReply{200, "ok"}});
    const std::string first = Picture("first.png", 150);
    const std::string second = Picture("second.png", 150, PNG_FORMAT_RGBA);
    run.framework.Lua("Avatars:UploadAvatarImg('" + first + "')");
    run.framework.Lua("Avatars:UploadAvatarImg('" + second + "')");
    // Each call asks for a code, but both stand for one pending upload.
    ASSERT_EQ(2u, lcAnswers.size());
    EXPECT_TRUE(loader->IsUploadPending());
    // Time moves on before the code arrives, so the row must show the time of the upload and not
    // that of the call.
    now = kNow + 60;
    // The first code sends the form, with the second picture in it, since that is the latest. The
    // code that follows finds nothing pending and sends nothing.
    lcAnswers[0]("L=1&x");
    lcAnswers[1]("late");
    ASSERT_TRUE(run.FramesUntil([&] { return StoredTime(Database(), 30) == kNow + 60; }));
    std::vector<WebRequest> seen = run.server.RequestsFor("/upload");
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    // The body holds the bytes of the file as it was given, not those of the round copy kept
    // locally.
    EXPECT_EQ(AvatarLoader::UploadForm(30, "a b&c", "L=1&x", Bytes(second)), seen[0].body);
    EXPECT_EQ(std::to_string(seen[0].body.size()), seen[0].headers["Content-Length"]);
    EXPECT_EQ("application/x-www-form-urlencoded", seen[0].headers["Content-Type"]);
    // The own round picture was stored from the uploaded file.
    EXPECT_EQ(0, ReadPicture(StoredPath(30)).At(0, 0)[3]);
}

TEST_F(AvatarLoaderTest, ConnectingMakesADefaultOwnPictureWhenThereIsNone)
{
    Start();
    Picture("default1.png", 150);
    Picture("default15.png", 150, PNG_FORMAT_GRAY);
    struct Case {
        std::uint32_t ownId;
        bool grey; // default15 is grey, default1 is not
    } cases[] = {{30, false}, {44, true}, {45, false}};
    // The cases fit the number ownId % 15 + 1: 30 gives 1, 44 gives 15, and 45 starts again at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownId);
        ownId = c.ownId;
        loader->OnBaseConnected();
        Pixels stored = ReadPicture(StoredPath(static_cast<int>(c.ownId)));
        ASSERT_EQ(150, stored.width);
        // At (80, 75) the green value is 80 in the grey default and 75 in the coloured one, which
        // tells which file was used.
        EXPECT_EQ(c.grey ? 80 : 75, stored.At(80, 75)[1]);
    }
    // A template that does not take one integer is refused without
    // throwing into the connect notice.
    ownId = 46;
    run.Settings()->GetSetting()->LoadSetting("<S><testing><avatarImgDefaultPath>" + pictures +
                                                  "default%d_%d.png</avatarImgDefaultPath></testing></S>",
                                              "testing");
    EXPECT_NO_THROW(loader->OnBaseConnected());
    EXPECT_FALSE(Engine::FileUtils::GetInstance().IsFileExist(StoredPath(46)));
}

TEST_F(AvatarLoaderTest, PickedPictureAnswersEveryCallerAndCancelKeepsAReadyOne)
{
    ownId = 30;
    Start();
    // Delivers the result from another thread, as the Java side may. The join makes sure it has
    // been handed over, but the callers are answered only in the frames that follow.
    auto deliver = [](bool ok, const std::string& path) {
        std::thread java([&] { Tovera::PictureCross::DeliverClipResult(ok, path); });
        java.join();
    };
    const int first = Lua("Avatars:LoadCostomerAvatar(Answer('a'))");
    const int second = Lua("Avatars:LoadCostomerAvatar(Answer('b'))");
    EXPECT_GT(second, first);
    run.framework.log->Clear();
    // One picked picture serves both waiting callers.
    deliver(true, Picture("picked.png", 150));
    ASSERT_TRUE(AnswersReach(2));
    const std::string own = StoredPath(30);
    EXPECT_EQ((std::vector<std::string>{"lua cb a true 3 " + own, "lua cb b true 3 " + own}), Answers());
    // One code was asked for, so the picture is uploaded once and not once for each caller.
    EXPECT_EQ(1u, lcAnswers.size());

    // Cancelled while ready: the old picture again, its time renewed.
    now = kNow + 5;
    // Here the own picture is ready from the step before. The changed clock shows that the time
    // was written anew.
    Lua("Avatars:LoadCostomerAvatar(Answer('cancel'))");
    run.framework.log->Clear();
    deliver(false, "");
    ASSERT_TRUE(AnswersReach(1));
    EXPECT_EQ((std::vector<std::string>{"lua cb cancel true 3 " + own}), Answers());
    EXPECT_EQ(kNow + 5, StoredTime(Database(), 30));

    // A picked picture of the wrong size fails and is not uploaded; a
    // cancel after that has no old picture to fall back on.
    Lua("Avatars:LoadCostomerAvatar(Answer('big'))");
    run.framework.log->Clear();
    deliver(true, Picture("picked160.png", 160));
    ASSERT_TRUE(AnswersReach(1));
    EXPECT_EQ((std::vector<std::string>{"lua cb big false 3 "}), Answers());
    // Still the one from the first pick: neither the cancel nor the refused picture started an
    // upload.
    EXPECT_EQ(1u, lcAnswers.size());
    Lua("Avatars:LoadCostomerAvatar(Answer('none'))");
    run.framework.log->Clear();
    deliver(false, "");
    ASSERT_TRUE(AnswersReach(1));
    EXPECT_EQ((std::vector<std::string>{"lua cb none false 3 "}), Answers());

    ownId = 0;
    // Without an own account there is nobody to store the picture for, so the call is refused at
    // once.
    EXPECT_EQ(-1, Lua("Avatars:LoadCostomerAvatar(Answer('nosession'))"));
}

TEST_F(AvatarLoaderTest, FailedLoadOfTheOwnPictureFallsBackOnlyToAFileThatExists)
{
    ownId = 30;
    Start();
    loader->OnBaseConnected(); // no default picture: none is made
    run.server.Route("/av/30/30.png", {WebReply{500}});
    Load(30, "missing");
    // With no own picture on disk the failed load has nothing to fall back on and answers false.
    ASSERT_TRUE(AnswersReach(1));
    EXPECT_EQ((std::vector<std::string>{"lua cb missing false 1 "}), Answers());

    ASSERT_TRUE(loader->SaveAvatarImageFromLocalPath(30, Picture("mine.png", 150)));
    // The next local day, because the failure above would otherwise refuse this load without
    // asking the server.
    now = kNow + kToLocalMidnight;
    run.server.Route("/av/30/30.png", {WebReply{404}});
    Load(30, "kept");
    ASSERT_TRUE(AnswersReach(1));
    // The request failed, yet the caller gets true and the path of the picture saved before.
    EXPECT_EQ((std::vector<std::string>{"lua cb kept true 1 " + StoredPath(30)}), Answers());
    // A 404 sends the own picture to the server again.
    EXPECT_EQ(1u, lcAnswers.size());
}

TEST_F(AvatarLoaderTest, FacebookPictureBecomesTheOwnRoundPictureAndGoesToTheServer)
{
    ownId = 30;
    loginType = 1;
    AvatarLoader::SetFacebookIdForTest([] { return std::string("fb77"); });
    Start();
    // The id from the hook and the size 150 by 150, put into the template of SettingsXml.
    const std::string fbPath = "/fb/fb77/150x150";
    const std::string own = StoredPath(30);
    const std::string picture = Picture("fb.png", 150);
    // Replies that do not give a picture of the right size fail, with no own
    // picture to fall back on, and send nothing to the server.
    struct Case {
        WebReply reply;
        std::string answer;
    };
    const Case failures[] = {
        {FileReply(Picture("fb160.png", 160)), "lua cb bad false 2 "},
        {WebReply{404}, "lua cb bad false 2 "},
        {WebReply{200, std::string(300, 'x')}, "lua cb bad false 2 "},
        {FileReply(picture, "truncate"), "lua cb bad false 2 "},
    };
    for (const Case& c : failures) {
        run.server.Route(fbPath, {c.reply});
        // A real request id each time: unlike a failed load by account id, a failed Facebook load
        // may be tried again on the same day.
        EXPECT_GT(Lua("Avatars:LoadFBAvatar(Answer('bad'))"), 0);
        ASSERT_TRUE(AnswersReach(1));
        EXPECT_EQ((std::vector<std::string>{c.answer}), Answers()) << (&c - failures);
        EXPECT_FALSE(Engine::FileUtils::GetInstance().IsFileExist(own));
    }
    // One request for each failure. The counts below go on from this 4.
    EXPECT_EQ(4u, run.server.RequestsFor(fbPath).size());
    EXPECT_TRUE(lcAnswers.empty());

    // Two callers share one request; the stored picture is round and is
    // uploaded as the own picture.
    run.server.Route(fbPath, {FileReply(picture)});
    run.server.Route("/upload", {WebReply{200, "ok"}});
    const int first = Lua("Avatars:LoadFBAvatar(Answer('a'))");
    const int second = Lua("Avatars:LoadFBAvatar(Answer('b'))");
    EXPECT_GT(second, first);
    ASSERT_TRUE(AnswersReach(2));
    EXPECT_EQ((std::vector<std::string>{"lua cb a true 2 " + own, "lua cb b true 2 " + own}), Answers());
    // Only one more request for the two callers.
    EXPECT_EQ(5u, run.server.RequestsFor(fbPath).size());
    const Pixels stored = ReadPicture(own);
    ASSERT_EQ(150, stored.width);
    EXPECT_EQ(0, stored.At(0, 0)[3]);
    EXPECT_EQ(255, stored.At(75, 75)[3]);
    EXPECT_EQ(kNow, StoredTime(Database(), 30));
    ASSERT_EQ(1u, lcAnswers.size());
    lcAnswers[0]("code-1");
    ASSERT_TRUE(run.FramesUntil([&] { return !run.server.RequestsFor("/upload").empty(); }));
    // The upload carries the picture as it came from Facebook, while the file on disk is the round
    // version.
    EXPECT_EQ(AvatarLoader::UploadForm(30, "a b&c", "code-1", Bytes(picture)),
              run.server.RequestsFor("/upload")[0].body);

    // Ready: answered from the file without a request.
    EXPECT_EQ(0, Lua("Avatars:LoadFBAvatar(Answer('again'))"));
    EXPECT_EQ((std::vector<std::string>{"lua cb again true 2 " + own}), Answers());
    EXPECT_EQ(5u, run.server.RequestsFor(fbPath).size());

    // Without a Facebook login there is nothing to load.
    loginType = 0;
    EXPECT_EQ(-1, Lua("Avatars:LoadFBAvatar(Answer('none'))"));
    EXPECT_EQ((std::vector<std::string>{"lua cb none false 2 "}), Answers());
}

// Shows that stopping the component drops loads still under way, even if their replies would
// arrive later.
TEST_F(AvatarLoaderTest, StopCancelsTheQueuedRequestsAndTheirCallersAreNeverCalled)
{
    Start();
    WebReply slow = FileReply(Picture("slow.png", 150));
    // The delay keeps both requests open until OnStop is called. Without it they might finish
    // first, and the test would prove nothing.
    slow.delayMs = 300;
    run.server.Route("/av/1/1.png", {slow});
    run.server.Route("/av/2/2.png", {slow});
    EXPECT_GT(Load(1, "stopped"), 0);
    EXPECT_GT(Load(2, "stopped"), 0);
    EXPECT_EQ(2u, loader->GetRequestsInQueue().size());
    loader->OnStop();
    EXPECT_TRUE(loader->GetRequestsInQueue().empty());

    // A request of the queue's own, sent after them, comes back: by then the
    // stopped ones would have.
    bool answered = false;
    // It asks for the same slow address, so its reply takes as long as the others and was sent
    // later. When it arrives, the replies to the stopped requests are due too.
    run.Queue()->LoadHttpRequest(
        run.server.Url("/av/2/2.png"), {}, {}, 0, [&](std::shared_ptr<Engine::HttpResponse>) { answered = true; },
        nullptr, 1, 1, 5000, false);
    ASSERT_TRUE(run.FramesUntil([&] { return answered; }));
    // Some extra time for a late callback before the log is checked for answers.
    run.FramesFor(50);
    EXPECT_TRUE(Answers().empty());
    EXPECT_FALSE(Engine::FileUtils::GetInstance().IsFileExist(StoredPath(1)));
}

} // namespace
