#include "Nodrik/MacAddress.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/regex.hpp>

namespace Nodrik {
namespace Lexical {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

} // namespace

MacAddress::MacAddress(const std::string& text) : m_text(text)
{
    if (Validate(text)) {
        return;
    }
    TraceReport report(TraceReport::FAIL, "MacAddress", "Invalid address");
    report.Detail("  address: %s", text);
    NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "MacAddress");
}

bool MacAddress::Validate(const std::string& text)
{
    unsigned int parts[6];
    return Split(text, parts);
}

bool MacAddress::Split(const std::string& text, unsigned int parts[6])
{
    static const boost::regex pattern("([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})[:-]"
                                      "([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})");
    boost::smatch match;
    if (!boost::regex_match(text, match, pattern)) {
        return false;
    }
    const StringToIntegerConverter hex(16);
    unsigned int parsed[6];
    for (int i = 0; i < 6; ++i) {
        if (!hex.Apply(parsed[i], match[i + 1].str())) {
            return false;
        }
    }
    for (int i = 0; i < 6; ++i) {
        parts[i] = parsed[i];
    }
    return true;
}

Uint64 MacAddress::ToUint64() const
{
    unsigned int parts[6];
    if (!Split(m_text, parts)) {
        TraceReport report(TraceReport::FAIL, "ToUint64", "Not a valid MAC address");
        report.Detail("  address: %s", m_text);
        NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "ToUint64");
    }
    Uint64 value = 0;
    for (int i = 5; i >= 0; --i) {
        value = (value << 8) | parts[i];
    }
    return value;
}

} // namespace Lexical
} // namespace Nodrik
