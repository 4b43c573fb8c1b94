// fuzz-link: Nodrik
// Addresses and patterns from settings and servers: IPv4 addresses and
// end points, address filters and ranges, MAC addresses, property lists and
// string lists.
#include <exception>
#include <vector>

#include "FuzzInput.h"
#include "Nodrik/IpAddress.h"
#include "Nodrik/IpAddressFilter.h"
#include "Nodrik/IpAddressRange.h"
#include "Nodrik/MacAddress.h"
#include "Nodrik/PropertyList.h"
#include "Nodrik/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::string pattern = in.TakeString(64);
    const std::string text = in.TakeRest();

    Nodrik::IpAddress address;
    if (address.TryParse(text)) {
        // A parsed address prints as a dotted quad that parses to the same value.
        Nodrik::IpAddress again;
        FUZZ_CHECK(again.TryParse(address.ToString()) && again == address);
        FUZZ_CHECK(Nodrik::IpAddress(address.ToUint32()) == address);
    }
    Nodrik::Uint8 parts[4];
    Nodrik::IpAddress::Split(text, parts);
    try {
        Nodrik::IpAddress named(text);
    } catch (const std::exception&) {
    }
    try {
        Nodrik::IpEndpoint::FromString(text);
    } catch (const std::exception&) {
    }

    Nodrik::Lexical::IpAddressFilter(pattern).Matches(text);
    Nodrik::Lexical::IpAddressRange range;
    if (range.TryParse(text)) {
        std::vector<std::string> all;
        range.GetAllIpAddress(all);
        FUZZ_CHECK(all.size() <= 256);
    }

    unsigned int mac[6];
    if (Nodrik::Lexical::MacAddress::Validate(text)) {
        Nodrik::Lexical::MacAddress parsed(text);
        parsed.ToUint64();
    }
    Nodrik::Lexical::MacAddress::Split(text, mac);

    try {
        Nodrik::Lexical::PropertyList list(text);
        if (!pattern.empty()) list.HasValue(pattern);
    } catch (const std::exception&) {
    }
    Nodrik::Lexical::Property property(text);
    Nodrik::Lexical::StringList pieces(text, pattern);
    return 0;
}
