#pragma once

#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {
namespace Lexical {

// Six hexadecimal pairs separated by ":" or "-", kept as written:
//
//   MacAddress mac("01-02-03-04-05-06");
//   mac.ToUint64();   // 0x060504030201: the first pair in the lowest byte
class MacAddress {
public:
    MacAddress() : m_text("00:00:00:00:00:00") {}
    // Throws "Invalid argument" after a FAIL report.
    explicit MacAddress(const std::string& text);

    static bool Validate(const std::string& text);
    static bool Split(const std::string& text, unsigned int parts[6]);

    Uint64 ToUint64() const;
    const std::string& ToString() const { return m_text; }

private:
    std::string m_text;
};

} // namespace Lexical
} // namespace Nodrik
