#include "Nodrik/IpAddressFilter.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cctype>
#include <vector>

namespace Nodrik {
namespace Lexical {

namespace {

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string run;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isspace(c) || std::ispunct(c)) {
            if (!run.empty()) {
                tokens.push_back(run);
                run.clear();
            }
            if (std::ispunct(c)) {
                tokens.push_back(std::string(1, ch));
            }
        } else {
            run += ch;
        }
    }
    if (!run.empty()) {
        tokens.push_back(run);
    }
    return tokens;
}

} // namespace

bool IpAddressFilter::Matches(const std::string& address) const
{
    if (m_filter == "*") {
        return true;
    }
    std::vector<std::string> patterns;
    boost::split(patterns, m_filter, boost::is_any_of(" ,;"));
    for (const std::string& pattern : patterns) {
        if (!pattern.empty() && DoMatch(address, pattern)) {
            return true;
        }
    }
    return false;
}

bool IpAddressFilter::DoMatch(const std::string& address, const std::string& pattern) const
{
    const std::vector<std::string> addressTokens = Tokens(address);
    const std::vector<std::string> patternTokens = Tokens(pattern);
    if (addressTokens.size() != patternTokens.size()) {
        return false;
    }
    for (std::size_t i = 0; i < patternTokens.size(); ++i) {
        if (patternTokens[i] != "*" && patternTokens[i] != addressTokens[i]) {
            return false;
        }
    }
    return true;
}

} // namespace Lexical
} // namespace Nodrik
