#include "java/JniAccess.h"

#include "Engine/JavaNative.h"

namespace Engine {
namespace Jni {

namespace {

const char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// One code point from UTF-8 at text[i]; advances i. A byte that starts no
// valid sequence (overlong forms, encoded surrogates and values past
// U+10FFFF included) yields U+FFFD and is skipped alone.
char32_t DecodeUtf8(const std::string& text, std::size_t& i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(byte(i + k))) {
            ++i;
            return kReplacement;
        }
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return point;
}

void AppendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

bool ClearException(JNIEnv* env)
{
    if (!env || !env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = DecodeUtf8(text, i);
        if (point >= 0x10000) {
            point -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (point >> 10));
            out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            out += static_cast<char16_t>(point);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const jchar* units, std::size_t count)
{
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string ToString(JNIEnv* env, jstring text)
{
    if (!env || !text) return std::string();
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (ClearException(env) || !units) return std::string();
    std::string result = Utf16ToUtf8(units, static_cast<std::size_t>(length));
    env->ReleaseStringChars(text, units);
    return result;
}

jstring NewString(JNIEnv* env, const std::string& text)
{
    if (!env) return nullptr;
    const std::u16string units = Utf8ToUtf16(text);
    static_assert(sizeof(char16_t) == sizeof(jchar), "char16_t and jchar share their layout");
    jstring value = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (ClearException(env)) return nullptr;
    return value;
}

} // namespace Jni

std::string JavaNative::ToString(JavaEnv env, JavaObject text)
{
    return Jni::ToString(Jni::ToJni(env), static_cast<jstring>(Jni::ToJni(text)));
}

JavaObject JavaNative::NewString(JavaEnv env, const std::string& text)
{
    return Jni::FromJni(Jni::NewString(Jni::ToJni(env), text));
}

int JavaNative::ArrayLength(JavaEnv env, JavaObject array)
{
    JNIEnv* jni = Jni::ToJni(env);
    if (!jni || !array) return 0;
    const jsize length = jni->GetArrayLength(static_cast<jarray>(Jni::ToJni(array)));
    if (Jni::ClearException(jni)) return 0;
    return static_cast<int>(length);
}

std::optional<std::string> JavaNative::StringAt(JavaEnv env, JavaObject array, int index)
{
    JNIEnv* jni = Jni::ToJni(env);
    if (!jni || !array || index < 0 || index >= ArrayLength(env, array)) return std::nullopt;
    jobject element = jni->GetObjectArrayElement(static_cast<jobjectArray>(Jni::ToJni(array)), index);
    if (Jni::ClearException(jni) || !element) return std::nullopt;
    std::optional<std::string> text;
    jclass stringClass = jni->FindClass("java/lang/String");
    if (!Jni::ClearException(jni) && stringClass) {
        if (jni->IsInstanceOf(element, stringClass)) text = Jni::ToString(jni, static_cast<jstring>(element));
        jni->DeleteLocalRef(stringClass);
    }
    jni->DeleteLocalRef(element);
    return text;
}

} // namespace Engine
