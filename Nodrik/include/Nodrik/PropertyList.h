#pragma once

#include "Nodrik/CainString.h"
#include "Nodrik/Enumerator.h"

#include <map>
#include <memory>
#include <string>

namespace Nodrik {
namespace Lexical {

// One name=value pair. A text that is not of that form leaves both empty.
class Property {
public:
    Property() = default;
    Property(const std::string& name, const std::string& value) : m_name(name), m_value(value) {}
    explicit Property(const std::string& text);

    const std::string& GetName() const { return m_name; }
    const std::string& GetValue() const { return m_value; }
    std::string ToString() const { return m_name + "=" + m_value; }

private:
    std::string m_name;
    std::string m_value;
};

// Properties written "name=value;name=value", names without regard to case:
//
//   PropertyList list("a=1; B=2;;");
//   list.GetValue("b");      // "2"; a missing name throws "Invalid operation"
//
// Copies share the parsed table, which never changes after construction.
class PropertyList {
public:
    PropertyList();
    // Throws "Invalid operation" after a FAIL report on a piece that is not a
    // property or on a name given twice.
    explicit PropertyList(const std::string& text);

    std::string GetValue(const std::string& name) const;
    bool HasValue(const std::string& name) const;
    // Copies of the properties in name order.
    ConstEnumerator<Property> GetProperties() const;

private:
    class PropertyListImpl;
    std::shared_ptr<const PropertyListImpl> m_impl;
};

} // namespace Lexical
} // namespace Nodrik
