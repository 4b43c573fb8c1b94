#include "Engine/Value.h"

#include <iomanip>
#include <sstream>

namespace Engine {

Value::Value(ValueMap map) : m_type(Type::Map)
{
    m_map.push_back(std::move(map));
}

Value::Value(ValueVector vector) : m_type(Type::Vector), m_vector(std::move(vector)) {}

std::string Value::AsString() const
{
    switch (m_type) {
    case Type::String:
        return m_text;
    case Type::Integer:
        return std::to_string(m_integer);
    case Type::Double: {
        std::ostringstream out;
        out << std::setprecision(15) << m_double;
        return out.str();
    }
    case Type::Boolean:
        return m_boolean ? "true" : "false";
    default:
        return std::string();
    }
}

const ValueMap& Value::AsValueMap() const
{
    static const ValueMap kEmpty;
    return m_type == Type::Map ? m_map.front() : kEmpty;
}

const ValueVector& Value::AsValueVector() const
{
    static const ValueVector kEmpty;
    return m_type == Type::Vector ? m_vector : kEmpty;
}

bool Value::operator==(const Value& other) const
{
    if (m_type != other.m_type) {
        return false;
    }
    switch (m_type) {
    case Type::None:
        return true;
    case Type::String:
        return m_text == other.m_text;
    case Type::Integer:
        return m_integer == other.m_integer;
    case Type::Double:
        return m_double == other.m_double;
    case Type::Boolean:
        return m_boolean == other.m_boolean;
    case Type::Map:
        return m_map == other.m_map;
    case Type::Vector:
        return m_vector == other.m_vector;
    }
    return false;
}

} // namespace Engine
