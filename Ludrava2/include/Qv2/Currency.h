#pragma once
// The session's currency records as the base server sends them.

#include <cstdint>
#include <string>
#include <vector>

#include "Nodrik/DateTime.h"
#include "Nodrik/MemoryReader.h"
#include "Qv2/Types/ProtocolValues.h"

namespace Qv2 {

// value truncated toward zero; NaN gives 0 and values beyond int's range its nearest end.
int ToIntSaturated(double value);

// One currency amount of the user.
struct Currency {
    uint32_t type = 0;
    std::wstring displayName;
    std::string name; // the code compared with prize codes
    uint32_t amount = 0;
    uint32_t setting = 0; // kept from the currency settings, meaning left to the server
    double rate = 0.0;
    Nodrik::DateTime dateTime;

    void ReadFromStream(Nodrik::MemoryReader& reader);

    // amount of this currency expressed in target; throws when target's rate is not positive
    // (or NaN). A result beyond int's range gives its nearest end, a NaN result 0.
    int IsAbout(const Currency& target, int amount) const;

    // Throws "Invalid argument" (after a FAIL report) when the list has no such type.
    static Currency& Find(std::vector<Currency>& list, CurrencyType type);
    static Currency& Find(std::vector<Currency>& list, CurrencyType type, int& index);
    static bool IsCurrency(const std::vector<Currency>& list, const std::string& name);
};

// A currency's settings: its type, names and exchange rate.
struct CurrencyDetail {
    uint32_t type = 0;
    std::wstring displayName;
    std::string name;
    uint32_t setting = 0;
    double rate = 0.0;

    void ReadFromStream(Nodrik::MemoryReader& reader);

    static const CurrencyDetail* Find(const std::vector<CurrencyDetail>& list, CurrencyType type);
    static uint32_t GetCurrencyType(const std::vector<CurrencyDetail>& list, const std::string& name);
    static bool IsCurrency(const std::vector<CurrencyDetail>& list, const std::string& name);
};

} // namespace Qv2
