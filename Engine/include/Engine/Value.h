#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class Value;
typedef std::unordered_map<std::string, Value> ValueMap;
typedef std::vector<Value> ValueVector;

// One value of a dictionary file: a text, a number, a flag, or a nested
// dictionary or list.
//
//   ValueMap strings = ReadDictionaryFile("assets/en/strings.xml");
//   std::string title = strings["title"].AsString();
//
// AsString() reads any scalar as text ("12", "1.5", "true"); nested values
// and nothing read as the empty text.
class Value {
public:
    enum class Type { None, String, Integer, Double, Boolean, Map, Vector };

    Value() = default;
    explicit Value(std::string text) : m_type(Type::String), m_text(std::move(text)) {}
    explicit Value(const char* text) : Value(std::string(text)) {}
    explicit Value(long long number) : m_type(Type::Integer), m_integer(number) {}
    explicit Value(double number) : m_type(Type::Double), m_double(number) {}
    explicit Value(bool flag) : m_type(Type::Boolean), m_boolean(flag) {}
    explicit Value(ValueMap map);
    explicit Value(ValueVector vector);

    Type GetType() const { return m_type; }
    bool IsNull() const { return m_type == Type::None; }

    std::string AsString() const;
    // The nested dictionary or list; empty for any other value.
    const ValueMap& AsValueMap() const;
    const ValueVector& AsValueVector() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Type m_type = Type::None;
    std::string m_text;
    long long m_integer = 0;
    double m_double = 0.0;
    bool m_boolean = false;
    // Held through vectors so that the incomplete Value type is allowed here.
    std::vector<ValueMap> m_map;
    ValueVector m_vector;
};

} // namespace Engine
