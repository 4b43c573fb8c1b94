#include <gtest/gtest.h>

#include <string>

#include "Engine/AudioPlayer.h"
#include "Engine/ReleasePool.h"
#include "LuaBind/LuaRef.h"
#include "Qv2/Command.h"
#include "TestSupport/ThreadCheckCases.h"
#include "Tovera/components/AvatarLoader.h"
#include "Tovera/components/CommandProcessor.h"
#include "Tovera/components/DeviceUtility.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/GlobalFuncComp.h"
#include "Tovera/components/GuestRequest.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/components/SoundMgr.h"
#include "Tovera/components/VerifyCodeModel.h"
#include "Tovera/components/WebComp.h"

namespace {

using namespace Tovera;

struct Owner {};

// The main-thread components, each on its own: bound by a first call on the
// main thread, so a call from another thread aborts naming the call.
class MainThreadCheckTest : public ::testing::Test {
protected:
    ~MainThreadCheckTest() override
    {
        web.OnStop();
        sound.OnStop();
        Engine::ReleasePool::GetInstance().Clear();
    }

    SoundMgr sound;
    WebComp web;
    ResourceManager resources;
    AvatarLoader avatars;
    DeviceUtility device;
    Environment environment;
    GuestRequest guest;
    VerifyCodeModel verifyCode{nullptr, {}};
    std::string lc;
    CommandProcessor<Owner> codec{"GameComp", &owner};
    Owner owner;
};

using MainThreadCheckDeathTest = MainThreadCheckTest;

TEST_F(MainThreadCheckDeathTest, ComponentsCalledFromAnotherThreadAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Random* random = Random::CreateWithSeed(7);
    const Qv2::Command command = Qv2::Command::FromBytes(5, "", 0);
    const TestSupport::OffThreadCase cases[] = {
        {"sound mute", [&] { sound.SetMuteEnable(true); }, [&] { sound.SetMuteEnable(false); },
         "FAIL: SetMuteEnable - Called off its thread"},
        {"sound scene change", [&] { sound.SetMuteEnable(false); }, [&] { sound.OnChangeSceneStart(1, 2); },
         "FAIL: OnChangeSceneStart - Called off its thread"},
        {"web view", [&] { web.OnStart(); }, [&] { web.CreateWebView("Other"); },
         "FAIL: CreateWebView - Called off its thread"},
        {"web lookup", [&] { web.OnStart(); }, [&] { web.IsVisible(WebComp::DEFAULT_KEY); },
         "FAIL: IsVisible - Called off its thread"},
        {"request queue", [&] { resources.StopLoadingByURL("http://a/"); },
         [&] { resources.LoadHttpRequest(HttpReqElement()); }, "FAIL: LoadHttpRequest - Called off its thread"},
        {"request step", [&] { resources.StopLoadingByURL("http://a/"); }, [&] { resources.Process(0.0f); },
         "FAIL: Process - Called off its thread"},
        {"random", [&] { random->NextUint(1, 6); }, [&] { random->NextUint(1, 6); },
         "FAIL: NextUint - Called off its thread"},
        {"codec receive", [&] { codec.RemoveCallbackForLuaObserver(1); }, [&] { codec.OnCommandInUiThread(command); },
         "FAIL: OnCommandInUiThread - Called off its thread"},
        {"codec encode", [&] { codec.RemoveCallbackForLuaObserver(1); },
         [&] { codec.GetCommandFromLuaTable(LuaBind::LuaRef()); },
         "FAIL: GetCommandFromLuaTable - Called off its thread"},
        {"avatar cancel", [&] { avatars.CancelLoadAvatar(1); }, [&] { avatars.CancelLoadAvatar(1); },
         "FAIL: CancelLoadAvatar - Called off its thread"},
        {"avatar upload", [&] { avatars.CancelLoadAvatar(1); }, [&] { avatars.UploadAvatarImg("a.png"); },
         "FAIL: UploadAvatarImg - Called off its thread"},
        {"guest code poll", [&] { device.GetUserLC(lc); }, [&] { device.GetUserLC(lc); },
         "FAIL: GetUserLC - Called off its thread"},
        {"guest code request", [&] { device.GetUserLC(lc); }, [&] { device.RequestUserLC(false); },
         "FAIL: RequestUserLC - Called off its thread"},
        {"device id", [&] { device.GetUserLC(lc); }, [&] { device.GetDeviceId(false); },
         "FAIL: GetDeviceId - Called off its thread"},
        {"settings reload", [&] { environment.SetEnvironment(Environment::ENV_PRODUCTION); },
         [&] { environment.ReloadEnvironment(); }, "FAIL: ReloadEnvironment - Called off its thread"},
        {"settings download", [&] { environment.SetEnvironment(Environment::ENV_PRODUCTION); },
         [&] { environment.DownloadSetting(); }, "FAIL: DownloadSetting - Called off its thread"},
        {"guest forward", [&] { guest.GetUserLC(lc); }, [&] { guest.RequestUserLC(false); },
         "FAIL: RequestUserLC - Called off its thread"},
        {"verify step", [&] { verifyCode.SetWaitLimits({}, {}); }, [&] { verifyCode.MainProcess(); },
         "FAIL: MainProcess - Called off its thread"},
        {"verify result", [&] { verifyCode.SetWaitLimits({}, {}); }, [&] { verifyCode.GetTicket(); },
         "FAIL: GetTicket - Called off its thread"},
    };
    TestSupport::ExpectOffThreadCallsAbort(cases);
}

// A stopped component, or a cleared codec, binds to the next thread that
// takes it up, and back.
TEST_F(MainThreadCheckTest, StoppedComponentsBindToTheNextThread)
{
    const TestSupport::HandOverCase cases[] = {
        // The engine's audio player is handed over by its own reset.
        {"sound", [&] { sound.SetMuteEnable(!sound.IsMuteEnable()); },
         [&] {
             sound.OnStop();
             Engine::AudioPlayer::GetInstance().Reset();
         }},
        {"web", [&] { web.IsVisible(WebComp::DEFAULT_KEY); }, [&] { web.OnStop(); }},
        {"requests", [&] { resources.StopLoadingByURL("http://a/"); }, [&] { resources.OnStop(); }},
        {"codec", [&] { codec.RemoveCallbackForLuaObserver(1); }, [&] { codec.ClearCallback(); }},
        {"avatars", [&] { avatars.CancelLoadAvatar(1); }, [&] { avatars.OnStop(); }},
        {"device", [&] { device.GetUserLC(lc); }, [&] { device.OnStop(); }},
        {"settings", [&] { environment.SetEnvironment(environment.GetEnvironment()); }, [&] { environment.OnStop(); }},
    };
    TestSupport::ExpectHandOversRebind(cases);
    EXPECT_FALSE(codec.HasGeneralCallback());
    EXPECT_TRUE(resources.GetQueue().empty());
    EXPECT_FALSE(device.GetUserLC(lc));
    EXPECT_EQ(Environment::ENV_PRODUCTION, environment.GetEnvironment());
}

} // namespace
