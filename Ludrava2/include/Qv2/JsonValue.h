#pragma once
// The one JSON type the platform library shows its users.
//
//   Qv2::JsonValue v = Qv2::JsonValue::EmptyObject();
//   v.SetInt("gk", 12);
//   std::string wire = v.ToString();   // "{\"gk\":12}\n"
//
// Copies share one value (a setter through any copy is seen by all); QueryValue,
// QueryArray, JsonArray::At and the values given to SetValue / SetArray are real copies.
// The handle's count is thread-safe, the value is not: callers sharing one value
// between threads serialise access themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qv2 {

// jsoncpp's own numbering of value kinds.
enum JsonValueType : uint32_t {
    JSON_NULL = 0,
    JSON_INT = 1,
    JSON_UINT = 2,
    JSON_DOUBLE = 3,
    JSON_STRING = 4,
    JSON_BOOL = 5,
    JSON_ARRAY = 6,
    JSON_OBJECT = 7,
};

std::string Translate(JsonValueType type);

class JsonValueImpl;

class JsonValue {
public:
    JsonValue();

    static JsonValue FromBool(bool value);
    static JsonValue FromInt(int32_t value);
    static JsonValue FromUint(uint32_t value);
    static JsonValue FromDouble(double value);
    static JsonValue FromString(const std::string& value);
    static JsonValue FromWstring(const std::wstring& value);
    static JsonValue EmptyObject();

    JsonValueType GetType() const;
    void Clear();
    bool IsConvertibleTo(JsonValueType type) const;

    bool TryAsBool(bool& out) const;
    bool TryAsInt(int32_t& out) const;
    bool TryAsUint(uint32_t& out) const;
    bool TryAsDouble(double& out) const;
    bool TryAsString(std::string& out) const;
    bool TryAsWstring(std::wstring& out) const;

    // Parses into this value without resetting it first; on failure the second field
    // holds the reader's formatted error messages.
    std::pair<bool, std::string> TryParse(const std::string& text);

    // Compact one-line text ending in a line feed: this is what the servers receive.
    std::string ToString() const;
    std::string ToStyledString() const;

    bool Contains(const std::string& key) const;
    bool QueryBool(const std::string& key, bool& out) const;
    bool QueryInt(const std::string& key, int32_t& out) const;
    bool QueryUint(const std::string& key, uint32_t& out) const;
    bool QueryDouble(const std::string& key, double& out) const;
    bool QueryString(const std::string& key, std::string& out) const;
    bool QueryWstring(const std::string& key, std::wstring& out) const;
    bool QueryValue(const std::string& key, JsonValue& out) const;
    bool QueryArray(const std::string& key, std::vector<JsonValue>& out) const;
    // Inserting look-up: a missing member is added as null first.
    bool IsMemberConvertibleTo(const std::string& key, JsonValueType type);

    void SetBool(const std::string& key, bool value);
    void SetInt(const std::string& key, int32_t value);
    void SetUint(const std::string& key, uint32_t value);
    void SetDouble(const std::string& key, double value);
    void SetString(const std::string& key, const std::string& value);
    void SetWstring(const std::string& key, const std::wstring& value);
    void SetValue(const std::string& key, const JsonValue& value);
    void SetArray(const std::string& key, const std::vector<JsonValue>& values);

    // For code inside the library that talks to jsoncpp directly.
    JsonValueImpl& Impl() const { return *m_impl; }

protected:
    explicit JsonValue(std::shared_ptr<JsonValueImpl> impl);

    std::shared_ptr<JsonValueImpl> m_impl;
};

// A JsonValue known to hold an array.
class JsonArray : public JsonValue {
public:
    JsonArray();
    // Shares v's value; throws when v is not an array.
    explicit JsonArray(const JsonValue& v);

    uint32_t Size() const;
    // A copy of element i; an index at or past the end grows the array with nulls first.
    JsonValue At(uint32_t i) const;
    void Append(const JsonValue& value);
};

} // namespace Qv2
