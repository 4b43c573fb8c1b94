#include "Nodrik/ConfigFile.h"

#include "Nodrik/AnsiString.h"
#include "Nodrik/Exception.h"
#include "Nodrik/File.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Trace.h"
#include "Nodrik/Unicode.h"

#include <boost/regex.hpp>

#include <cstdio>

namespace Nodrik {

namespace {

const char* const kSourcePath = "Nodrik/src/Nodrik/ConfigFile";

// "FAIL: %s - %s" and one detail line, then "Invalid operation".
template <class... Details>
[[noreturn]] void Fail(const char* function, const char* text, const char* detailFormat, const Details&... details)
{
    Mutex::scoped_lock lock(*Trace::GetMutex());
    Trace::WriteWarning("FAIL: %s - %s", function, text);
    Trace::WriteVerbose(detailFormat, details...);
    NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourcePath, function);
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// A value is written in double quotes when it would not read back as it
// is otherwise: a blank, a comment character, a quote, a control character
// or a backslash. Inside the quotes, '"', '\' and control characters are
// escaped.
bool NeedsQuotes(const std::string& value)
{
    for (unsigned char c : value) {
        if (c == ' ' || c == ';' || c == '#' || c == '"' || c == '\\' || IsControl(c)) {
            return true;
        }
    }
    return false;
}

std::string Escape(const std::string& value)
{
    std::string escaped;
    for (unsigned char c : value) {
        switch (c) {
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        default:
            if (IsControl(c)) {
                escaped += Sprintf("\\x%02X", static_cast<unsigned int>(c));
            } else {
                escaped += static_cast<char>(c);
            }
        }
    }
    return escaped;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes Escape; other backslashes stay as they are, so hand-written paths
// such as "C:\Games" keep their text.
std::string Unescape(const std::string& text)
{
    std::string value;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            value += c;
            continue;
        }
        char next = text[i + 1];
        switch (next) {
        case '"': value += '"'; ++i; break;
        case '\\': value += '\\'; ++i; break;
        case 'n': value += '\n'; ++i; break;
        case 'r': value += '\r'; ++i; break;
        case 't': value += '\t'; ++i; break;
        case 'x':
            if (i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
                value += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
                i += 3;
            } else {
                value += c;
            }
            break;
        default: value += c;
        }
    }
    return value;
}

// The content of a line without its comment: up to the first '#' or ';'
// outside double quotes. Inside quotes a backslash protects the next byte.
std::string CutComment(const std::string& line)
{
    if (line.empty() || line[0] == '#' || line[0] == ';') {
        return std::string();
    }
    bool quoted = false;
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '#' || c == ';')) {
            return line.substr(0, i);
        }
    }
    return line;
}

std::string ReadValueText(const AnsiString& raw)
{
    AnsiString text = raw.Trim();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return Unescape(text.substr(1, text.size() - 2));
    }
    return text.Unquote('"');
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
    void HandleLine(const AnsiString& content);
};

void ConfigFileImpl::HandleLine(const AnsiString& content)
{
    if (content.size() >= 2 && content.front() == '[' && content.back() == ']') {
        InsertSection(AnsiString(content.substr(1, content.size() - 2)).Trim());
        return;
    }
    std::string::size_type equals = content.find('=');
    if (equals == std::string::npos) {
        {
            Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::WriteWarning("FAIL: %s - %s", "LoadFromIniFile", "Syntax error");
        }
        NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourcePath, "LoadFromIniFile");
    }
    const std::string name = AnsiString(content.substr(0, equals)).Trim();
    m_current->AddValue(name, ReadValueText(content.substr(equals + 1)));
}

void ConfigFileImpl::Load(const std::string& fileName)
{
    InputFile file(fileName, File::MODE_READ_TEXT);
    Uint32 lineNumber = 0;
    while (!file.IsEof()) {
        std::string line = file.ReadLine('\n');
        ++lineNumber;
        AnsiString content = AnsiString(CutComment(line)).Trim();
        if (content.empty()) {
            continue;
        }
        // The report of a failed line is held together with its cause.
        Mutex::scoped_lock lock(*Trace::GetMutex());
        try {
            HandleLine(content);
        } catch (...) {
            Trace::WriteWarning("FAIL: %s", "LoadFromIniFile");
            Trace::WriteVerbose("  line: %u : %s", lineNumber, content);
            throw;
        }
    }
    m_fileName = fileName;
}

void ConfigFileImpl::Save(const std::string& fileName) const
{
    OutputFile file(fileName, File::MODE_WRITE_TEXT);
    for (const auto& entry : m_order) {
        const ConfigFileSectionImpl& section = *entry.second;
        if (!section.GetName().empty()) {
            file.WriteLine(Sprintf("[%s]", section.GetName()));
        }
        for (const std::string& name : section.GetOrder()) {
            const std::string& value = section.Get(name);
            if (NeedsQuotes(value)) {
                file.WriteLine(Sprintf("%s = \"%s\"", name, Escape(value)));
            } else {
                file.WriteLine(Sprintf("%s = %s", name, value));
            }
        }
        file.WriteLine("");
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

#define NODRIK_CONFIG_GETTER(Type, Name)                                                  \
    Type ConfigFile::Name(const std::string& section, const std::string& name) const    \
    {                                                                                    \
        return GetSection(section).Name(name);                                           \
    }
NODRIK_CONFIG_GETTER(std::string, GetStringValue)
NODRIK_CONFIG_GETTER(std::wstring, GetWstringValue)
NODRIK_CONFIG_GETTER(Uint32, GetUintValue)
NODRIK_CONFIG_GETTER(Sint32, GetSintValue)
NODRIK_CONFIG_GETTER(float, GetFloatValue)
NODRIK_CONFIG_GETTER(bool, GetBoolValue)
#undef NODRIK_CONFIG_GETTER

#define NODRIK_CONFIG_SETTER(Type, Name)                                                        \
    void ConfigFile::Name(const std::string& section, const std::string& name, Type value)    \
    {                                                                                          \
        GetSection(section).Name(name, value);                                                 \
    }
NODRIK_CONFIG_SETTER(const std::string&, SetStringValue)
NODRIK_CONFIG_SETTER(const std::wstring&, SetWstringValue)
NODRIK_CONFIG_SETTER(Uint32, SetUintValue)
NODRIK_CONFIG_SETTER(Sint32, SetSintValue)
NODRIK_CONFIG_SETTER(float, SetFloatValue)
NODRIK_CONFIG_SETTER(bool, SetBoolValue)
#undef NODRIK_CONFIG_SETTER

} // namespace Nodrik
