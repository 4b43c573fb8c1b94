// The desktop stand-in for the phone: plays the Java side's native entry,
// runs the engine's frame loop headless and ends the app as the phone would.
// Exit statuses: see HostExit in HostOptions.h.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Engine/Application.h"
#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/JavaVirtualMachine.h"
#include "Engine/LuaEngine.h"
#include "Engine/NativeEntry.h"
#include "HostOptions.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Trace.h"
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

    // What the phone's Java side does when it loads the native library.
    Engine::NativeEntry::SetInitHook(&Wistmoor::AppDelegate::CreateFromNativeEntry);
    Engine::NativeEntry::Start();
    Engine::Application* app = Engine::Application::GetInstance();
    if (!app || !app->Launch()) {
        std::fprintf(stderr, "orvantix-host: the app did not launch\n");
        Wistmoor::AppDelegate::DestroyFromNativeEntry();
        return HOST_EXIT_LAUNCH_FAILED;
    }
    // Lets a script end the run: HostQuit() ends the loop after the frame.
    if (Engine::LuaEngine::HasInstance()) {
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("HostQuit", [] {
            Engine::Director::GetInstance().End();
        });
    }
    // The engine's own frame loop, as on the phone.
    Engine::FrameLoopLimits limits;
    limits.frames = options.frames;
    limits.seconds = options.seconds;
    limits.paced = !options.noWait;
    app->Run(limits);
    std::printf("host: %lu frames run\n", Engine::Director::GetInstance().GetFrameCount());

    // The app ends: the delegate goes, and with it the framework.
    Wistmoor::AppDelegate::DestroyFromNativeEntry();
    Engine::Director::GetInstance().Reset();
    return HOST_EXIT_OK;
}
