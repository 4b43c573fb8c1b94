#include "Engine/JavaVirtualMachine.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Engine/JavaBridge.h"
#include "java/JniAccess.h"

namespace Engine {

namespace {

typedef jint (*CreateJavaVMFunction)(JavaVM**, void**, void*);

std::mutex g_startMutex;
bool g_started = false;
std::function<void(const std::string&)> g_output;

jint JNICALL ForwardOutput(FILE* stream, const char* format, va_list args)
{
    char buffer[2048];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0) return length;
    if (g_output)
        g_output(std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer ? length : sizeof buffer - 1));
    else
        std::fputs(buffer, stream);
    return length;
}

} // namespace

bool JavaVirtualMachine::Start(const Options& options, std::string& error)
{
    std::lock_guard<std::mutex> lock(g_startMutex);
    if (g_started) {
        error = "a Java VM runs in this process already";
        return false;
    }
    void* library = dlopen(ENGINE_JVM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        const char* reason = dlerror();
        error = std::string("cannot open the Java VM library: ") + (reason ? reason : ENGINE_JVM_LIBRARY);
        return false;
    }
    auto create = reinterpret_cast<CreateJavaVMFunction>(dlsym(library, "JNI_CreateJavaVM"));
    if (!create) {
        error = "the Java VM library has no JNI_CreateJavaVM";
        return false;
    }

    std::vector<std::string> texts;
    if (!options.classPath.empty()) texts.push_back("-Djava.class.path=" + options.classPath);
    if (options.checkJni) texts.push_back("-Xcheck:jni");
    texts.push_back("-Djava.awt.headless=true");
    texts.insert(texts.end(), options.extra.begin(), options.extra.end());
    std::vector<JavaVMOption> vmOptions;
    for (std::string& text : texts) vmOptions.push_back(JavaVMOption{&text[0], nullptr});
    g_output = options.output;
    if (g_output)
        vmOptions.push_back(JavaVMOption{const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&ForwardOutput)});

    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = static_cast<jint>(vmOptions.size());
    arguments.options = vmOptions.data();
    arguments.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint status = create(&vm, reinterpret_cast<void**>(&env), &arguments);
    if (status != JNI_OK || !vm) {
        error = "JNI_CreateJavaVM failed with " + std::to_string(status);
        return false;
    }
    g_started = true;
    JavaBridge::SetJavaVM(Jni::FromJni(vm));
    return true;
}

bool JavaVirtualMachine::IsStarted()
{
    std::lock_guard<std::mutex> lock(g_startMutex);
    return g_started;
}

} // namespace Engine
