#pragma once

#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {
namespace Lexical {

// A byte count with a short text: 2048 is "2 K", 1536 is "1.50 K". The
// thresholds are decimal (999, 999999, ...) while the divisors are binary.
class BigUint {
public:
    explicit BigUint(Uint32 value) : m_value(value) {}

    std::string ToString() const;
    Uint32 GetValue() const { return m_value; }

private:
    Uint32 m_value;
};

} // namespace Lexical
} // namespace Nodrik
