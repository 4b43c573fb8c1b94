#pragma once

#include "Nodrik/IpAddress.h"

#include <string>
#include <vector>

namespace Nodrik {
namespace Lexical {

// An IPv4 range written with "*" and "a-b" in its last places:
//
//   IpAddressRange range("10.0.0.5-7");   // 10.0.0.5 .. 10.0.0.7
//   std::vector<std::string> all;
//   range.GetAllIpAddress(all);            // "10.0.0.5", "10.0.0.6", "10.0.0.7"
//
// Wildcards and ranges may not stand before a plain number ("10.*.0.1" is
// refused). A pattern without either is kept as it stands, unchecked.
class IpAddressRange {
public:
    IpAddressRange() = default;
    // Throws "Invalid argument" after a FAIL report.
    explicit IpAddressRange(const std::string& pattern);

    bool TryParse(const std::string& pattern);

    const IpAddress& GetStart() const { return m_start; }
    const IpAddress& GetEnd() const { return m_end; }
    // Every address of the last place's range, the first three places at their low ends.
    void GetAllIpAddress(std::vector<std::string>& out) const { out = m_addresses; }

private:
    IpAddress m_start;
    IpAddress m_end;
    std::vector<std::string> m_addresses;
};

} // namespace Lexical
} // namespace Nodrik
