#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

// A static Java method found by JavaBridge::GetStaticMethodInfo. It owns the
// local reference of the class and deletes it when it goes, so the calling
// code creates no leak by forgetting it. Move-only; use it on the thread that
// looked it up.
class JavaStaticMethod {
public:
    JavaStaticMethod() = default;
    ~JavaStaticMethod() { Reset(); }
    JavaStaticMethod(JavaStaticMethod&& other) noexcept;
    JavaStaticMethod& operator=(JavaStaticMethod&& other) noexcept;
    JavaStaticMethod(const JavaStaticMethod&) = delete;
    JavaStaticMethod& operator=(const JavaStaticMethod&) = delete;

    explicit operator bool() const { return methodId != nullptr; }
    void Reset();

    JNIEnv* env = nullptr;
    jclass classId = nullptr;
    jmethodID methodId = nullptr;
};

// The bridge to the app's Java side: static methods looked up by class path,
// name and signature and called with plain C++ values.
//
//   JavaBridge::CallStaticVoidMethod("org/orvantix/cpp/AppActivity", "vibrate", "(I)V", 100);
//   std::string v = JavaBridge::CallStaticStringMethod(cls, "GetVersion", "()Ljava/lang/String;");
//
// The host attaches the process's JavaVM with SetJavaVM(). With none
// attached, or when a look-up fails, nothing is called and the callers get
// their defaults (false, an empty text, false, 0). Any thread may call; a
// thread that is not yet known to the VM is attached and detached again when
// it ends. Texts cross as UTF-8. A Java exception raised by a look-up or call
// is cleared and counts as a failure.
class JavaBridge {
public:
    static void SetJavaVM(JavaVM* vm);
    static JavaVM* GetJavaVM();
    // The calling thread's environment; null when no VM is attached.
    static JNIEnv* GetEnv();

    static bool GetStaticMethodInfo(JavaStaticMethod& method, const char* className, const char* methodName,
                                    const char* signature);

    // "" for a null string.
    static std::string JStringToString(JNIEnv* env, jstring text);

    // Each answers false / the default when the method was not called.
    template <class... Args>
    static bool CallStaticVoidMethod(const char* className, const char* methodName, const char* signature,
                                     const Args&... args);
    template <class... Args>
    static std::string CallStaticStringMethod(const char* className, const char* methodName, const char* signature,
                                              const Args&... args);
    template <class... Args>
    static bool CallStaticBooleanMethod(const char* className, const char* methodName, const char* signature,
                                        const Args&... args);
    template <class... Args>
    static int CallStaticIntMethod(const char* className, const char* methodName, const char* signature,
                                   const Args&... args);

private:
    // Argument conversion: texts become new Java strings that the list
    // deletes when it goes.
    class Arguments {
    public:
        explicit Arguments(JNIEnv* env) : m_env(env) {}
        ~Arguments();
        Arguments(const Arguments&) = delete;
        Arguments& operator=(const Arguments&) = delete;

        void Add(const std::string& text);
        void Add(const char* text) { Add(std::string(text ? text : "")); }
        void Add(bool value) { Push(MakeValue([&](jvalue& v) { v.z = value ? JNI_TRUE : JNI_FALSE; })); }
        void Add(int value) { Push(MakeValue([&](jvalue& v) { v.i = value; })); }
        void Add(long long value) { Push(MakeValue([&](jvalue& v) { v.j = static_cast<jlong>(value); })); }
        void Add(std::int64_t value) { Add(static_cast<long long>(value)); }
        void Add(float value) { Push(MakeValue([&](jvalue& v) { v.f = value; })); }
        void Add(double value) { Push(MakeValue([&](jvalue& v) { v.d = value; })); }
        void Add(jobject value) { Push(MakeValue([&](jvalue& v) { v.l = value; })); }

        // Null when any text could not be made.
        const jvalue* Get() const { return m_failed ? nullptr : m_values.data(); }
        bool Failed() const { return m_failed; }

    private:
        template <class Fill>
        static jvalue MakeValue(Fill fill)
        {
            jvalue v;
            v.j = 0;
            fill(v);
            return v;
        }
        void Push(const jvalue& v) { m_values.push_back(v); }

        JNIEnv* m_env;
        std::vector<jvalue> m_values;
        std::vector<jobject> m_localReferences;
        bool m_failed = false;
    };

    // Clears a pending Java exception; true when there was one.
    static bool ClearException(JNIEnv* env);

    template <class... Args>
    static void Fill(Arguments& arguments, const Args&... args)
    {
        (arguments.Add(args), ...);
    }
};

template <class... Args>
bool JavaBridge::CallStaticVoidMethod(const char* className, const char* methodName, const char* signature,
                                      const Args&... args)
{
    JavaStaticMethod method;
    if (!GetStaticMethodInfo(method, className, methodName, signature))
        return false;
    Arguments arguments(method.env);
    Fill(arguments, args...);
    if (arguments.Failed())
        return false;
    method.env->CallStaticVoidMethodA(method.classId, method.methodId, arguments.Get());
    return !ClearException(method.env);
}

template <class... Args>
std::string JavaBridge::CallStaticStringMethod(const char* className, const char* methodName, const char* signature,
                                               const Args&... args)
{
    JavaStaticMethod method;
    if (!GetStaticMethodInfo(method, className, methodName, signature))
        return std::string();
    Arguments arguments(method.env);
    Fill(arguments, args...);
    if (arguments.Failed())
        return std::string();
    auto result = static_cast<jstring>(
        method.env->CallStaticObjectMethodA(method.classId, method.methodId, arguments.Get()));
    if (ClearException(method.env))
        return std::string();
    std::string text = JStringToString(method.env, result);
    if (result)
        method.env->DeleteLocalRef(result);
    return text;
}

template <class... Args>
bool JavaBridge::CallStaticBooleanMethod(const char* className, const char* methodName, const char* signature,
                                         const Args&... args)
{
    JavaStaticMethod method;
    if (!GetStaticMethodInfo(method, className, methodName, signature))
        return false;
    Arguments arguments(method.env);
    Fill(arguments, args...);
    if (arguments.Failed())
        return false;
    jboolean result = method.env->CallStaticBooleanMethodA(method.classId, method.methodId, arguments.Get());
    if (ClearException(method.env))
        return false;
    return result == JNI_TRUE;
}

template <class... Args>
int JavaBridge::CallStaticIntMethod(const char* className, const char* methodName, const char* signature,
                                    const Args&... args)
{
    JavaStaticMethod method;
    if (!GetStaticMethodInfo(method, className, methodName, signature))
        return 0;
    Arguments arguments(method.env);
    Fill(arguments, args...);
    if (arguments.Failed())
        return 0;
    jint result = method.env->CallStaticIntMethodA(method.classId, method.methodId, arguments.Get());
    if (ClearException(method.env))
        return 0;
    return static_cast<int>(result);
}

} // namespace Engine
