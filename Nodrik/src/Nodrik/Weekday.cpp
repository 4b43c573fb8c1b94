#include "Nodrik/Weekday.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

namespace Nodrik {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

bool Find(const std::string& name, WeekdayValue& value)
{
    const Lexical::WeekdayTable* table = Lexical::WeekdayTable::GetInstance();
    // Late in exit, after the shared table is gone, a weekday is no name.
    return table && table->Find(name, value);
}

WeekdayValue Lookup(const std::string& name)
{
    WeekdayValue value = 0;
    if (Find(name, value)) {
        return value;
    }
    TraceReport report(TraceReport::FAIL, "Lookup", "Not a weekday");
    report.Detail("  string: %s", name);
    NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "Lookup");
}

} // namespace

Weekday::Weekday(const std::string& name) : boost::gregorian::greg_weekday(Lookup(name)) {}

bool Weekday::IsValidName(const std::string& name)
{
    WeekdayValue value = 0;
    return Find(name, value);
}

namespace Lexical {

WeekdayTable::WeekdayTable()
{
    static const struct {
        const char* name;
        WeekdayValue value;
    } kRows[] = {
        {"sun", 0},       {"sunday", 0}, {"mon", 1},      {"monday", 1}, {"tue", 2},    {"tuesday", 2}, {"wed", 3},
        {"wednesday", 3}, {"thu", 4},    {"thursday", 4}, {"fri", 5},    {"friday", 5}, {"sat", 6},     {"saturday", 6},
    };
    for (const auto& row : kRows) {
        m_table.emplace(CainString(row.name), row.value);
    }
}

bool WeekdayTable::Find(const std::string& name, WeekdayValue& value) const
{
    const std::map<CainString, WeekdayValue>::const_iterator found = m_table.find(CainString(name));
    if (found == m_table.end()) {
        return false;
    }
    value = found->second;
    return true;
}

} // namespace Lexical
} // namespace Nodrik
