#pragma once

#include <string>

namespace Nodrik {
namespace Lexical {

// An amount printed plainly: six fixed decimals with trailing zeros (and a
// dangling ".") removed, so 12.5 is "12.5" and 3.0 is "3".
class Currency {
public:
    explicit Currency(double amount) : m_amount(amount) {}

    std::string ToString() const;
    double GetAmount() const { return m_amount; }

private:
    double m_amount;
};

} // namespace Lexical
} // namespace Nodrik
