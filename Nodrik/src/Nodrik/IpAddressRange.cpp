#include "Nodrik/IpAddressRange.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

namespace Nodrik {
namespace Lexical {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

struct PlaceRange {
    unsigned int low;
    unsigned int high;
};

bool ParsePlace(const std::string& text, unsigned int& out)
{
    unsigned long long value = 0;
    if (!ParseBoundedUint(text, 255, value)) {
        return false;
    }
    out = static_cast<unsigned int>(value);
    return true;
}

bool ParseRangePlace(const std::string& piece, PlaceRange& range)
{
    if (piece == "*") {
        range = PlaceRange{0, 255};
        return true;
    }
    const std::string::size_type dash = piece.find('-');
    if (dash == std::string::npos) {
        return false;
    }
    return ParsePlace(piece.substr(0, dash), range.low) && ParsePlace(piece.substr(dash + 1), range.high) &&
           range.low <= range.high;
}

} // namespace

IpAddressRange::IpAddressRange(const std::string& pattern)
{
    if (TryParse(pattern)) {
        return;
    }
    {
        TraceReport report(TraceReport::FAIL, "IpAddressRange", "Invalid pattern format");
        report.Detail("  pattern: %s", pattern);
    }
    NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "IpAddressRange");
}

bool IpAddressRange::TryParse(const std::string& pattern)
{
    std::vector<std::string> split;
    boost::split(split, pattern, boost::is_any_of("."));
    std::vector<std::string> pieces;
    for (std::string& piece : split) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    if (pieces.size() != 4) {
        return false;
    }
    if (pattern.find_first_of("-*") == std::string::npos) {
        m_addresses.push_back(pattern);
        return true;
    }

    // From the last place to the first: wildcards and ranges until the first
    // plain number, plain numbers from there on.
    PlaceRange places[4];
    bool plain = false;
    for (int i = 3; i >= 0; --i) {
        const std::string& piece = pieces[static_cast<std::size_t>(i)];
        unsigned int number = 0;
        if (ParsePlace(piece, number)) {
            places[i] = PlaceRange{number, number};
            plain = true;
        } else if (plain || !ParseRangePlace(piece, places[i])) {
            return false;
        }
    }

    Uint32 start = 0;
    Uint32 end = 0;
    for (int i = 0; i < 4; ++i) {
        start = (start << 8) | places[i].low;
        end = (end << 8) | places[i].high;
    }
    m_start = IpAddress(start);
    m_end = IpAddress(end);
    const std::string prefix =
        std::to_string(places[0].low) + "." + std::to_string(places[1].low) + "." + std::to_string(places[2].low) + ".";
    for (unsigned int last = places[3].low; last <= places[3].high; ++last) {
        m_addresses.push_back(prefix + std::to_string(last));
    }
    return true;
}

} // namespace Lexical
} // namespace Nodrik
