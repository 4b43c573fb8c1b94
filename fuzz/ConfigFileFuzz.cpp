// fuzz-link: Nodrik
// INI files as found on storage: a load either fails with an exception or
// gives content that, once saved, loads back unchanged (or is refused by the
// save).
#include <exception>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzInput.h"
#include "Nodrik/ConfigFile.h"
#include "Nodrik/Exception.h"

namespace {

// Nested vectors rather than maps, so that comparing two contents also compares the order in which
// sections and values are reported, and a repeated name would count as an extra entry.
typedef std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Content;

Content ContentOf(const Nodrik::ConfigFile& config)
{
    Content content;
    std::vector<std::string> sections;
    config.GetAllSectionNames(sections);
    for (const std::string& section : sections) {
        std::vector<std::string> names;
        config.GetSection(section).GetAllValueNames(names);
        content.emplace_back(section, std::vector<std::pair<std::string, std::string>>());
        for (const std::string& name : names) {
            content.back().second.emplace_back(name, config.GetStringValue(section, name));
        }
    }
    return content;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = WriteFuzzFile("in.ini", data, size);
    Nodrik::ConfigFile config;
    try {
        config.LoadFromFile(path);
    } catch (const Nodrik::Exception&) {
        return 0;
    }
    const Content loaded = ContentOf(config);
    for (const auto& section : loaded) {
        for (const auto& value : section.second) {
            // The results are dropped, since only the conversions are exercised. The try stands
            // inside the loop: the first getter that throws skips the remaining getters for this
            // value only, and the next value still gets its turn.
            try {
                config.GetBoolValue(section.first, value.first);
                config.GetUintValue(section.first, value.first);
                config.GetSintValue(section.first, value.first);
                config.GetFloatValue(section.first, value.first);
                config.GetWstringValue(section.first, value.first);
            } catch (const std::exception&) {
            }
        }
    }
    // A different name from in.ini, so the reload below reads what the save wrote and not the
    // input itself.
    const std::string saved = (FuzzFolder() / "saved.ini").string();
    try {
        config.SaveToFile(saved);
    } catch (const Nodrik::Exception&) {
        return 0;
    }
    // The reload sits outside any try, so a saved file that no longer loads ends the run with an
    // uncaught exception.
    FUZZ_CHECK(ContentOf(Nodrik::ConfigFile(saved)) == loaded);
    return 0;
}
