#pragma once

#include "Nodrik/IpAddress.h"

#include <string>

namespace Nodrik {
namespace Lexical {

// Address patterns separated by spaces, "," or ";"; "*" in a place matches
// anything there, and a filter of "*" alone matches every text:
//
//   IpAddressFilter filter("10.0.0.1, 10.0.1.*");
//   filter.Matches("10.0.1.9");   // true
class IpAddressFilter {
public:
    explicit IpAddressFilter(const std::string& filter) : m_filter(filter) {}

    bool Matches(const std::string& address) const;
    bool Matches(const IpEndpoint& endpoint) const { return Matches(endpoint.GetAddress().ToString()); }
    // Same number of tokens (runs of letters and digits, each punctuation
    // mark on its own), each pattern token "*" or equal.
    bool DoMatch(const std::string& address, const std::string& pattern) const;

    const std::string& GetFilter() const { return m_filter; }

private:
    std::string m_filter;
};

} // namespace Lexical
} // namespace Nodrik
