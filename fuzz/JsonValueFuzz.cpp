// fuzz-link: Ludrava2
// JSON values from servers: as text (TryParse, which must answer instead of
// throwing) and inside command contents ([u16 length][JSON text]). A read past
// the content's end is the reader's designed failure; any other exception
// escaping is a fault.
#include <vector>

#include "FuzzInput.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryReader.h"
#include "Qv2/Command.h"
#include "Qv2/JsonValue.h"

namespace {

void Query(const Qv2::JsonValue& value, const std::string& key)
{
    bool b = false;
    std::int32_t i = 0;
    std::uint32_t u = 0;
    double d = 0;
    std::string s;
    std::wstring w;
    Qv2::JsonValue v;
    std::vector<Qv2::JsonValue> array;
    value.Contains(key);
    value.QueryBool(key, b);
    value.QueryInt(key, i);
    value.QueryUint(key, u);
    value.QueryDouble(key, d);
    value.QueryString(key, s);
    value.QueryWstring(key, w);
    value.QueryValue(key, v);
    value.QueryArray(key, array);
    value.TryAsBool(b);
    value.TryAsInt(i);
    value.TryAsUint(u);
    value.TryAsDouble(d);
    value.TryAsString(s);
    value.TryAsWstring(w);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::string key = in.TakeString(12);
    const std::string text = in.TakeRest();

    Qv2::JsonValue value;
    if (value.TryParse(text).first) {
        Query(value, key);
        // What is printed parses back to the same text.
        const std::string printed = value.ToString();
        Qv2::JsonValue again;
        FUZZ_CHECK(again.TryParse(printed).first && again.ToString() == printed);
        value.ToStyledString();
    }

    try {
        Nodrik::MemoryReader reader(text.data(), static_cast<Nodrik::Uint32>(text.size()));
        Query(Qv2::JsonSerializer::ReadItem(reader), key);
    } catch (const Nodrik::Exception&) {
    }
    try {
        const Qv2::Command command =
            Qv2::Command::FromBytes(0x20, text.data(), static_cast<std::uint32_t>(text.size()));
        Query(command.ReadContent<Qv2::JsonValue>(), key);
    } catch (const Nodrik::Exception&) {
    }
    return 0;
}
