// Every static Java call of the bridges, seen by our own Java classes on a
// real VM (-Xcheck:jni).
#include <gtest/gtest.h>

#include <functional>

#include "Engine/Director.h"
#include "Engine/JavaBridge.h"
#include "Engine/View.h"
#include "JvmSupport/JvmRun.h"
#include "Tovera/core/Baal.h"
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
using TestSupport::Lines;
using TestSupport::TakeJavaCalls;

namespace {

// No state of its own: the bridges are static, and a test that needs the framework running builds
// a run itself.
class JavaStaticCallsTest : public TestSupport::JvmTest {};

// One row of the table below. The call is stored, not made, so that each row's Java calls can be
// collected separately.
struct CallCase {
    const char* name;
    std::function<std::string()> call; // the bridge's answer as text
    std::string answer;
    Lines seen; // what the Java side recorded
};

// Lets a bridge function without a result fit the table. The answer "-" cannot be mistaken for an
// empty string that a text function might return.
std::string None(const std::function<void()>& call)
{
    call();
    return "-";
}

TEST_F(JavaStaticCallsTest, EachCallReachesItsJavaMethodWithItsArguments)
{
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string ids[] = {"id1", "id2"};
    // Java records a call as its method name and arguments joined by '|'. The Java name can differ
    // from the bridge's, as with GetPackageName and getPackageString, so a row fixes both. Results
    // that go through std::to_string show true as "1" and false as "0".
    const CallCase cases[] = {
        {"GetVersion", [] { return DeviceCross::GetVersion(); }, "1.0.7", {"getVersion"}},
        {"GetMacAddress", [] { return DeviceCross::GetMacAddress(); }, "02:00:00:00:00:00", {"getMacAddress"}},
        {"GetPackageName", [] { return DeviceCross::GetPackageName(); }, "org.orvantix.test", {"getPackageString"}},
        {"GetOSVersion", [] { return DeviceCross::GetOSVersion(); }, "13", {"getOSVersion"}},
        {"GetDeviceModel", [] { return DeviceCross::GetDeviceModel(); }, "Pixel 7", {"getDeviceModel"}},
        {"GetFCMtoken", [] { return DeviceCross::GetFCMtoken(); }, "fcm-token", {"getFCMtoken"}},
        {"RegisterFCMTopic", [] { return None(DeviceCross::RegisterFCMTopic); }, "-", {"RegisterFCMTopic"}},
        {"Share", [] { return None(DeviceCross::Share); }, "-", {"Share"}},
        {"ShareThree",
         [&] { return None([&] { DeviceCross::ShareThree("t", emoji.c_str(), "u", true); }); },
         "-",
         {"ShareThree|t|" + emoji + "|u|Boolean:true"}},
        {"CheckAppIsInstalled",
         [] { return std::to_string(DeviceCross::CheckAppIsInstalled("jp.naver.line.android")); },
         "1",
         {"CheckAppIsInstalled|jp.naver.line.android"}},
        {"LaunchApp", [] { return None([] { DeviceCross::LaunchApp("a", "b", "c"); }); }, "-", {"LaunchApp|a|b|c"}},
        {"RequestMail", [] { return None(DeviceCross::RequestMail); }, "-", {"RequestMail"}},
        {"SetClipBoardString",
         [&] { return None([&] { DeviceCross::SetClipBoardString(emoji); }); },
         "-",
         {"SetClipBoardString|" + emoji}},
        {"GetStringFromClipboard",
         [] { return DeviceCross::GetStringFromClipboard(); },
         emoji,
         {"GetStringFromClipboard"}},
        {"CopyToClipboard",
         [] { return std::to_string(DeviceCross::CopyToClipboard("copied")); },
         "1",
         {"CopyToClipboard|copied"}},
        {"EnterPipMode", [] { return None(DeviceCross::EnterPipMode); }, "-", {"EnterPipMode"}},
        {"GetAdvertisingId", [] { return DeviceCross::UUID::GetAdvertisingId(); }, "ad-id", {"GetAdvertisingId"}},
        {"SaveFileDeviceStorage",
         [&] {
             // The quotes and the emoji inside the JSON must reach Java unchanged; the next row
             // expects the same text back.
             return None(
                 [&] { DeviceCross::UUID::SaveFileDeviceStorage("Test_UserData.json", "{\"a\":\"" + emoji + "\"}"); });
         },
         "-",
         {"SaveFileDeviceStorage|Test_UserData.json|{\"a\":\"" + emoji + "\"}"}},
        {"GetFileFromDeviceStorage",
         [] { return DeviceCross::UUID::GetFileFromDeviceStorage("Test_UserData.json"); },
         "{\"a\":\"" + emoji + "\"}",
         {"GetFileFromDeviceStorage|Test_UserData.json"}},
        {"GetAppPath", [] { return GetAppPath(); }, "/data/app/", {"GetAppPath"}},
        {"GetDevicePath", [] { return GetDevicePath(); }, "/sdcard/", {"GetDevicePath"}},
        {"AddNoticfy",
         [] { return None([] { LocalPushCross::AddNoticfy("title", "body", 60, 2, -1); }); },
         "-",
         {"AddNoticfy|title|body|60|2|-1"}},
        {"CancelNotify", [] { return None([] { LocalPushCross::CancelNotify(2); }); }, "-", {"CancelNotify|2"}},
        {"vibrate", [] { return None([] { VibrateCross::vibrate(300); }); }, "-", {"vibrate|300"}},
        {"OnConnected", [] { return None([] { NetCross::OnConnected("0412"); }); }, "-", {"OnConnected|0412"}},
        {"OnDisconnected", [] { return None(NetCross::OnDisconnected); }, "-", {"OnDisconnected"}},
        {"IsNetworkConnected",
         [] { return std::to_string(NetCross::IsNetworkConnected()); },
         "0",
         {"IsNetworkConnected"}},
        {"getLoginState",
         [] { return std::to_string(FacebookCross::getLoginState()); },
         "1",
         {"getFacebookLoginState"}},
        {"getAccessToken", [] { return FacebookCross::getAccessToken(); }, "token", {"getFacebookAccessToken"}},
        {"getUserName", [] { return FacebookCross::getUserName(); }, "Ann " + emoji, {"getFacebookUserName"}},
        {"getUserId", [] { return FacebookCross::getUserId(); }, "fb-42", {"getUserId"}},
        {"SendPurchaseEvent",
         [] { return None([] { FacebookCross::SendPurchaseEvent("a", "b", "c", 2.5f); }); },
         "-",
         {"SendFBPurchaseEvent|a|b|c|2.5"}},
        {"SendEvent", [] { return None([] { FacebookCross::SendEvent("ev", 0.25f); }); }, "-", {"SendFBEvent|ev|0.25"}},
        {"openPage", [] { return None([] { FacebookCross::openPage("page"); }); }, "-", {"OpenFBPage|page"}},
        {"FacebookGetFriends", [] { return None(FacebookCross::FacebookGetFriends); }, "-", {"FacebookGetFriends"}},
        {"SendFBInviteFriends",
         [&] { return None([&] { FacebookCross::SendFBInviteFriends(ids, 2); }); },
         "-",
         {"SendFBInviteFriends|[id1,id2]|2"}},
        {"SendFBInviteFriends none",
         [] { return None([] { FacebookCross::SendFBInviteFriends(nullptr, 0); }); },
         "-",
         {"SendFBInviteFriends|[]|0"}},
        {"SharePicToFBWall",
         [] { return None([] { FacebookCross::SharePicToFBWall("pic", "text"); }); },
         "-",
         {"SharePicToFBWall|pic|text"}},
        {"ShareMsg", [] { return None([] { LineCross::ShareMsg("a", "b"); }); }, "-", {"ShareMsg|a|b"}},
        {"StartLineLogin",
         [] { return std::to_string(LineCross::StartLineLogin("chan", {})); },
         "1",
         {"StartLineLogin|chan"}},
        {"SendViewTracker",
         [] { return None([] { GoogleAnalyticsCross::SendViewTracker("Lobby"); }); },
         "-",
         {"SendGoogleAnalyticsViewTracker|Lobby"}},
        {"SendEventTracker",
         [] { return None([] { GoogleAnalyticsCross::SendEventTracker("c", "a", "l", 9); }); },
         "-",
         {"SendGoogleAnalyticsEventTracker|c|a|l|9"}},
        {"SetUserID",
         [] { return None([] { GoogleAnalyticsCross::SetUserID(77); }); },
         "-",
         {"SetGoogleAnalyticsUserID|77"}},
        {"GetUID", [] { return AppsFlyerCross::GetUID(); }, "af-uid", {"AF.getAppsFlyerUID"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must run before the recorded calls are taken. Comparing the whole list also catches a
        // bridge that calls Java twice or calls a second method.
        EXPECT_EQ(c.answer, c.call());
        EXPECT_EQ(c.seen, TakeJavaCalls());
    }
}

TEST_F(JavaStaticCallsTest, OrientationChangesSwapTheFrameAndTheDesignSize)
{
    // The view starts in landscape, wider than high in both the frame and the design size, and the
    // director must have it before the orientation is changed.
    auto view = Engine::View::Create("Pelanbo");
    view->SetFrameSize(1920, 1080);
    view->SetDesignResolutionSize(1136, 640, Engine::ResolutionPolicy::ShowAll);
    Engine::Director::GetInstance().SetView(view);

    DeviceCross::SetOrientation(1); // landscape already
    // The frame already has the wanted shape, so Java is not asked and nothing is swapped.
    EXPECT_EQ(Lines(), TakeJavaCalls());
    EXPECT_EQ((Engine::Size{1920, 1080}), view->GetFrameSize());

    DeviceCross::SetOrientation(0);
    // Width and height trade places in both sizes, 1920x1080 to 1080x1920 and 1136x640 to
    // 640x1136, while the resolution policy stays as it was.
    EXPECT_EQ((Engine::Size{1080, 1920}), view->GetFrameSize());
    EXPECT_EQ((Engine::Size{640, 1136}), view->GetDesignResolutionSize());
    EXPECT_EQ(Engine::ResolutionPolicy::ShowAll, view->GetResolutionPolicy());
    EXPECT_EQ(Lines({"SetOrientation|0"}), TakeJavaCalls());

    // Asking for the same orientation again must not swap back: the sizes stay in portrait and
    // Java hears nothing.
    DeviceCross::SetOrientation(0);
    EXPECT_EQ((Engine::Size{1080, 1920}), view->GetFrameSize());
    EXPECT_EQ(Lines(), TakeJavaCalls());

    DeviceCross::SetOrientation(2); // any other value is landscape
    EXPECT_EQ((Engine::Size{1920, 1080}), view->GetFrameSize());
    EXPECT_EQ((Engine::Size{1136, 640}), view->GetDesignResolutionSize());
    EXPECT_EQ(Lines({"SetOrientation|2"}), TakeJavaCalls());
    // The value comes back as it was given, 2, and is not turned into the 1 that also means
    // landscape.
    EXPECT_EQ(2, DeviceCross::GetOrientation());
    // The director is shared by the whole process and would otherwise carry this view into later
    // tests.
    Engine::Director::GetInstance().Reset();
}

TEST_F(JavaStaticCallsTest, AJavaSideThatAnswersInsideTheLoginCallDoesNotDeadlock)
{
    std::vector<std::string> results;
    // Makes the Java side deliver the login result from within startFacebookLogin, so the callback
    // runs before startLogin has returned, on the same thread. An ordinary mutex held across the
    // Java call would then be locked twice and hang.
    Engine::JavaBridge::CallStaticVoidMethod("org/orvantix/cpp/AppActivity", "setAnswerLoginInline", "(Z)V", true);
    const bool started = FacebookCross::startLogin(
        [&](bool ok, const std::string& message, const std::string& code) {
            results.push_back(std::to_string(ok) + " " + message + " " + code);
            // A login function may even start the next request at once.
            FacebookCross::getUserId();
        },
        {}, {});
    // The switch lives in a Java class that outlasts this test, so it is turned off again for the
    // next ones.
    Engine::JavaBridge::CallStaticVoidMethod("org/orvantix/cpp/AppActivity", "setAnswerLoginInline", "(Z)V", false);
    EXPECT_TRUE(started);
    EXPECT_EQ(Lines({"1 inline 0"}), results);
    // The second entry was made by the callback while the first Java call was still under way.
    EXPECT_EQ(Lines({"startFacebookLogin", "getUserId"}), TakeJavaCalls());
    FacebookCross::ClearCallbacks();
}

TEST_F(JavaStaticCallsTest, PictureRequestsAskTheActivity)
{
    // Width and height differ here, so a bridge that mixed them up would be noticed.
    PictureCross::PickAndClipImage(150, 120, [](bool, const std::string&) {});
    PictureCross::PickImageFromGallery([](bool, const std::string&, int, int) {});
    EXPECT_EQ(Lines({"PickAndClipImage|150|120", "PickImageFromGallery"}), TakeJavaCalls());
    // Java only records these requests and nothing answers them here, so both callbacks are still
    // waiting and are dropped.
    PictureCross::ClearCallbacks();
}

TEST_F(JavaStaticCallsTest, AppsFlyerAndFirebaseSendOnlyInProduction)
{
    TestSupport::FrameworkRun run("startup");
    TestSupport::AddJavaFacingComps(run);
    run.Start();
    auto environment = TestSupport::Made<TestSupport::FakeEnvironment>(run, 4);
    ASSERT_TRUE(environment);
    // Throws away whatever starting the framework sent to Java, so the lists below hold only the
    // calls made by sendAll.
    TakeJavaCalls();

    // Eight calls depend on the environment. The ninth, to Google Analytics, does not, and shows
    // that calls still reach Java when the others are held back.
    const auto sendAll = [] {
        AppsFlyerCross::SetCurrencyCode("TWD");
        AppsFlyerCross::SendEvent("login", "ok");
        AppsFlyerCross::SetUserId("u1");
        AppsFlyerCross::SendPurchaseEvent("p", "1.99", "USD");
        FireBaseCross::SetCurrencyCode("TWD");
        FireBaseCross::SendEvent("login", "ok");
        FireBaseCross::SetUserId("u1");
        FireBaseCross::SendPurchaseEvent("p", "1.99", "USD");
        GoogleAnalyticsCross::SendViewTracker("Lobby");
    };
    environment->Set("testing");
    sendAll();
    EXPECT_EQ(Lines({"SendGoogleAnalyticsViewTracker|Lobby"}), TakeJavaCalls());

    environment->Set("production");
    sendAll();
    // The same nine calls now all arrive, in the order made. The two user id calls end in
    // differently named Java methods, AF.SendUserId and FB.SetUserId.
    EXPECT_EQ(Lines({"AF.SetCurrencyCode|TWD", "AF.SendEvent|login|ok", "AF.SendUserId|u1",
                     "AF.SendPurchaseEvent|p|1.99|USD", "FB.SetCurrencyCode|TWD", "FB.SendEvent|login|ok",
                     "FB.SetUserId|u1", "FB.SendPurchaseEvent|p|1.99|USD", "SendGoogleAnalyticsViewTracker|Lobby"}),
              TakeJavaCalls());

    // The Google Analytics reporters may call from their own threads.
    std::thread([] { GoogleAnalyticsCross::SendEventTracker("http", "time", "url", 120); }).join();
    // The sending thread was not started by Java, and JNI can be used only from a thread attached
    // to the VM, so the bridge has to see to that itself. Joining first makes sure that the call
    // has been recorded before it is looked for.
    EXPECT_EQ(Lines({"SendGoogleAnalyticsEventTracker|http|time|url|120"}), TakeJavaCalls());
}

// The duplicate keys and broken pairs are made on the Java side; this test picks a case by number
// and compares the map that comes out of it.
TEST_F(JavaStaticCallsTest, AppsFlyerInfoKeepsTheFirstValueOfEachKeyAndSkipsBrokenPairs)
{
    const char* const AF = "org/orvantix/cpp/AppsFlyerManager";
    struct Case {
        int kind;
        std::map<std::string, std::string> info;
    };
    // Kind 0 must give an empty map. The expected maps also show that nothing is carried over:
    // after kind 1 has given a and b, kind 2 must give c alone.
    const Case cases[] = {
        {0, {}},
        {1, {{"a", "1"}, {"b", "2"}}},
        {2, {{"c", "\xF0\x9F\x98\x80"}}},
    };
    for (const Case& c : cases) {
        Engine::JavaBridge::CallStaticVoidMethod(AF, "setDataInfoCase", "(I)V", c.kind);
        // std::map compares keys and values in sorted order, so the order in which Java holds the
        // pairs does not matter.
        EXPECT_EQ(c.info, AppsFlyerCross::GetAppsFlyerInfo()) << c.kind;
    }
}

} // namespace
