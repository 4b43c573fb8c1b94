#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/JavaTypes.h"

namespace Engine {

// Arguments that are Java objects made for one call: a new java.lang.Boolean
// holding the value, and a new String[] holding the texts in order.
struct JavaBoxedBoolean {
    bool value = false;
};
struct JavaStringArray {
    std::vector<std::string> items;
};

// One argument of a static Java call, kept as a plain C++ value until the
// bridge turns it into the VM's own.
class JavaArgument {
public:
    enum class Kind { Text, Boolean, Int, Long, Float, Double, BoxedBoolean, StringArray };

    JavaArgument(const std::string& text) : kind(Kind::Text), text(text) {}
    JavaArgument(const char* text) : kind(Kind::Text), text(text ? text : "") {}
    JavaArgument(bool value) : kind(Kind::Boolean), integer(value ? 1 : 0) {}
    JavaArgument(int value) : kind(Kind::Int), integer(value) {}
    JavaArgument(long long value) : kind(Kind::Long), integer(value) {}
    JavaArgument(float value) : kind(Kind::Float), real(value) {}
    JavaArgument(double value) : kind(Kind::Double), real(value) {}
    JavaArgument(const JavaBoxedBoolean& value) : kind(Kind::BoxedBoolean), integer(value.value ? 1 : 0) {}
    JavaArgument(const JavaStringArray& value) : kind(Kind::StringArray), texts(value.items) {}

    Kind kind;
    std::string text;
    std::vector<std::string> texts;
    long long integer = 0;
    double real = 0;
};

// An Object[] whose elements are String[]s, as the Java side hands tables
// of texts back: one row per element; an element that is null or no string
// array gives an empty row, a null string an empty optional.
typedef std::vector<std::vector<std::optional<std::string>>> JavaStringRows;

// A call as a stand-in for the Java side sees it (JavaBridge::SetFake).
struct JavaCall {
    std::string className;
    std::string methodName;
    std::string signature;
    std::vector<JavaArgument> arguments;
    bool probe = false; // HasStaticMethod: only whether the method is there
};
// The stand-in's answer: found false makes the caller take its default.
struct JavaAnswer {
    bool found = false;
    std::string text;
    long long integer = 0; // boolean and int results
    std::optional<JavaStringRows> rows;
};
typedef std::function<JavaAnswer(const JavaCall&)> JavaFake;

// The bridge to the app's Java side: static methods looked up by class path,
// name and signature and called with plain C++ values.
//
//   JavaBridge::CallStaticVoidMethod("org/orvantix/cpp/AppActivity", "vibrate", "(I)V", 100);
//   std::string v = JavaBridge::CallStaticStringMethod(cls, "getVersion", "()Ljava/lang/String;");
//
// The host attaches the process's VM with SetJavaVM() (JavaVirtualMachine
// does it when it starts one). With none attached, or when a look-up fails,
// nothing is called and the callers get their defaults (false, an empty
// text, false, 0, nullopt). Arguments that do not match the signature are a
// programming error: the call is not made and a FAIL trace says so. Any
// thread may call; a thread not yet known to the VM is attached and
// detached again when it ends. Texts cross as UTF-16 (JavaNative.h). A Java
// exception raised by a look-up or call is cleared and counts as a failure.
// Every local reference a call makes is released before it returns.
class JavaBridge {
public:
    static void SetJavaVM(JavaVMPointer vm);
    static JavaVMPointer GetJavaVM();
    // The calling thread's environment; null when no VM is attached.
    static JavaEnv GetEnv();

    static bool HasStaticMethod(const char* className, const char* methodName, const char* signature);

    // For unit tests without a VM: while set, every call (that matches its
    // signature) goes to the fake instead of the VM, on the caller's
    // thread. Empty removes it. Set it while no other thread calls.
    static void SetFake(JavaFake fake);

    // Each answers false / the default when the method was not called.
    template <class... Args>
    static bool CallStaticVoidMethod(const char* className, const char* methodName, const char* signature,
                                     const Args&... args)
    {
        Result result;
        return Invoke(ResultKind::Void, className, methodName, signature, {JavaArgument(args)...}, result);
    }
    template <class... Args>
    static std::string CallStaticStringMethod(const char* className, const char* methodName, const char* signature,
                                              const Args&... args)
    {
        Result result;
        Invoke(ResultKind::String, className, methodName, signature, {JavaArgument(args)...}, result);
        return result.text;
    }
    template <class... Args>
    static bool CallStaticBooleanMethod(const char* className, const char* methodName, const char* signature,
                                        const Args&... args)
    {
        Result result;
        Invoke(ResultKind::Boolean, className, methodName, signature, {JavaArgument(args)...}, result);
        return result.integer != 0;
    }
    template <class... Args>
    static int CallStaticIntMethod(const char* className, const char* methodName, const char* signature,
                                   const Args&... args)
    {
        Result result;
        Invoke(ResultKind::Int, className, methodName, signature, {JavaArgument(args)...}, result);
        return static_cast<int>(result.integer);
    }
    // For a method answering Object[] ("...)[Ljava/lang/Object;"); nullopt
    // when it was not called or answered null.
    template <class... Args>
    static std::optional<JavaStringRows> CallStaticStringRowsMethod(const char* className, const char* methodName,
                                                                    const char* signature, const Args&... args)
    {
        Result result;
        Invoke(ResultKind::StringRows, className, methodName, signature, {JavaArgument(args)...}, result);
        return std::move(result.rows);
    }

    JavaBridge() = delete;

private:
    enum class ResultKind { Void, String, Boolean, Int, StringRows };
    struct Result {
        std::string text;
        long long integer = 0;
        std::optional<JavaStringRows> rows;
    };

    static bool Invoke(ResultKind kind, const char* className, const char* methodName, const char* signature,
                       const std::vector<JavaArgument>& arguments, Result& result);
};

} // namespace Engine
