#pragma once

#include <jni.h>

#include <cstddef>
#include <string>

#include "Engine/JavaTypes.h"

// Engine-internal: the opaque handles of JavaTypes.h turned back into the
// VM's types, and the text conversions every Java call shares.
namespace Engine {
namespace Jni {

static_assert(sizeof(JavaBool) == sizeof(jboolean), "JavaBool has the layout of jboolean");
static_assert(sizeof(JavaInt) == sizeof(jint), "JavaInt has the layout of jint");
static_assert(sizeof(jchar) == 2, "jchar is one UTF-16 unit");

inline JNIEnv* ToJni(JavaEnv env)
{
    return reinterpret_cast<JNIEnv*>(env);
}
inline JavaEnv FromJni(JNIEnv* env)
{
    return reinterpret_cast<JavaEnv>(env);
}
inline jobject ToJni(JavaObject object)
{
    return reinterpret_cast<jobject>(object);
}
inline JavaObject FromJni(jobject object)
{
    return reinterpret_cast<JavaObject>(object);
}
inline JavaVM* ToJni(JavaVMPointer vm)
{
    return reinterpret_cast<JavaVM*>(vm);
}
inline JavaVMPointer FromJni(JavaVM* vm)
{
    return reinterpret_cast<JavaVMPointer>(vm);
}

// Clears a pending Java exception; true when there was one.
bool ClearException(JNIEnv* env);

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const jchar* units, std::size_t count);

// "" for null; the characters are released again.
std::string ToString(JNIEnv* env, jstring text);
// Null (exception cleared) when it could not be made.
jstring NewString(JNIEnv* env, const std::string& text);

} // namespace Jni
} // namespace Engine
