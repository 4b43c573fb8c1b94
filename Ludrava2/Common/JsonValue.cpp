/*
 * Wraps jsoncpp in a value class whose state sits behind a shared pointer, so a change can be
 * visible through more than one JsonValue. Reads of the value itself and of an object's member
 * share one set of conversion helpers, which report a mismatch as false and then leave the output
 * alone. Members and elements are handed out as separate copies, so editing one does not change
 * its parent. Parsing replaces the content in place, and the array class adds indexed access on
 * the same state.
 */
#include "Qv2/JsonValue.h"

#include "Common/JsonValueImpl.h"
#include "Nodrik/TraceReport.h"

#include <exception>

#include "Nodrik/Exception.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Nodrik/Unicode.h"

// jsoncpp 1.9 marks its classic reader and writers deprecated, but they are exactly the
// compact one-line-plus-line-feed form the servers expect, so they are used on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/reader.h>
#include <json/writer.h>

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/Common/JsonValue";

// The cast needs JsonValueType to use the same numbers as Json::ValueType. GetType casts the other
// way, so renumbering either enum would break both.
Json::ValueType ToJsonType(JsonValueType type)
{
    return static_cast<Json::ValueType>(type);
}

std::shared_ptr<JsonValueImpl> MakeImpl(const Json::Value& v)
{
    return std::make_shared<JsonValueImpl>(v);
}

// The member of an object, or null when the value is no object or lacks it.
const Json::Value* FindMember(const Json::Value& v, const std::string& key)
{
    // jsoncpp's find raises an error on scalars and arrays, so they are turned away first.
    if (!v.isObject()) return nullptr;
    // Passing the key as a range keeps any zero bytes inside it significant.
    return v.find(key.data(), key.data() + key.size());
}

// Any number converts, with nonzero as true, and null gives false; text does not convert, not even
// "true".
bool ConvertBool(const Json::Value& v, bool& out)
{
    if (!v.isConvertibleTo(Json::booleanValue)) return false;
    out = v.asBool();
    return true;
}
// A double within range is truncated, so 3.7 reads as 3; true reads as 1 and null as 0. 3000000000
// is refused as out of range, and so is the text "5".
bool ConvertInt(const Json::Value& v, int32_t& out)
{
    if (!v.isConvertibleTo(Json::intValue)) return false;
    out = v.asInt();
    return true;
}
// The range differs from ConvertInt: 3000000000 is accepted here, while -1 is refused.
bool ConvertUint(const Json::Value& v, uint32_t& out)
{
    if (!v.isConvertibleTo(Json::uintValue)) return false;
    out = v.asUInt();
    return true;
}
bool ConvertDouble(const Json::Value& v, double& out)
{
    if (!v.isConvertibleTo(Json::realValue)) return false;
    out = v.asDouble();
    return true;
}
// Numbers and booleans read as text give their JSON text; arrays and objects do not convert.
bool ConvertString(const Json::Value& v, std::string& out)
{
    if (!v.isConvertibleTo(Json::stringValue)) return false;
    out = v.asString();
    return true;
}
// Goes through the narrow conversion, so the number 12 reads as the wide text 12.
bool ConvertWstring(const Json::Value& v, std::wstring& out)
{
    std::string narrow;
    if (!ConvertString(v, narrow)) return false;
    out = Nodrik::WidenString(narrow);
    return true;
}

// A missing member and one that does not convert both give false. A member that is present but
// null converts, giving 0, false or empty text.
template <typename T, typename Convert>
bool QueryMember(const Json::Value& v, const std::string& key, T& out, Convert convert)
{
    const Json::Value* member = FindMember(v, key);
    return member != nullptr && convert(*member, out);
}

} // namespace

std::string Translate(JsonValueType type)
{
    switch (type) {
    case JSON_NULL:
        return "NULL";
    case JSON_INT:
        return "INT";
    case JSON_UINT:
        return "UINT";
    case JSON_DOUBLE:
        return "DOUBLE";
    case JSON_STRING:
        return "STRING";
    case JSON_BOOL:
        return "BOOL";
    case JSON_ARRAY:
        return "ARRAY";
    case JSON_OBJECT:
        return "OBJECT";
    }
    // Reached only for a number outside the enum, which is then shown in the text.
    return Nodrik::Sprintf("%u (uknonwn type)", static_cast<uint32_t>(type));
}

JsonValue::JsonValue() : m_impl(std::make_shared<JsonValueImpl>()) {}

JsonValue::JsonValue(std::shared_ptr<JsonValueImpl> impl) : m_impl(std::move(impl)) {}

// In these factories the argument's C++ type selects the jsoncpp constructor and so the stored
// type: FromInt(5) is an INT and FromUint(5) a UINT, though both are written as 5.
JsonValue JsonValue::FromBool(bool value)
{
    return JsonValue(MakeImpl(Json::Value(value)));
}
JsonValue JsonValue::FromInt(int32_t value)
{
    return JsonValue(MakeImpl(Json::Value(value)));
}
JsonValue JsonValue::FromUint(uint32_t value)
{
    return JsonValue(MakeImpl(Json::Value(value)));
}
JsonValue JsonValue::FromDouble(double value)
{
    return JsonValue(MakeImpl(Json::Value(value)));
}
JsonValue JsonValue::FromString(const std::string& value)
{
    return JsonValue(MakeImpl(Json::Value(value)));
}
JsonValue JsonValue::FromWstring(const std::wstring& value)
{
    // jsoncpp holds narrow text only, so wide strings are narrowed when stored and widened again
    // when read.
    return FromString(Nodrik::NarrowString(value));
}
JsonValue JsonValue::EmptyObject()
{
    return JsonValue(MakeImpl(Json::Value(Json::objectValue)));
}

JsonValueType JsonValue::GetType() const
{
    return static_cast<JsonValueType>(m_impl->value.type());
}

void JsonValue::Clear()
{
    // Keeps the type: a cleared array is an empty array, not null. jsoncpp accepts this call on
    // null, arrays and objects, and raises an error on scalars.
    m_impl->value.clear();
}

bool JsonValue::IsConvertibleTo(JsonValueType type) const
{
    return m_impl->value.isConvertibleTo(ToJsonType(type));
}

bool JsonValue::TryAsBool(bool& out) const
{
    return ConvertBool(m_impl->value, out);
}
bool JsonValue::TryAsInt(int32_t& out) const
{
    return ConvertInt(m_impl->value, out);
}
bool JsonValue::TryAsUint(uint32_t& out) const
{
    return ConvertUint(m_impl->value, out);
}
bool JsonValue::TryAsDouble(double& out) const
{
    return ConvertDouble(m_impl->value, out);
}
bool JsonValue::TryAsString(std::string& out) const
{
    return ConvertString(m_impl->value, out);
}
bool JsonValue::TryAsWstring(std::wstring& out) const
{
    return ConvertWstring(m_impl->value, out);
}

std::pair<bool, std::string> JsonValue::TryParse(const std::string& text)
{
    // The reader throws on nesting past its depth limit (about a thousand levels); the texts
    // come from servers and the calls from socket and worker threads, so nothing may escape.
    Json::Reader reader;
    try {
        // Parses straight into the shared state, so after a failure the earlier content may
        // already be gone; callers must go by the returned flag. The last argument makes jsoncpp
        // keep comments found in the text.
        const bool ok = reader.parse(text, m_impl->value, true);
        return {ok, ok ? std::string() : reader.getFormattedErrorMessages()};
    } catch (const std::exception& e) {
        // Adds the exception text after whatever errors the reader had collected before it threw.
        return {false, reader.getFormattedErrorMessages() + "* " + e.what() + "\n"};
    } catch (...) {
        return {false, reader.getFormattedErrorMessages() + "* unknown error\n"};
    }
}

std::string JsonValue::ToString() const
{
    Json::FastWriter writer;
    return writer.write(m_impl->value);
}

std::string JsonValue::ToStyledString() const
{
    Json::StyledWriter writer;
    return writer.write(m_impl->value);
}

bool JsonValue::Contains(const std::string& key) const
{
    return FindMember(m_impl->value, key) != nullptr;
}

bool JsonValue::QueryBool(const std::string& key, bool& out) const
{
    return QueryMember(m_impl->value, key, out, ConvertBool);
}
bool JsonValue::QueryInt(const std::string& key, int32_t& out) const
{
    return QueryMember(m_impl->value, key, out, ConvertInt);
}
bool JsonValue::QueryUint(const std::string& key, uint32_t& out) const
{
    return QueryMember(m_impl->value, key, out, ConvertUint);
}
bool JsonValue::QueryDouble(const std::string& key, double& out) const
{
    return QueryMember(m_impl->value, key, out, ConvertDouble);
}
bool JsonValue::QueryString(const std::string& key, std::string& out) const
{
    return QueryMember(m_impl->value, key, out, ConvertString);
}
bool JsonValue::QueryWstring(const std::string& key, std::wstring& out) const
{
    return QueryMember(m_impl->value, key, out, ConvertWstring);
}

bool JsonValue::QueryValue(const std::string& key, JsonValue& out) const
{
    const Json::Value* member = FindMember(m_impl->value, key);
    if (member == nullptr) return false;
    // Gives out a new state object instead of writing into its old one, so other values sharing
    // that old state do not change.
    out = JsonValue(MakeImpl(*member));
    return true;
}

bool JsonValue::QueryArray(const std::string& key, std::vector<JsonValue>& out) const
{
    const Json::Value* member = FindMember(m_impl->value, key);
    // jsoncpp counts null as convertible to an array, so a null member succeeds with an empty
    // list. A missing member or one of another type returns false and leaves out as it was.
    if (member == nullptr || !member->isConvertibleTo(Json::arrayValue)) return false;
    const Json::ArrayIndex count = member->isArray() ? member->size() : 0;
    out.resize(count);
    for (Json::ArrayIndex i = 0; i < count; ++i) out[i] = JsonValue(MakeImpl((*member)[i]));
    return true;
}

bool JsonValue::IsMemberConvertibleTo(const std::string& key, JsonValueType type)
{
    Json::Value& v = m_impl->value;
    // jsoncpp's inserting access only works on objects (and on null, which it turns into one).
    if (!v.isObject() && !v.isNull()) return false;
    // This access adds a missing key as a null member, which is why the method is not const. Null
    // counts as convertible to each type, so the answer for a missing key is true and the object
    // has gained a member.
    return v[key].isConvertibleTo(ToJsonType(type));
}

// The setters add the key or replace its value whatever type it had. A null value turns into an
// object on the first set; on a scalar or an array, jsoncpp raises an error instead.
void JsonValue::SetBool(const std::string& key, bool value)
{
    m_impl->value[key] = Json::Value(value);
}
void JsonValue::SetInt(const std::string& key, int32_t value)
{
    m_impl->value[key] = Json::Value(value);
}
void JsonValue::SetUint(const std::string& key, uint32_t value)
{
    m_impl->value[key] = Json::Value(value);
}
void JsonValue::SetDouble(const std::string& key, double value)
{
    m_impl->value[key] = Json::Value(value);
}
void JsonValue::SetString(const std::string& key, const std::string& value)
{
    m_impl->value[key] = Json::Value(value);
}
void JsonValue::SetWstring(const std::string& key, const std::wstring& value)
{
    m_impl->value[key] = Json::Value(Nodrik::NarrowString(value));
}
void JsonValue::SetValue(const std::string& key, const JsonValue& value)
{
    const Json::Value copy = value.m_impl->value; // copy first: value may share this one
    m_impl->value[key] = copy;
}
void JsonValue::SetArray(const std::string& key, const std::vector<JsonValue>& values)
{
    // Built apart and assigned last, so an entry of values that shares this object is copied as it
    // was before the change.
    Json::Value array(Json::arrayValue);
    for (const JsonValue& v : values) array.append(v.m_impl->value);
    m_impl->value[key] = array;
}

JsonArray::JsonArray() : JsonValue(MakeImpl(Json::Value(Json::arrayValue))) {}

JsonArray::JsonArray(const JsonValue& v) : JsonValue(v)
{
    // Asks for an actual array: null is refused too, although jsoncpp would count it as
    // convertible to one.
    if (GetType() != JSON_ARRAY) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "JsonArray", "Can't cast from a non-array JsonValue");
        throw Nodrik::Exception(411, kSourceFile, "JsonArray", "Invalid argument");
    }
}

uint32_t JsonArray::Size() const
{
    return m_impl->value.size();
}

JsonValue JsonArray::At(uint32_t i) const
{
    JsonValue copy;
    // Goes through Impl() because C++ does not let a derived class reach a protected member
    // through an object of the base type.
    copy.Impl().value = m_impl->value[i];
    return copy;
}

void JsonArray::Append(const JsonValue& value)
{
    // Copied first because value may share this array: appending [1] to itself gives [1,[1]].
    const Json::Value copy = value.Impl().value;
    m_impl->value.append(copy);
}

} // namespace Qv2

#pragma GCC diagnostic pop
