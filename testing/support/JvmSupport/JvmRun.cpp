#include "JvmSupport/JvmRun.h"

#include <mutex>
#include <sstream>

#include "Engine/JavaBridge.h"
#include "Engine/JavaVirtualMachine.h"

namespace TestSupport {

namespace {

std::mutex g_mutex;
bool g_started = false;
std::string g_error;
std::string g_pending; // output not yet ended by a line feed
std::vector<std::string> g_warnings;

void Output(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pending += text;
    std::size_t end;
    while ((end = g_pending.find('\n')) != std::string::npos) {
        std::string line = g_pending.substr(0, end);
        g_pending.erase(0, end + 1);
        if (line.find("in native method") != std::string::npos || line.find("FATAL ERROR") != std::string::npos)
            g_warnings.push_back(line);
    }
}

} // namespace

bool StartJvm(const std::string& classPath, const std::string& nativesLibrary, std::string& error)
{
    static std::once_flag once;
    std::call_once(once, [&] {
        Engine::JavaVirtualMachine::Options options;
        options.classPath = classPath;
        options.checkJni = true;
        if (!nativesLibrary.empty()) options.extra.push_back("-Dorvantix.natives=" + nativesLibrary);
        options.extra.push_back("-Xss2m");
        options.extra.push_back("-XX:-UsePerfData");
        options.output = &Output;
        std::string startError;
        const bool started = Engine::JavaVirtualMachine::Start(options, startError);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_started = started;
        g_error = startError;
    });
    std::lock_guard<std::mutex> lock(g_mutex);
    error = g_error;
    return g_started;
}

std::vector<std::string> TakeJniWarnings()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> taken;
    taken.swap(g_warnings);
    return taken;
}

std::vector<std::string> TakeJavaCalls()
{
    std::string all =
        Engine::JavaBridge::CallStaticStringMethod("org/orvantix/cpp/Recorder", "take", "()Ljava/lang/String;");
    std::vector<std::string> lines;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Drive(const std::string& what, const std::string& a, const std::string& b, int i, int j, bool z)
{
    return Engine::JavaBridge::CallStaticStringMethod(
        "org/orvantix/cpp/NativeDriver", "run",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;IIZ)Ljava/lang/String;", what, a, b, i, j, z);
}

} // namespace TestSupport
