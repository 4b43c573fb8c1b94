// The desktop stand-in for the phone: plays the Java side's native entry,
// runs the engine's frame loop headless and ends the app as the phone would.
// Exit statuses: see HostExit in HostOptions.h.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Engine/Application.h"
#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "Engine/JavaBridge.h"
#include "Engine/JavaVirtualMachine.h"
#include "Engine/LuaEngine.h"
#include "Engine/NativeEntry.h"
#include "HostOptions.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Trace.h"
#include "Tovera/components/Environment.h"
#include "Wistmoor/AppDelegate.h"

namespace {

// Keeps a standard-output listener registered for the run and removes it
// before the trace goes at exit.
class StdoutTrace {
public:
    explicit StdoutTrace(int level)
    {
        if (Nodrik::Trace::Level(level) < Nodrik::Trace::LEVEL_OFF) {
            m_holder.reset(
                new Nodrik::Trace::ListenerHolder(new Nodrik::Trace::StdoutListener(), Nodrik::Trace::Level(level)));
        }
    }

private:
    std::unique_ptr<Nodrik::Trace::ListenerHolder> m_holder;
};

std::string AbsoluteFolder(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    std::string text = absolute.lexically_normal().string();
    if (text.empty() || text.back() != '/') {
        text += '/';
    }
    return text;
}

// The phone's app process has its Java side before the native library
// loads: a VM on the given classes, which loads the natives library itself.
bool StartJavaSide(const HostOptions& options)
{
    Engine::JavaVirtualMachine::Options vm;
    vm.classPath = options.javaClassPath;
    vm.checkJni = false;
    const std::string natives = options.javaNatives.empty() ? ORVANTIX_JAVA_NATIVES : options.javaNatives;
    vm.extra.push_back("-Dorvantix.natives=" + natives);
    std::string error;
    if (!Engine::JavaVirtualMachine::Start(vm, error)) {
        std::fprintf(stderr, "the Java side did not start: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Without a Java VM the host keeps what the phone's activity keeps for the
// app: its storage folder and the device storage that outlives a
// reinstall, both in the writable folder, so a guest identity lasts from one
// run to the next. Every other call answers its default.
void KeepDeviceStorage(const std::string& writable)
{
    const std::string device = writable + "device-storage/";
    Engine::JavaBridge::SetFake([writable, device](const Engine::JavaCall& call) {
        Engine::JavaAnswer answer;
        const std::string& method = call.methodName;
        const std::string name = call.arguments.empty() ? std::string() : call.arguments[0].text;
        // Names are the identity files' own; anything with a folder in it is refused.
        const bool plainName = !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
        Engine::FileUtils& files = Engine::FileUtils::GetInstance();
        if (method == "GetAppPath") {
            answer.found = true;
            answer.text = writable;
        } else if (method == "GetDevicePath") {
            answer.found = true;
            answer.text = device;
        } else if (method == "GetFileFromDeviceStorage" && plainName) {
            answer.found = true;
            if (files.IsFileExist(device + name)) answer.text = files.ReadText(device + name).value_or("");
        } else if (method == "SaveFileDeviceStorage" && plainName && call.arguments.size() >= 2) {
            answer.found = true;
            files.CreateDirectory(device);
            files.WriteText(device + name, call.arguments[1].text);
        }
        return answer;
    });
}

// What the scripts report of the road they walk against a local platform.
struct RoadReport {
    bool quit = false;
    std::string step = "start-up";
    std::string failure;
    std::optional<std::chrono::steady_clock::time_point> foregroundAt;
    // HostAfter: Lua functions to call once their time has come.
    std::vector<std::pair<std::chrono::steady_clock::time_point, LuaBind::LuaRef>> later;
};

std::chrono::steady_clock::time_point After(double seconds)
{
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Between frames: back from the background, and the functions that are due.
void RunDue(RoadReport& road, Engine::Application* app)
{
    const auto now = std::chrono::steady_clock::now();
    if (road.foregroundAt && now >= *road.foregroundAt) {
        road.foregroundAt.reset();
        app->OnEnterForeground();
    }
    for (std::size_t i = 0; i < road.later.size();) {
        if (now < road.later[i].first) {
            ++i;
            continue;
        }
        const LuaBind::LuaRef function = road.later[i].second;
        road.later.erase(road.later.begin() + static_cast<long>(i));
        try {
            function();
        } catch (const std::exception& e) {
            road.failure = std::string("script error: ") + e.what();
            Engine::Director::GetInstance().End();
        }
    }
}

// Points the app's content and settings servers at the local platform.
bool UsePlatform(const std::string& path)
{
    PlatformFile platform;
    std::string error;
    if (!ReadPlatformFile(path, platform, error)) {
        std::fprintf(stderr, "orvantix-host: %s\n", error.c_str());
        return false;
    }
    Tovera::Environment::Servers servers = Tovera::Environment::GetServers();
    servers.productionCdnScheme = "https://";
    servers.productionCdnDomain = platform.cdnDomain;
    if (!platform.backupDomainFileUrl.empty()) servers.backupDomainFileUrl = platform.backupDomainFileUrl;
    Tovera::Environment::SetServers(servers);
    Engine::HttpClient::GetInstance()->SetSslCaFile(platform.caFile);
    return true;
}

// The host's functions for the scripts of the road: steps, failures and the
// phone's activity going to the background for a while.
void RegisterRoadFunctions(RoadReport& road, Engine::Application* app)
{
    lua_State* L = Engine::LuaEngine::GetInstance()->GetLuaState();
    LuaBind::GetGlobalNamespace(L)
        .AddFunction("HostStep", [&road](const std::string& name) { road.step = name; })
        .AddFunction("HostFail",
                     [&road](const std::string& text) {
                         road.failure = text;
                         Engine::Director::GetInstance().End();
                     })
        .AddFunction("HostBackground",
                     [&road, app](double seconds) {
                         app->OnEnterBackground();
                         road.foregroundAt = After(seconds);
                     })
        .AddFunction("HostAfter", [&road](double seconds, LuaBind::LuaRef function) {
            if (function.IsFunction()) road.later.emplace_back(After(seconds), function);
        });
    lua_pushboolean(L, 1);
    lua_setglobal(L, "HostOnline");
}

} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "orvantix-host: %s\n%s\n", error.c_str(), HostUsage());
        return HOST_EXIT_USAGE;
    }
    if (options.help) {
        std::printf("%s\n", HostUsage());
        return HOST_EXIT_OK;
    }
    // Before anything starts: without its start-up script the app would run
    // frames that do nothing.
    const std::string missing = CheckResourcesFolder(options.resources);
    if (!missing.empty()) {
        std::fprintf(stderr, "orvantix-host: %s\n", missing.c_str());
        return HOST_EXIT_NO_RESOURCES;
    }
    if (options.writable.empty()) {
        options.writable = (std::filesystem::temp_directory_path() / "orvantix-host").string();
    }
    std::error_code created;
    std::filesystem::create_directories(options.writable, created);
    if (!std::filesystem::is_directory(options.writable, created)) {
        std::fprintf(stderr, "orvantix-host: cannot make the writable folder %s\n", options.writable.c_str());
        return HOST_EXIT_NO_WRITABLE;
    }

    StdoutTrace trace(options.traceLevel);
    if (!options.javaClassPath.empty() && !StartJavaSide(options)) {
        return HOST_EXIT_NO_JAVA;
    }

    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    files.SetResourceRoot(AbsoluteFolder(options.resources));
    files.SetWritablePath(AbsoluteFolder(options.writable));

    if (options.javaClassPath.empty()) KeepDeviceStorage(AbsoluteFolder(options.writable));

    // What the phone's Java side does when it loads the native library.
    // The road's account is read as it happens, also through a pipe.
    if (!options.platform.empty()) std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!options.platform.empty() && !UsePlatform(options.platform)) {
        return HOST_EXIT_USAGE;
    }

    Engine::NativeEntry::SetInitHook(&Wistmoor::AppDelegate::CreateFromNativeEntry);
    Engine::NativeEntry::Start();
    Engine::Application* app = Engine::Application::GetInstance();
    if (!app || !app->Launch()) {
        std::fprintf(stderr, "orvantix-host: the app did not launch\n");
        Wistmoor::AppDelegate::DestroyFromNativeEntry();
        return HOST_EXIT_LAUNCH_FAILED;
    }
    // Lets a script end the run: HostQuit() ends the loop after the frame.
    RoadReport road;
    const bool online = !options.platform.empty();
    if (online) {
        // Start-up may have made the HTTP client anew.
        UsePlatform(options.platform);
    }
    if (Engine::LuaEngine::HasInstance()) {
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("HostQuit", [&road] {
            road.quit = true;
            Engine::Director::GetInstance().End();
        });
        if (online) RegisterRoadFunctions(road, app);
    }
    // The engine's own frame loop, as on the phone.
    Engine::FrameLoopLimits limits;
    limits.frames = options.frames;
    limits.seconds = options.seconds;
    limits.paced = !options.noWait;
    limits.eachTurn = [&road, app] { RunDue(road, app); };
    app->Run(limits);
    std::printf("host: %lu frames run\n", Engine::Director::GetInstance().GetFrameCount());

    // Lua goes with the framework: nothing may hold on to its functions.
    road.later.clear();
    // The app ends: the delegate goes, and with it the framework.
    Wistmoor::AppDelegate::DestroyFromNativeEntry();
    Engine::Director::GetInstance().Reset();
    Engine::JavaBridge::SetFake(nullptr);
    std::printf("host: the app is shut down\n");
    // The account on standard output comes before the verdict on standard error.
    std::fflush(stdout);
    if (online && !road.failure.empty()) {
        std::fprintf(stderr, "orvantix-host: the road failed at %s: %s\n", road.step.c_str(), road.failure.c_str());
        return HOST_EXIT_ROAD_FAILED;
    }
    if (online && !road.quit) {
        std::fprintf(stderr, "orvantix-host: the road did not end (last step: %s)\n", road.step.c_str());
        return HOST_EXIT_ROAD_FAILED;
    }
    return HOST_EXIT_OK;
}
