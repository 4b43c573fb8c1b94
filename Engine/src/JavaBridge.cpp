#include "Engine/JavaBridge.h"

#include "Nodrik/Unicode.h"

#include <atomic>
#include <cstring>
#include <cstdint>
#include <string>

namespace Engine {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// Detaches, when the thread ends, a thread that the bridge attached itself;
// threads that the VM already knew are left as they are.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment()
    {
        if (vm)
            vm->DetachCurrentThread();
    }
};

thread_local ThreadAttachment t_attachment;

// Texts cross as real UTF-8 through UTF-16: the VM's own "UTF" calls speak a
// modified UTF-8 that has no four-byte sequences and no plain zero byte, so
// an emoji or a NUL would be refused or mangled on the way.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "jchar text is handed over as UTF-16LE");
static_assert(sizeof(jchar) == 2, "jchar is one UTF-16 unit");

std::string Utf8ToUtf16Bytes(const std::string& text)
{
    return text.empty() ? std::string() : Nodrik::ConvertString(text, Nodrik::TET_UTF16LE, Nodrik::TET_UTF8);
}

std::string Utf16ToUtf8(const jchar* chars, std::size_t size)
{
    if (size == 0)
        return std::string();
    std::string bytes(reinterpret_cast<const char*>(chars), size * sizeof(jchar));
    return Nodrik::ConvertString(bytes, Nodrik::TET_UTF8, Nodrik::TET_UTF16LE);
}

} // namespace

JavaStaticMethod::JavaStaticMethod(JavaStaticMethod&& other) noexcept
    : env(other.env), classId(other.classId), methodId(other.methodId)
{
    other.env = nullptr;
    other.classId = nullptr;
    other.methodId = nullptr;
}

JavaStaticMethod& JavaStaticMethod::operator=(JavaStaticMethod&& other) noexcept
{
    if (this != &other) {
        Reset();
        env = other.env;
        classId = other.classId;
        methodId = other.methodId;
        other.env = nullptr;
        other.classId = nullptr;
        other.methodId = nullptr;
    }
    return *this;
}

void JavaStaticMethod::Reset()
{
    if (env && classId)
        env->DeleteLocalRef(classId);
    env = nullptr;
    classId = nullptr;
    methodId = nullptr;
}

void JavaBridge::SetJavaVM(JavaVM* vm)
{
    g_vm = vm;
}

JavaVM* JavaBridge::GetJavaVM()
{
    return g_vm;
}

JNIEnv* JavaBridge::GetEnv()
{
    JavaVM* vm = g_vm;
    if (!vm)
        return nullptr;
    void* env = nullptr;
    jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK)
        return static_cast<JNIEnv*>(env);
    if (status != JNI_EDETACHED)
        return nullptr;
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK)
        return nullptr;
    t_attachment.vm = vm;
    return static_cast<JNIEnv*>(env);
}

bool JavaBridge::ClearException(JNIEnv* env)
{
    if (!env || !env->ExceptionCheck())
        return false;
    env->ExceptionClear();
    return true;
}

bool JavaBridge::GetStaticMethodInfo(JavaStaticMethod& method, const char* className, const char* methodName,
                                     const char* signature)
{
    method.Reset();
    if (!className || !methodName || !signature)
        return false;
    JNIEnv* env = GetEnv();
    if (!env)
        return false;
    jclass classId = env->FindClass(className);
    if (ClearException(env) || !classId)
        return false;
    jmethodID methodId = env->GetStaticMethodID(classId, methodName, signature);
    if (ClearException(env) || !methodId) {
        env->DeleteLocalRef(classId);
        return false;
    }
    method.env = env;
    method.classId = classId;
    method.methodId = methodId;
    return true;
}

std::string JavaBridge::JStringToString(JNIEnv* env, jstring text)
{
    if (!env || !text)
        return std::string();
    jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) {
        ClearException(env);
        return std::string();
    }
    std::string result = Utf16ToUtf8(chars, static_cast<std::size_t>(length));
    env->ReleaseStringChars(text, chars);
    return result;
}

JavaBridge::Arguments::~Arguments()
{
    for (jobject reference : m_localReferences)
        m_env->DeleteLocalRef(reference);
}

void JavaBridge::Arguments::Add(const std::string& text)
{
    std::string wide = Utf8ToUtf16Bytes(text);
    std::vector<jchar> units(wide.size() / sizeof(jchar));
    if (!units.empty())
        std::memcpy(units.data(), wide.data(), units.size() * sizeof(jchar));
    jstring value = m_env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (!value) {
        ClearException(m_env);
        m_failed = true;
        Push(MakeValue([](jvalue& v) { v.l = nullptr; }));
        return;
    }
    m_localReferences.push_back(value);
    Push(MakeValue([&](jvalue& v) { v.l = value; }));
}

} // namespace Engine
