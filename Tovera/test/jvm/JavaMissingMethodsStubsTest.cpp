// The bridges against a Java side that lacks their static methods (stub
// classes; AppsFlyerManager and FireBaseAdapter missing altogether, two
// methods with other signatures): every call answers its default and calls
// nothing, and the natives still work.
#include <gtest/gtest.h>

#include "JvmSupport/JvmRun.h"
#include "Tovera/cross/AppsFlyerCross.h"
#include "Tovera/cross/DeviceCross.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/FireBaseCross.h"
#include "Tovera/cross/GoogleAnalyticsCross.h"
#include "Tovera/cross/LineCross.h"
#include "Tovera/cross/LocalPushCross.h"
#include "Tovera/cross/NetCross.h"
#include "Tovera/cross/PictureCross.h"
#include "Tovera/cross/VibrateCross.h"
#include "jvm/support/JavaFakes.h"
#include "support/FrameworkRun.h"

using namespace Tovera;
using TestSupport::Drive;
using TestSupport::Lines;
using TestSupport::TakeJavaCalls;

namespace {

// Calls the bridges while Java lacks the methods behind them, and checks three things: the value
// returned, that no Java call is recorded, and that a function handed over for a later answer is
// still kept. The last point is tested by sending the answer through the natives, which do not
// depend on the missing methods.
class JavaMissingMethodsStubsTest : public TestSupport::JvmTest {};

TEST_F(JavaMissingMethodsStubsTest, EveryCallAnswersItsDefaultAndCallsNothing)
{
    TestSupport::FrameworkRun run("startup");
    TestSupport::AddJavaFacingComps(run);
    run.Start();
    // Analytics events are held back outside production, so without this the empty call list would
    // prove nothing about the missing FireBaseAdapter.
    TestSupport::Made<TestSupport::FakeEnvironment>(run, 4)->Set("production");

    EXPECT_EQ("", DeviceCross::GetVersion()); // the stub's getVersion answers an int
    EXPECT_EQ("", DeviceCross::GetPackageName());
    EXPECT_EQ("", DeviceCross::GetStringFromClipboard());
    EXPECT_EQ("", DeviceCross::UUID::GetAdvertisingId());
    EXPECT_EQ("", DeviceCross::UUID::GetFileFromDeviceStorage("UserData.json"));
    EXPECT_EQ("", GetAppPath());
    EXPECT_EQ("", GetDevicePath());
    EXPECT_FALSE(DeviceCross::CheckAppIsInstalled("x"));
    EXPECT_FALSE(DeviceCross::CopyToClipboard("x"));
    // This call and the others without a result can only be judged by the empty call list at the
    // end.
    DeviceCross::ShareThree("a", "b", "c", true);
    DeviceCross::SetClipBoardString("x");
    // JNI finds a method by name and signature together, so a long parameter where an int is
    // looked up counts as missing.
    VibrateCross::vibrate(100); // the stub's vibrate takes a long
    NetCross::OnConnected("0412");
    NetCross::OnDisconnected();
    EXPECT_TRUE(NetCross::IsNetworkConnected()) << "a missing method counts as connected";
    LocalPushCross::AddNoticfy("a", "b", 1, 2, 3);
    LocalPushCross::CancelNotify(1);
    EXPECT_EQ(FacebookCross::LOGIN_STATE_UNKNOWN, FacebookCross::getLoginState());
    EXPECT_EQ("", FacebookCross::getAccessToken());
    EXPECT_EQ("", FacebookCross::getUserId());
    EXPECT_FALSE(LineCross::StartLineLogin("chan", {}));
    LineCross::ShareMsg("a", "b");
    GoogleAnalyticsCross::SendViewTracker("Lobby");
    AppsFlyerCross::SendEvent("e", "v");
    FireBaseCross::SendEvent("e", "v");
    EXPECT_EQ("", AppsFlyerCross::GetUID());
    EXPECT_TRUE(AppsFlyerCross::GetAppsFlyerInfo().empty());
    EXPECT_EQ(Lines(), TakeJavaCalls());
}

TEST_F(JavaMissingMethodsStubsTest, LoginAndWallPostKeepTheirFunctionsWhenTheJavaMethodIsMissing)
{
    std::vector<std::string> seen;
    // The false return says that Java was not asked, yet the function stays registered: the native
    // below still reaches it and records "login 1".
    EXPECT_FALSE(FacebookCross::startLogin(
        [&](bool ok, const std::string&, const std::string&) { seen.push_back("login " + std::to_string(ok)); }, {},
        {}));
    FacebookCross::PostToFBWall("1", "2", "3", "4", "5",
                                [&](bool ok) { seen.push_back("post " + std::to_string(ok)); });
    Drive("OnFBLoginResult", "", "", 0, 0, true);
    Drive("OnFBPostResult", "", "", 0, 0, false);
    EXPECT_EQ(Lines({"login 1", "post 0"}), seen);
    // A function still held would refer to the local vector after the test ends.
    FacebookCross::ClearCallbacks();
}

TEST_F(JavaMissingMethodsStubsTest, APictureRequestWithoutItsJavaMethodStillWaitsForAnAnswer)
{
    std::vector<std::string> seen;
    // PickAndClipImage returns nothing, so the caller is not told that no picker opened; the
    // function simply stays waiting.
    PictureCross::PickAndClipImage(
        150, 150, [&](bool ok, const std::string& path) { seen.push_back(std::to_string(ok) + " " + path); });
    EXPECT_EQ(Lines(), TakeJavaCalls());
    Drive("picSavedCallBack", "/p.png");
    // No frame runs here: the function has been called by the time Drive returns. Posting to the
    // main thread is therefore left to whoever supplies the function.
    EXPECT_EQ(Lines({"1 /p.png"}), seen);
}

} // namespace
