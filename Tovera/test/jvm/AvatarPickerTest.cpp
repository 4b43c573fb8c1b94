// The own picture chosen on the device, on a real VM: the player-picture
// component asks AppActivity to pick and clip, and the picker's natives,
// called from a java.lang.Thread, end the choice on the main thread.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/FileUtils.h"
#include "JvmSupport/JvmRun.h"
#include "Tovera/components/AvatarLoader.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/cross/PictureCross.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::AvatarLoader;

namespace {

// Plays the choice of the user's own picture from the script call to the stored file. The fixture
// installs a fake session, routes a settings document, starts the run and waits until the avatar
// component is up. A test then starts a choice from Lua, checks the request Java received and
// sends Java's answer through Drive. That answer is only posted, so frames must run before the
// framework log shows what the script was told. The collected login-code queries tell whether an
// upload was begun.
const std::uint32_t kOwnId = 30;

// An opaque square of one colour.
std::string SquarePicture(const std::string& path, int side)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGB;
    // Three bytes per pixel: side 150 needs 67500 bytes. The cast widens the product before it is
    // multiplied out.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(side) * side * 3, 90);
    png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr);
    return path;
}

class AvatarPickerTest : public JvmTest {
protected:
    void SetUp() override
    {
        JvmTest::SetUp();
        AvatarLoader::Session session;
        session.ownAccount = [](std::uint32_t& id, std::string& name) {
            id = kOwnId;
            name = "alice";
            return true;
        };
        session.loginType = [] { return 0; };
        // The answer functions are kept and not called, so an upload goes no further than asking
        // for its code.
        session.queryLoginCode = [this](std::function<void(const std::string&)> answer) {
            codeQueries.push_back(std::move(answer));
        };
        AvatarLoader::SetSessionForTest(session);
        auto log = run.framework.log;
        run.framework.factory->kinds[Tovera::COMP_ID_NET] =
            RecordingFactory::Kind{2, [log](int id) { return std::make_shared<SessionComp>(id, log); }};
        run.ChooseEnvironment("testing");
        // The element name must match the environment chosen above, and the route must be in place
        // before Start fetches the settings.
        run.server.Route("/Game/PVX_mobile_test/data/android/Tovera/ToveraLua/Setting.xml",
                         {WebReply{200, "<S><testing><avatar>" + run.server.Url("/av/%d") +
                                            "</avatar><avatarMod>100</avatarMod><uploadAvatar>" +
                                            run.server.Url("/upload") + "</uploadAvatar></testing></S>"}});
        run.Start();
        Tovera::Baal::GetInstance()->GetCompMgr()->AddComp(Tovera::COMP_ID_AVATAR);
        ASSERT_TRUE(run.FramesUntil(
            [] { return Tovera::Baal::GetInstance()->GetCompMgr()->IsStartUp(Tovera::COMP_ID_AVATAR); }));
        // Answer(tag) builds a callback that logs its arguments, for instance "cb pick true 3
        // <path>"; the log puts "lua " in front, which Answers searches for.
        ASSERT_TRUE(run.framework.Lua(
            "Avatars = Tovera.GetAvatarLoader()\n"
            "function Answer(tag) return function(ok, t, p) TestLog(string.format('cb %s %s %d %s', tag, "
            "tostring(ok), t, p)) end end"));
        pictures = run.framework.writable + "picked/";
        Engine::FileUtils::GetInstance().CreateDirectory(pictures);
        // Drops the calls made during start-up, as Choose compares the whole list.
        TakeJavaCalls();
    }
    void TearDown() override
    {
        // The session is static and would otherwise carry this fixture's lambdas, one of which
        // captures this, into the next test.
        AvatarLoader::SetSessionForTest(AvatarLoader::Session());
        Tovera::PictureCross::ClearCallbacks();
        JvmTest::TearDown();
    }

    // Starts a choice from the scripts; Java is asked to pick and clip.
    void Choose(const std::string& tag)
    {
        // Clearing first lets Answers count one choice at a time, which the loop over failures
        // depends on.
        run.framework.log->Clear();
        ASSERT_TRUE(run.framework.Lua("Avatars:LoadCostomerAvatar(Answer('" + tag + "'))"));
        EXPECT_EQ(Lines({"PickAndClipImage|150|150"}), TakeJavaCalls());
    }
    std::vector<std::string> Answers() { return run.framework.log->With("lua cb "); }
    bool AnswerComes()
    {
        return run.FramesUntil([&] { return !Answers().empty(); });
    }
    // With id 30 this is "avatar/30.png" under the writable folder.
    std::string Own() const { return run.framework.writable + "avatar/" + std::to_string(kOwnId) + ".png"; }

    ContentRun run;
    std::string pictures;
    std::vector<std::function<void(const std::string&)>> codeQueries;
};

TEST_F(AvatarPickerTest, APickedPictureFromAJavaThreadBecomesTheOwnPictureAndIsUploaded)
{
    Choose("pick");
    EXPECT_EQ("", Drive("picSavedCallBack", SquarePicture(pictures + "p.png", 150)));
    EXPECT_TRUE(Answers().empty()); // only posted on the Java thread
    ASSERT_TRUE(AnswerComes());
    EXPECT_EQ(Lines({"lua cb pick true 3 " + Own()}), Answers());
    EXPECT_TRUE(Engine::FileUtils::GetInstance().IsFileExist(Own()));
    EXPECT_EQ(1u, codeQueries.size()); // the upload asks for a login code

    // A late second answer from Java finds nobody waiting.
    EXPECT_EQ("", Drive("picSavedCallBack", pictures + "p.png"));
    // Gives a second answer time to reach the script before the count is checked.
    run.FramesFor(50);
    EXPECT_EQ(1u, Answers().size());
}

TEST_F(AvatarPickerTest, ACancelOrAWrongSizeFromJavaFailsWithoutAnUpload)
{
    struct Case {
        std::function<std::string()> java;
        std::string answer;
    };
    // Java was asked for 150 by 150, so a readable picture of side 160 must still be refused.
    const std::string wrong = SquarePicture(pictures + "big.png", 160);
    const Case cases[] = {
        {[] { return Drive("cancelCapturePic"); }, "lua cb c false 3 "},
        {[&] { return Drive("picSavedCallBack", wrong); }, "lua cb c false 3 "},
        {[&] { return Drive("picSavedCallBack", pictures + "missing.png"); }, "lua cb c false 3 "},
    };
    for (const Case& c : cases) {
        Choose("c");
        EXPECT_EQ("", c.java());
        ASSERT_TRUE(AnswerComes());
        // The pointer difference is the index of the failing case, as c refers into the array.
        EXPECT_EQ(Lines({c.answer}), Answers()) << (&c - cases);
    }
    EXPECT_TRUE(codeQueries.empty());
    EXPECT_FALSE(Engine::FileUtils::GetInstance().IsFileExist(Own()));
}

} // namespace
