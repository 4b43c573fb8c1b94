// fuzz-link: Nodrik
// Dates and times from servers and settings: date texts, times of day, days
// of the year, weekday names, build-date texts and the binary form.
#include <exception>

#include "FuzzInput.h"
#include "Nodrik/DateTime.h"
#include "Nodrik/DayOfYear.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/TimeOfDay.h"
#include "Nodrik/Weekday.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    Nodrik::DateTime parsed = Nodrik::DateTime::FromDate(2001, 2, 3);
    const Nodrik::DateTime before = parsed;
    if (!parsed.TryParse(text)) {
        FUZZ_CHECK(parsed == before);
    }
    try {
        parsed.ToString();
    } catch (const std::exception&) {
        // Dates outside the printable years throw Boost's range error.
    }

    try {
        Nodrik::Lexical::TimeOfDay of(text);
    } catch (const std::exception&) {
    }
    try {
        Nodrik::Lexical::DayOfYear day(text);
    } catch (const std::exception&) {
    }
    try {
        Nodrik::Weekday day(text);
    } catch (const std::exception&) {
    }
    try {
        // The time text of a build date is the compiler's, never outside input.
        Nodrik::DateTime::FromMacro(text.c_str(), "10:20:30");
    } catch (const std::exception&) {
    }

    Nodrik::DateTime read;
    try {
        Nodrik::MemoryReader reader(data, static_cast<Nodrik::Uint32>(size));
        read.ReadFromStream(reader);
    } catch (const std::exception&) {
    }
    return 0;
}
