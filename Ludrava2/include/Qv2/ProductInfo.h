#pragma once
// One purchasable product as the app shows it, and the key of a group of products.

#include <cstdint>
#include <string>

namespace Qv2 {

struct ProductInfo {
    int32_t prizeKind = 0; // the PrizeCode kind of what the product gives
    int32_t reserved = 0;
    std::string productName;
    std::string description;
    std::string bonusDesc;
    std::string prizeId;
    double amount = 0.0; // the price in currency units; whole numbers up to 2^31 stay exact
    uint32_t point = 0;
    std::string currencyId;
};

// Ordered by kind alone, as a signed number; the second field takes no part.
struct PrizeKind {
    int32_t kind = 0;
    int32_t second = 0;

    PrizeKind() = default;
    PrizeKind(int32_t kind_, int32_t second_) : kind(kind_), second(second_) {}
    bool operator<(const PrizeKind& other) const { return kind < other.kind; }
};

} // namespace Qv2
