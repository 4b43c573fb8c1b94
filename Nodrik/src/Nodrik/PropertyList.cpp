#include "Nodrik/PropertyList.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/regex.hpp>

#include <vector>

namespace Nodrik {
namespace Lexical {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

[[noreturn]] void FailList(const char* text, const std::string& detail)
{
    {
        TraceReport report(TraceReport::FAIL, "PropertyListImpl", text);
        // The detail is data, never a format.
        report.Detail("%s", detail);
    }
    NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "PropertyListImpl");
}

} // namespace

Property::Property(const std::string& text)
{
    static const boost::regex pattern("\\s*(\\w+?)\\s*=\\s*([A-Za-z0-9_!#$%&'*+,./?\\\\@]+?)\\s*", boost::regex::perl);
    boost::smatch match;
    if (boost::regex_match(text, match, pattern)) {
        m_name = match[1].str();
        m_value = match[2].str();
    }
}

class PropertyList::PropertyListImpl {
public:
    PropertyListImpl() = default;

    explicit PropertyListImpl(const std::string& text)
    {
        std::vector<std::string> pieces;
        boost::split(pieces, text, boost::is_any_of(";"));
        for (std::string& piece : pieces) {
            boost::algorithm::trim(piece);
            if (piece.empty()) {
                continue;
            }
            const Property property(piece);
            if (property.GetName().empty()) {
                FailList("Not a valid property", "  token: " + piece);
            }
            if (!m_properties.emplace(CainString(property.GetName()), property.GetValue()).second) {
                FailList("Duplicate property", "  property: " + property.ToString());
            }
        }
    }

    const std::map<CainString, std::string>& GetProperties() const { return m_properties; }

private:
    std::map<CainString, std::string> m_properties;
};

PropertyList::PropertyList() : m_impl(std::make_shared<PropertyListImpl>()) {}

PropertyList::PropertyList(const std::string& text) : m_impl(std::make_shared<PropertyListImpl>(text)) {}

std::string PropertyList::GetValue(const std::string& name) const
{
    const std::map<CainString, std::string>::const_iterator found = m_impl->GetProperties().find(CainString(name));
    if (found != m_impl->GetProperties().end()) {
        return found->second;
    }
    TraceReport report(TraceReport::FAIL, "GetValue", "Property not found");
    report.Detail("  name: %s", name);
    NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "GetValue");
}

bool PropertyList::HasValue(const std::string& name) const
{
    return m_impl->GetProperties().count(CainString(name)) != 0;
}

ConstEnumerator<Property> PropertyList::GetProperties() const
{
    std::vector<Property> properties;
    for (const auto& entry : m_impl->GetProperties()) {
        properties.emplace_back(entry.first.ToString(), entry.second);
    }
    return ConstEnumerator<Property>::FromContainer(std::move(properties));
}

} // namespace Lexical
} // namespace Nodrik
