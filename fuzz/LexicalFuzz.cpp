// fuzz-link: Nodrik
// Lexical conversions of outside text: integers in every base, floating
// numbers, bounded numbers, versions, narrow and wide.
#include <exception>

#include "FuzzInput.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Version.h"

namespace {

template <class T>
void Integers(const Nodrik::Lexical::StringToIntegerConverter& converter, const std::string& text,
              const std::wstring& wide)
{
    T value = 0;
    converter.Apply(value, text);
    converter.Apply(value, wide);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const Nodrik::Uint32 base = static_cast<Nodrik::Uint32>(in.TakeIntInRange(0, 40));
    const std::string text = in.TakeRest();
    const std::wstring wide(text.begin(), text.end());
    try {
        const Nodrik::Lexical::StringToIntegerConverter integers(base);
        Integers<unsigned int>(integers, text, wide);
        Integers<int>(integers, text, wide);
        Integers<unsigned long>(integers, text, wide);
        Integers<long>(integers, text, wide);
        Integers<unsigned long long>(integers, text, wide);
        Integers<long long>(integers, text, wide);

        const Nodrik::Lexical::StringToFloatingConverter floating(base);
        float f = 0;
        double d = 0;
        floating.Apply(f, text);
        floating.Apply(d, text);
        floating.Apply(f, wide);
        floating.Apply(d, wide);
        Nodrik::Lexical::FloatingToStringConverter<Nodrik::Lexical::Dec>().Apply(d);

        unsigned long long bounded = 0;
        Nodrik::Lexical::ParseBoundedUint(text, 65535, bounded);
    } catch (const std::exception&) {
        // A base the converters refuse is an exception, not a crash.
    }

    Nodrik::Lexical::Version version;
    if (version.TryParse(text)) {
        // What a version prints reads back as the same version.
        Nodrik::Lexical::Version again;
        FUZZ_CHECK(again.TryParse(version.ToString()) && again == version);
    }
    return 0;
}
