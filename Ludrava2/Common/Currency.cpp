/*
 * Decodes two kinds of currency record from a byte stream, looks them up by type or name, and
 * converts amounts through the ratio of two rates. The decoders read fields in stream order, so
 * their lines cannot be rearranged. Lookups report a missing entry in different ways: an
 * exception, a null pointer, zero or false.
 */
#include "Qv2/Currency.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/Common/Currency";

// Works for both record types, as it needs only a name member. The match is exact, including
// letter case, and the first of several equal names wins.
template <typename Record>
auto FindByName(const std::vector<Record>& list, const std::string& name)
{
    return std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.name == name; });
}

// An IEEE 754 double, little-endian.
double ReadDouble(Nodrik::MemoryReader& reader)
{
    const uint64_t bits = reader.ReadUint64();
    double value;
    // Copying the bytes reinterprets them without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

int ToIntSaturated(double value)
{
    // Casting a double outside int's range (or NaN) is undefined: the rates come from a server.
    if (std::isnan(value)) return 0;
    // The limits are the first whole values that no longer fit after truncation: 2147483647.9
    // still becomes 2147483647, and -2147483648.5 still becomes -2147483648.
    if (value >= 2147483648.0) return std::numeric_limits<int>::max();
    if (value <= -2147483649.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value); // truncates toward zero, as the plain cast did
}

void Currency::ReadFromStream(Nodrik::MemoryReader& reader)
{
    type = reader.ReadUint32();
    displayName = reader.ReadWstring();
    name = reader.ReadString();
    amount = reader.ReadUint32();
    setting = reader.ReadUint32();
    rate = ReadDouble(reader);
    dateTime.ReadFromStream(reader);
}

int Currency::IsAbout(const Currency& target, int value) const
{
    // Also refuses a NaN rate: no comparison with NaN is true.
    if (!(target.rate > 0.0f))
        throw Nodrik::Exception(__LINE__, kSourceFile, "IsAbout", "Check failed \"target.rate > 0.0f\"");
    // An amount of 10 at rate 2 against a target rate of 4 gives 5. The small addend stops a
    // rounding error from costing a unit: 4.9999999 would otherwise truncate to 4.
    return ToIntSaturated(value * rate / target.rate + 0.000001);
}

Currency& Currency::Find(std::vector<Currency>& list, CurrencyType type)
{
    int index = 0;
    return Find(list, type, index);
}

// index is written only on a match. The returned reference points into list, so it is lost when
// the vector reallocates.
Currency& Currency::Find(std::vector<Currency>& list, CurrencyType type, int& index)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].type == type) {
            index = static_cast<int>(i);
            return list[i];
        }
    }
    Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Find", "CurrencyType does not exist");
    report.Detail("  CurrencyType: %d", static_cast<int>(type));
    throw Nodrik::Exception(__LINE__, kSourceFile, "Find", "Invalid argument");
}

bool Currency::IsCurrency(const std::vector<Currency>& list, const std::string& name)
{
    return FindByName(list, name) != list.end();
}

// This layout has no amount and no date, so the two record kinds cannot share a decoder.
void CurrencyDetail::ReadFromStream(Nodrik::MemoryReader& reader)
{
    type = reader.ReadUint32();
    displayName = reader.ReadWstring();
    name = reader.ReadString();
    setting = reader.ReadUint32();
    rate = ReadDouble(reader);
}

// The pointer refers to an element of list and must not outlive it or a reallocation.
const CurrencyDetail* CurrencyDetail::Find(const std::vector<CurrencyDetail>& list, CurrencyType type)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const CurrencyDetail& d) { return d.type == type; });
    return it == list.end() ? nullptr : &*it;
}

uint32_t CurrencyDetail::GetCurrencyType(const std::vector<CurrencyDetail>& list, const std::string& name)
{
    auto it = FindByName(list, name);
    // An entry whose type is 0 cannot be told from a missing one; IsCurrency can tell them apart.
    return it == list.end() ? 0 : it->type;
}

bool CurrencyDetail::IsCurrency(const std::vector<CurrencyDetail>& list, const std::string& name)
{
    return FindByName(list, name) != list.end();
}

} // namespace Qv2
