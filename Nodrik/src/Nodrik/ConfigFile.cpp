#include "Nodrik/ConfigFile.h"

#include <boost/regex.hpp>
#include <cstdio>

#include "Nodrik/AnsiString.h"
#include "Nodrik/Exception.h"
#include "Nodrik/File.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Unicode.h"

namespace Nodrik {

namespace {

const char* const kSourcePath = "Nodrik/src/Nodrik/ConfigFile";

// "FAIL: %s - %s" and one detail line, then "Invalid operation".
template <class... Details>
[[noreturn]] void Fail(const char* function, const char* text, const char* detailFormat, const Details&... details)
{
    TraceReport report(TraceReport::FAIL, function, text);
    report.VerboseDetail(detailFormat, details...);
    NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourcePath, function);
}

// The content of a line without its comment: up to the first '#' or ';'
// outside double quotes (each quote toggles the inside state).
std::string CutComment(const std::string& line)
{
    if (line.empty() || line[0] == '#' || line[0] == ';') {
        return std::string();
    }
    bool quoted = false;
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '#' || c == ';')) {
            return line.substr(0, i);
        }
    }
    return line;
}

// What one line of a file holds. The reader and the writer's check share it,
// so a saved line is known to read back as it was meant.
struct LineContent {
    enum Kind { NOTHING, SECTION, VALUE, SYNTAX_ERROR };
    Kind kind = NOTHING;
    AnsiString content; // trimmed, without the comment
    std::string name;   // of the section or the value
    std::string value;
};

LineContent ReadLineContent(const std::string& line)
{
    LineContent read;
    read.content = AnsiString(CutComment(line)).Trim();
    if (read.content.empty()) {
        return read;
    }
    if (read.content.size() >= 2 && read.content.front() == '[' && read.content.back() == ']') {
        read.kind = LineContent::SECTION;
        read.name = AnsiString(read.content.substr(1, read.content.size() - 2)).Trim();
        return read;
    }
    const std::string::size_type equals = read.content.find('=');
    if (equals == std::string::npos) {
        read.kind = LineContent::SYNTAX_ERROR;
        return read;
    }
    read.kind = LineContent::VALUE;
    read.name = AnsiString(read.content.substr(0, equals)).Trim();
    // Only the first and the last quote go; backslashes are plain text, so
    // hand-written paths load as they stand.
    read.value = AnsiString(read.content.substr(equals + 1)).Trim().Unquote('"');
    return read;
}

bool ReadsBackAsValue(const std::string& line, const std::string& name, const std::string& value)
{
    const LineContent read = ReadLineContent(line);
    return read.kind == LineContent::VALUE && read.name == name && read.value == value;
}

// The line that carries name and value: the plain form for a value without
// a blank, else the quoted one, unless only the other reads back unchanged.
// Empty when no form does (a line break, or quotes and comment characters
// that every form would cut or lose).
std::string ValueLine(const std::string& name, const std::string& value)
{
    if (value.find('\n') != std::string::npos) {
        return std::string();
    }
    const std::string plain = name + " = " + value;
    const std::string quoted = name + " = \"" + value + "\"";
    const bool blank = value.find(' ') != std::string::npos;
    for (const std::string* line : {blank ? &quoted : &plain, blank ? &plain : &quoted}) {
        if (ReadsBackAsValue(*line, name, value)) {
            return *line;
        }
    }
    return std::string();
}

std::string SectionLine(const std::string& name)
{
    const std::string line = "[" + name + "]";
    const LineContent read = ReadLineContent(line);
    const bool readsBack =
        name.find('\n') == std::string::npos && read.kind == LineContent::SECTION && read.name == name && !name.empty();
    return readsBack ? line : std::string();
}

bool HasExtension(const std::string& fileName)
{
    std::string::size_type slash = fileName.find_last_of('/');
    std::string::size_type dot = fileName.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

} // namespace

// ---- Content ----

class ConfigFileSectionImpl {
public:
    explicit ConfigFileSectionImpl(const std::string& name) : m_name(name) {}

    const std::string& GetName() const { return m_name; }

    bool Contains(const std::string& name) const { return m_values.count(CainString(name)) != 0; }

    const std::string& Get(const std::string& name) const
    {
        auto found = m_values.find(CainString(name));
        if (found == m_values.end()) {
            Fail("GetStringValue", "Value not found", "  sectionName: %s, valueName: %s", m_name, name);
        }
        return found->second;
    }

    void AddValue(const std::string& name, const std::string& value)
    {
        if (!m_values.insert(std::make_pair(CainString(name), value)).second) {
            Fail("AddValue", "Duplicated value name", "  sectionName: %s, valueName: %s", m_name, name);
        }
        m_order.push_back(name);
    }

    void Set(const std::string& name, const std::string& value)
    {
        auto found = m_values.find(CainString(name));
        if (found != m_values.end()) {
            found->second = value;
        } else {
            AddValue(name, value);
        }
    }

    const std::vector<std::string>& GetOrder() const { return m_order; }

private:
    std::string m_name;
    std::map<CainString, std::string> m_values;
    std::vector<std::string> m_order;
};

class ConfigFileImpl {
public:
    ConfigFileImpl() { InsertSection(""); }

    ConfigFileSectionImpl* InsertSection(const std::string& name)
    {
        auto found = m_sections.find(CainString(name));
        if (found == m_sections.end()) {
            found = m_sections.emplace(CainString(name), std::make_unique<ConfigFileSectionImpl>(name)).first;
            m_order.push_back(std::make_pair(name, found->second.get()));
        }
        m_current = found->second.get();
        return m_current;
    }

    ConfigFileSectionImpl* FindSection(const std::string& name) const
    {
        auto found = m_sections.find(CainString(name));
        return found == m_sections.end() ? nullptr : found->second.get();
    }

    ConfigFileSectionImpl* GetSection(const std::string& name) const
    {
        ConfigFileSectionImpl* section = FindSection(name);
        if (!section) {
            Fail("GetSection", "Section not found", "  sectionName: %s", name);
        }
        return section;
    }

    void Load(const std::string& fileName);
    void Save(const std::string& fileName) const;

    std::string m_fileName;
    ConfigFileSectionImpl* m_current = nullptr;
    std::map<CainString, std::unique_ptr<ConfigFileSectionImpl>> m_sections;
    std::vector<std::pair<std::string, ConfigFileSectionImpl*>> m_order;

private:
    void HandleLine(const LineContent& line);
    std::vector<std::string> SavedLines() const;
};

void ConfigFileImpl::HandleLine(const LineContent& line)
{
    switch (line.kind) {
    case LineContent::SECTION:
        InsertSection(line.name);
        return;
    case LineContent::VALUE:
        m_current->AddValue(line.name, line.value);
        return;
    case LineContent::SYNTAX_ERROR: {
        Trace::WriteWarning("FAIL: %s - %s", "LoadFromIniFile", "Syntax error");
        NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourcePath, "LoadFromIniFile");
    }
    case LineContent::NOTHING:
        return;
    }
}

void ConfigFileImpl::Load(const std::string& fileName)
{
    InputFile file(fileName, File::MODE_READ_TEXT);
    Uint32 lineNumber = 0;
    while (!file.IsEof()) {
        const LineContent line = ReadLineContent(file.ReadLine('\n'));
        ++lineNumber;
        if (line.kind == LineContent::NOTHING) {
            continue;
        }
        // The report of a failed line is held together with its cause.
        Mutex::scoped_lock lock(*Trace::GetMutex());
        try {
            HandleLine(line);
        } catch (...) {
            TraceReport report(TraceReport::FAIL, "LoadFromIniFile");
            report.VerboseDetail("  line: %u : %s", lineNumber, line.content);
            throw;
        }
    }
    m_fileName = fileName;
}

// Every line of the file, or a failure before anything is written. The
// value itself stays out of the report: settings may hold secrets.
std::vector<std::string> ConfigFileImpl::SavedLines() const
{
    std::vector<std::string> lines;
    for (const auto& entry : m_order) {
        const ConfigFileSectionImpl& section = *entry.second;
        if (!section.GetName().empty()) {
            lines.push_back(SectionLine(section.GetName()));
            if (lines.back().empty()) {
                Fail("SaveToFile", "Section name does not read back", "  sectionName: %s", section.GetName());
            }
        }
        for (const std::string& name : section.GetOrder()) {
            lines.push_back(ValueLine(name, section.Get(name)));
            if (lines.back().empty()) {
                Fail("SaveToFile", "Value does not read back", "  sectionName: %s, valueName: %s", section.GetName(),
                     name);
            }
        }
        lines.push_back(std::string());
    }
    return lines;
}

void ConfigFileImpl::Save(const std::string& fileName) const
{
    const std::vector<std::string> lines = SavedLines();
    OutputFile file(fileName, File::MODE_WRITE_TEXT);
    for (const std::string& line : lines) {
        file.WriteLine(line);
    }
}

// ---- ConstConfigFileSection ----

const std::string& ConstConfigFileSection::GetName() const
{
    return m_impl->GetName();
}

bool ConstConfigFileSection::ContainsValue(const std::string& name) const
{
    return m_impl->Contains(name);
}

void ConstConfigFileSection::GetAllValueNames(std::vector<std::string>& out) const
{
    out = m_impl->GetOrder();
}

std::string ConstConfigFileSection::GetStringValue(const std::string& name) const
{
    return m_impl->Get(name);
}

std::wstring ConstConfigFileSection::GetWstringValue(const std::string& name) const
{
    return TextDecoder().Convert(m_impl->Get(name));
}

Uint32 ConstConfigFileSection::GetUintValue(const std::string& name) const
{
    const std::string& text = m_impl->Get(name);
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned int value = 0;
    if (!Lexical::StringToIntegerConverter(hex ? 16 : 10).Apply(value, text)) {
        Fail("GetUintValue", "Value can't be converted into a Uint", "  sectionName: %s, valueName: %s, value: %s",
             m_impl->GetName(), name, text);
    }
    return value;
}

Sint32 ConstConfigFileSection::GetSintValue(const std::string& name) const
{
    const std::string& text = m_impl->Get(name);
    int value = 0;
    if (!Lexical::StringToIntegerConverter(10).Apply(value, text)) {
        Fail("GetSintValue", "Value can't be converted into a Sint", "  sectionName: %s, valueName: %s, value: %s",
             m_impl->GetName(), name, text);
    }
    return value;
}

float ConstConfigFileSection::GetFloatValue(const std::string& name) const
{
    const std::string& text = m_impl->Get(name);
    float value = 0;
    if (!Lexical::StringToFloatingConverter().Apply(value, text)) {
        Fail("GetFloatValue", "Value can't be converted into a Float", "  sectionName: %s, valueName: %s, value: %s",
             m_impl->GetName(), name, text);
    }
    return value;
}

bool ConstConfigFileSection::GetBoolValue(const std::string& name) const
{
    static const boost::regex trueText("(t|true|ok)", boost::regex::icase);
    static const boost::regex falseText("(f|false)", boost::regex::icase);
    const std::string& text = m_impl->Get(name);
    int number = 0;
    if (Lexical::StringToIntegerConverter(10).Apply(number, text)) {
        return number != 0;
    }
    if (boost::regex_match(text, trueText)) {
        return true;
    }
    if (boost::regex_match(text, falseText)) {
        return false;
    }
    Fail("GetBoolValue", "Value can't be converted into a Bool", "  sectionName: %s, valueName: %s, value: %s",
         m_impl->GetName(), name, text);
}

// ---- ConfigFileSection ----

void ConfigFileSection::SetStringValue(const std::string& name, const std::string& value)
{
    m_mutableImpl->Set(name, value);
}

void ConfigFileSection::SetWstringValue(const std::string& name, const std::wstring& value)
{
    SetStringValue(name, TextEncoder().Convert(value));
}

void ConfigFileSection::SetUintValue(const std::string& name, Uint32 value)
{
    SetStringValue(name, Lexical::IntegerToStringConverter<Lexical::Dec>().Apply(value));
}

void ConfigFileSection::SetSintValue(const std::string& name, Sint32 value)
{
    SetStringValue(name, Lexical::IntegerToStringConverter<Lexical::Dec>().Apply(value));
}

void ConfigFileSection::SetFloatValue(const std::string& name, float value)
{
    SetStringValue(name, Lexical::FloatingToStringConverter<Lexical::Dec>().Apply(value));
}

void ConfigFileSection::SetBoolValue(const std::string& name, bool value)
{
    SetStringValue(name, value ? "true" : "false");
}

// ---- ConfigFile ----

ConfigFile::ConfigFile() : m_impl(std::make_shared<ConfigFileImpl>()) {}

ConfigFile::ConfigFile(const std::string& fileName) : ConfigFile()
{
    LoadFromFile(fileName);
}

void ConfigFile::LoadFromFile(const std::string& fileName)
{
    const std::string name = HasExtension(fileName) ? fileName : fileName + ".ini";
    // Read into fresh content and take it over only when the whole file
    // was read, so a failed load keeps the settings held before.
    ConfigFileImpl loaded;
    loaded.Load(name);
    m_impl->m_fileName = std::move(loaded.m_fileName);
    m_impl->m_current = loaded.m_current;
    m_impl->m_sections = std::move(loaded.m_sections);
    m_impl->m_order = std::move(loaded.m_order);
}

void ConfigFile::SaveToFile(const std::string& fileName) const
{
    m_impl->Save(fileName);
    m_impl->m_fileName = fileName;
}

const std::string& ConfigFile::GetFileName() const
{
    return m_impl->m_fileName;
}

bool ConfigFile::ContainsSection(const std::string& name) const
{
    return m_impl->FindSection(name) != nullptr;
}

ConfigFileSection ConfigFile::GetSection(const std::string& name)
{
    return ConfigFileSection(m_impl->GetSection(name));
}

ConstConfigFileSection ConfigFile::GetSection(const std::string& name) const
{
    return ConstConfigFileSection(m_impl->GetSection(name));
}

ConfigFileSection ConfigFile::InsertSection(const std::string& name)
{
    return ConfigFileSection(m_impl->InsertSection(name));
}

void ConfigFile::GetAllSectionNames(std::vector<std::string>& out) const
{
    out.clear();
    for (const auto& entry : m_impl->m_sections) {
        out.push_back(entry.second->GetName());
    }
}

#define NODRIK_CONFIG_GETTER(Type, Name)                                                                               \
    Type ConfigFile::Name(const std::string& section, const std::string& name) const                                   \
    {                                                                                                                  \
        return GetSection(section).Name(name);                                                                         \
    }
NODRIK_CONFIG_GETTER(std::string, GetStringValue)
NODRIK_CONFIG_GETTER(std::wstring, GetWstringValue)
NODRIK_CONFIG_GETTER(Uint32, GetUintValue)
NODRIK_CONFIG_GETTER(Sint32, GetSintValue)
NODRIK_CONFIG_GETTER(float, GetFloatValue)
NODRIK_CONFIG_GETTER(bool, GetBoolValue)
#undef NODRIK_CONFIG_GETTER

#define NODRIK_CONFIG_SETTER(Type, Name)                                                                               \
    void ConfigFile::Name(const std::string& section, const std::string& name, Type value)                             \
    {                                                                                                                  \
        GetSection(section).Name(name, value);                                                                         \
    }
NODRIK_CONFIG_SETTER(const std::string&, SetStringValue)
NODRIK_CONFIG_SETTER(const std::wstring&, SetWstringValue)
NODRIK_CONFIG_SETTER(Uint32, SetUintValue)
NODRIK_CONFIG_SETTER(Sint32, SetSintValue)
NODRIK_CONFIG_SETTER(float, SetFloatValue)
NODRIK_CONFIG_SETTER(bool, SetBoolValue)
#undef NODRIK_CONFIG_SETTER

} // namespace Nodrik
