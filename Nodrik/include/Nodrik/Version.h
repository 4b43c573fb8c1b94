#pragma once

#include "Nodrik/Types.h"

#include <ostream>
#include <string>

namespace Nodrik {
namespace Lexical {

// Four 16-bit components packed major-highest into 64 bits, so versions
// compare as numbers:
//
//   Version v("1.2");                 // 1.2.0.0; throws on "1" or "1.x"
//   v.ToStringWithAlphabetRevision(); // "1.2.0"
//   v < Version(1, 10, 0, 0);         // true
class Version {
public:
    enum ParseResult { Parsed = 0, TooFewComponents = 1, NotANumber = 2 };

    Version() : m_value(0) {}
    Version(Uint16 major, Uint16 minor, Uint16 build, Uint16 revision);
    explicit Version(const std::string& text);

    Uint16 Major() const { return static_cast<Uint16>(m_value >> 48); }
    Uint16 Minor() const { return static_cast<Uint16>(m_value >> 32); }
    Uint16 Build() const { return static_cast<Uint16>(m_value >> 16); }
    Uint16 Revision() const { return static_cast<Uint16>(m_value); }

    // On failure the value is unchanged.
    bool TryParse(const std::string& text);
    // 0 parsed, 1 fewer than two components, 2 a component is not a number
    // (also more than four components).
    int DoTryParse(const std::string& text);

    std::string PartialToString(unsigned int count) const;
    std::string ToString() const { return PartialToString(4); }
    // Revision 1 to 26 prints as a letter: 2.0.5.1 is "2.0.5a".
    std::string ToStringWithAlphabetRevision() const;
    Uint64 PartialToUint64(unsigned int count) const;
    Uint64 ToUint64() const { return m_value; }

    // "%M" major, "%m" minor, "%b" build, "%r" revision; other letters stay.
    std::string Format(const std::string& pattern) const;

    bool operator==(const Version& other) const { return m_value == other.m_value; }
    bool operator!=(const Version& other) const { return m_value != other.m_value; }
    bool operator<(const Version& other) const { return m_value < other.m_value; }
    bool operator<=(const Version& other) const { return m_value <= other.m_value; }
    bool operator>(const Version& other) const { return m_value > other.m_value; }
    bool operator>=(const Version& other) const { return m_value >= other.m_value; }

private:
    std::string HandleReplace(char letter, bool& keep) const;

    Uint64 m_value;
};

inline std::ostream& operator<<(std::ostream& out, const Version& version)
{
    return out << version.ToString();
}

} // namespace Lexical
} // namespace Nodrik
