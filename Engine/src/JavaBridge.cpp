/*
 * Calls static Java methods from C++, either through JNI or through a fake function set in its
 * place. Invoke first checks the arguments and the expected result against the signature, then
 * asks the fake if there is one. Otherwise it gets the thread's environment, opens a local
 * reference frame, looks up class and method, converts the arguments and makes the call. Java
 * exceptions met on the way are cleared and reported as false, so that they do not disturb later
 * JNI calls. The JNI route needs SetJavaVM first; the fake does not.
 */
#include "Engine/JavaBridge.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "java/JniAccess.h"

namespace Engine {

namespace {

// Atomic because any calling thread reads it without a lock. While it is null, CurrentEnv gives
// null and calls on the JNI route fail.
std::atomic<JavaVM*> g_vm{nullptr};
std::mutex g_fakeMutex;
JavaFake g_fake;

// A copy of the fake, so that it is called outside the lock.
JavaFake CurrentFake()
{
    // Were the lock held during the call, a fake that itself used the bridge would wait for its
    // own thread.
    std::lock_guard<std::mutex> lock(g_fakeMutex);
    return g_fake;
}

// Detaches, when the thread ends, a thread that the bridge attached itself;
// threads that the VM already knew are left as they are.
struct ThreadAttachment {
    // Stays null on threads the bridge did not attach, which makes the destructor do nothing
    // there.
    JavaVM* vm = nullptr;
    ~ThreadAttachment()
    {
        if (vm) vm->DetachCurrentThread();
    }
};

// One per thread, so its destructor runs as that thread ends. Android's runtime aborts when a
// thread exits while still attached.
thread_local ThreadAttachment t_attachment;

// The next type descriptor of a signature at text[i] ("I", "Ljava/lang/String;",
// "[[I", ...); empty when the signature is malformed there.
std::string NextDescriptor(const char* text, std::size_t& i)
{
    // Moves i past the descriptor it returns. In "(I[Ljava/lang/String;)V" a start at 1 gives "I"
    // and leaves i at 2; the next call gives "[Ljava/lang/String;" and leaves i at 21, on the
    // closing bracket.
    const std::size_t start = i;
    while (text[i] == '[') ++i;
    if (text[i] == 'L') {
        const char* end = std::strchr(text + i, ';');
        if (!end) return std::string();
        i = static_cast<std::size_t>(end - text) + 1;
    } else if (text[i] != '\0' && std::strchr("ZBCSIJFDV", text[i])) {
        // strchr also finds the terminating zero, so the condition rules that out first; otherwise
        // i would step past the end of the text.
        ++i;
    } else {
        return std::string();
    }
    return std::string(text + start, i - start);
}

// The texts must match the signature exactly, since JNI does no boxing: a Boolean argument fits
// "Z" and a BoxedBoolean fits only "Ljava/lang/Boolean;".
const char* DescriptorOf(JavaArgument::Kind kind)
{
    switch (kind) {
    case JavaArgument::Kind::Text:
        return "Ljava/lang/String;";
    case JavaArgument::Kind::Boolean:
        return "Z";
    case JavaArgument::Kind::Int:
        return "I";
    case JavaArgument::Kind::Long:
        return "J";
    case JavaArgument::Kind::Float:
        return "F";
    case JavaArgument::Kind::Double:
        return "D";
    case JavaArgument::Kind::BoxedBoolean:
        return "Ljava/lang/Boolean;";
    case JavaArgument::Kind::StringArray:
        return "[Ljava/lang/String;";
    }
    return "";
}

// The VM trusts a call's argument list blindly, so a list that does not
// match the signature would read garbage: it is refused before the call.
bool MatchesSignature(const char* signature, const std::vector<JavaArgument>& arguments, std::string& result)
{
    if (signature[0] != '(') return false;
    std::size_t i = 1;
    for (const JavaArgument& argument : arguments) {
        // An argument too many meets the ")" here, for which NextDescriptor gives an empty string.
        // An argument too few is caught below, where ")" is expected.
        if (NextDescriptor(signature, i) != DescriptorOf(argument.kind)) return false;
    }
    if (signature[i] != ')') return false;
    ++i;
    result = NextDescriptor(signature, i);
    // The signature must end right after the result, so "()VV" is refused.
    return !result.empty() && signature[i] == '\0';
}

// The numbers are the values of ResultKind as cast by Invoke, so its enumerators and these cases
// must be changed together.
bool ResultMatches(int kind, const std::string& descriptor)
{
    switch (kind) {
    case 0:
        return descriptor == "V";
    case 1:
        return descriptor == "Ljava/lang/String;";
    case 2:
        return descriptor == "Z";
    case 3:
        return descriptor == "I";
    default:
        // Elements must be objects or arrays, because ReadRows takes the result as an object
        // array: "[[I" passes and "[I" does not.
        return descriptor.size() > 1 && descriptor[0] == '[' && (descriptor[1] == 'L' || descriptor[1] == '[');
    }
}

// Makes the VM's value of one argument; false (exception cleared) when an
// object could not be made. Objects are local references of the caller's
// frame.
bool MakeValue(JNIEnv* env, const JavaArgument& argument, jvalue& value)
{
    // Clears the union before a smaller member such as z or i sets only part of it.
    value.j = 0;
    switch (argument.kind) {
    case JavaArgument::Kind::Text:
        value.l = Jni::NewString(env, argument.text);
        return value.l != nullptr;
    case JavaArgument::Kind::Boolean:
        value.z = argument.integer ? JNI_TRUE : JNI_FALSE;
        return true;
    case JavaArgument::Kind::Int:
        value.i = static_cast<jint>(argument.integer);
        return true;
    case JavaArgument::Kind::Long:
        value.j = static_cast<jlong>(argument.integer);
        return true;
    case JavaArgument::Kind::Float:
        value.f = static_cast<jfloat>(argument.real);
        return true;
    case JavaArgument::Kind::Double:
        value.d = argument.real;
        return true;
    case JavaArgument::Kind::BoxedBoolean: {
        jclass booleanClass = env->FindClass("java/lang/Boolean");
        // JNI forbids most calls while an exception is pending, so it is cleared before the next
        // step.
        if (Jni::ClearException(env) || !booleanClass) return false;
        jmethodID init = env->GetMethodID(booleanClass, "<init>", "(Z)V");
        if (Jni::ClearException(env) || !init) return false;
        value.l = env->NewObject(booleanClass, init, argument.integer ? JNI_TRUE : JNI_FALSE);
        return !Jni::ClearException(env) && value.l;
    }
    case JavaArgument::Kind::StringArray: {
        jclass stringClass = env->FindClass("java/lang/String");
        if (Jni::ClearException(env) || !stringClass) return false;
        const jsize count = static_cast<jsize>(argument.texts.size());
        jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
        if (Jni::ClearException(env) || !array) return false;
        for (jsize k = 0; k < count; ++k) {
            jstring item = Jni::NewString(env, argument.texts[static_cast<std::size_t>(k)]);
            if (!item) return false;
            env->SetObjectArrayElement(array, k, item);
            // The array now holds the string. Releasing the local reference here keeps a long list
            // from filling the reference table.
            env->DeleteLocalRef(item);
            if (Jni::ClearException(env)) return false;
        }
        value.l = array;
        return true;
    }
    }
    return false;
}

// Keeps the number and order of rows and cells. A null row, or one that is not an object array,
// becomes an empty row; a null or non-string cell becomes an empty optional. So {{"a", null},
// null} gives one row with "a" and nothing, then a row without cells.
JavaStringRows ReadRows(JNIEnv* env, jobjectArray table)
{
    JavaStringRows rows;
    const jsize count = env->GetArrayLength(table);
    jclass stringClass = env->FindClass("java/lang/String");
    // A String[] passes as Object[] because Java arrays of objects are covariant; an int[] does
    // not.
    jclass objectArrayClass = env->FindClass("[Ljava/lang/Object;");
    if (Jni::ClearException(env) || !stringClass || !objectArrayClass) return rows;
    for (jsize i = 0; i < count; ++i) {
        std::vector<std::optional<std::string>> row;
        jobject element = env->GetObjectArrayElement(table, i);
        if (!Jni::ClearException(env) && element && env->IsInstanceOf(element, objectArrayClass)) {
            auto cells = static_cast<jobjectArray>(element);
            const jsize width = env->GetArrayLength(cells);
            for (jsize k = 0; k < width; ++k) {
                jobject cell = env->GetObjectArrayElement(cells, k);
                if (Jni::ClearException(env) || !cell) {
                    row.emplace_back();
                    continue;
                }
                if (env->IsInstanceOf(cell, stringClass))
                    row.emplace_back(Jni::ToString(env, static_cast<jstring>(cell)));
                else
                    row.emplace_back();
                // Cells and rows are released as the loop goes, since a table can hold far more
                // objects than the frame was opened for.
                env->DeleteLocalRef(cell);
            }
        }
        if (element) env->DeleteLocalRef(element);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The calling thread's environment, attaching the thread when the VM does
// not know it yet.
JNIEnv* CurrentEnv()
{
    // Read once into a local, so that a SetJavaVM on another thread cannot change the pointer
    // between the test and its use.
    JavaVM* vm = g_vm;
    if (!vm) return nullptr;
    void* env = nullptr;
    const jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK) return static_cast<JNIEnv*>(env);
    if (status != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    // From now on GetEnv succeeds on this thread, so later calls do not attach it again.
    t_attachment.vm = vm;
    return static_cast<JNIEnv*>(env);
}

// Every reference a call makes lives in one local frame that goes with it.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity) : m_env(env)
    {
        m_pushed = env->PushLocalFrame(capacity) == 0;
        // A failed push leaves an OutOfMemoryError pending. No frame exists then, so callers must
        // ask IsPushed before going on.
        if (!m_pushed) Jni::ClearException(env);
    }
    ~LocalFrame()
    {
        // Null means that no reference is carried out of the frame, so results must be copied into
        // C++ values before it ends. A natively attached thread has no return to Java that would
        // free its references otherwise.
        if (m_pushed) m_env->PopLocalFrame(nullptr);
    }
    bool IsPushed() const { return m_pushed; }

private:
    JNIEnv* m_env;
    bool m_pushed = false;
};

} // namespace

void JavaBridge::SetJavaVM(JavaVMPointer vm)
{
    g_vm = Jni::ToJni(vm);
}

JavaVMPointer JavaBridge::GetJavaVM()
{
    return Jni::FromJni(g_vm.load());
}

// May attach the calling thread as a side effect. A JNI environment belongs to its thread and must
// not be handed to another.
JavaEnv JavaBridge::GetEnv()
{
    return Jni::FromJni(CurrentEnv());
}

// Replaces the previous fake. One that tests false sends the calls to the VM again.
void JavaBridge::SetFake(JavaFake fake)
{
    std::lock_guard<std::mutex> lock(g_fakeMutex);
    g_fake = std::move(fake);
}

bool JavaBridge::HasStaticMethod(const char* className, const char* methodName, const char* signature)
{
    if (!className || !methodName || !signature) return false;
    // The last field is true here and false in Invoke, which lets the fake tell a question from a
    // real call.
    if (JavaFake fake = CurrentFake()) return fake(JavaCall{className, methodName, signature, {}, true}).found;
    JNIEnv* env = CurrentEnv();
    if (!env) return false;
    LocalFrame frame(env, 4);
    if (!frame.IsPushed()) return false;
    jclass classId = env->FindClass(className);
    if (Jni::ClearException(env) || !classId) return false;
    jmethodID methodId = env->GetStaticMethodID(classId, methodName, signature);
    // A missing method raises NoSuchMethodError in Java; clearing it lets the question be asked
    // without leaving a trace.
    return !Jni::ClearException(env) && methodId;
}

// On the JNI route only the field of result that belongs to kind is written, and a void call
// writes none. False covers a mismatch, a missing class or method, a failed conversion and a Java
// exception alike.
bool JavaBridge::Invoke(ResultKind kind, const char* className, const char* methodName, const char* signature,
                        const std::vector<JavaArgument>& arguments, Result& result)
{
    if (!className || !methodName || !signature) return false;
    std::string resultDescriptor;
    // Checked ahead of the fake, so a wrong signature is refused even where no VM is present.
    if (!MatchesSignature(signature, arguments, resultDescriptor) ||
        !ResultMatches(static_cast<int>(kind), resultDescriptor)) {
        Nodrik::Trace::WriteWarning("FAIL: %s - %s\n  method: %s.%s%s", "JavaBridge::Invoke",
                                    "arguments do not match the signature", className, methodName, signature);
        return false;
    }
    if (JavaFake fake = CurrentFake()) {
        JavaAnswer answer = fake(JavaCall{className, methodName, signature, arguments, false});
        if (!answer.found) return false;
        result.text = std::move(answer.text);
        result.integer = answer.integer;
        result.rows = std::move(answer.rows);
        return true;
    }
    JNIEnv* env = CurrentEnv();
    if (!env) return false;
    // Grows with the arguments, since an object argument needs references for itself and for its
    // class: three arguments ask for 8 + 2 * 3 = 14.
    LocalFrame frame(env, static_cast<jint>(8 + 2 * arguments.size()));
    if (!frame.IsPushed()) return false;
    jclass classId = env->FindClass(className);
    if (Jni::ClearException(env) || !classId) return false;
    jmethodID methodId = env->GetStaticMethodID(classId, methodName, signature);
    if (Jni::ClearException(env) || !methodId) return false;
    std::vector<jvalue> values(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // References made for the earlier arguments go with the frame.
        if (!MakeValue(env, arguments[i], values[i])) return false;
    }
    const jvalue* list = values.empty() ? nullptr : values.data();
    switch (kind) {
    case ResultKind::Void:
        env->CallStaticVoidMethodA(classId, methodId, list);
        return !Jni::ClearException(env);
    case ResultKind::String: {
        auto text = static_cast<jstring>(env->CallStaticObjectMethodA(classId, methodId, list));
        // The exception is looked at before the value, because the returned value means nothing
        // when the method threw.
        if (Jni::ClearException(env)) return false;
        // Copied here because the Java string's reference ends with the frame.
        result.text = Jni::ToString(env, text);
        return true;
    }
    case ResultKind::Boolean: {
        const jboolean value = env->CallStaticBooleanMethodA(classId, methodId, list);
        if (Jni::ClearException(env)) return false;
        result.integer = value == JNI_TRUE ? 1 : 0;
        return true;
    }
    case ResultKind::Int: {
        const jint value = env->CallStaticIntMethodA(classId, methodId, list);
        if (Jni::ClearException(env)) return false;
        result.integer = value;
        return true;
    }
    case ResultKind::StringRows: {
        auto table = static_cast<jobjectArray>(env->CallStaticObjectMethodA(classId, methodId, list));
        if (Jni::ClearException(env)) return false;
        // A null table still counts as a successful call and leaves result.rows as the caller
        // passed it in.
        if (table) result.rows = ReadRows(env, table);
        return true;
    }
    }
    return false;
}

} // namespace Engine
