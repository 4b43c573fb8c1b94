/*
 * Keeps named sections of typed values in a process-wide registry and gives checked access to
 * them. A section is filled from its tuples and then offered to the manager; a later lookup by
 * name returns a handle on the registered section. Reads and writes go through the section's value
 * collection, which locks once per call and hands values out as copies. Failed section operations
 * are traced with the names involved before the exception reaches the caller. A section must be
 * registered before it can be looked up.
 */
#include "Common/Configuration.h"
#include "Nodrik/TraceReport.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/Common/Configuration";

// Both maps build their keys here, so section names and value names are compared by the same rule.
Nodrik::CainString ToKey(const std::string& name)
{
    return Nodrik::CainString(name.c_str(), name.size());
}

ConfigValue MakeValue(const ConfigTuple& tuple)
{
    // Checked before the modulo, which would fold a bad type into a valid kind: 13 would pass as
    // 13 % 6 + 1 = 2, a UINT.
    if (tuple.type > 11) throw Nodrik::Exception(__LINE__, kSourceFile, "ConfigSectionImpl", "Not reached");
    ConfigValue v;
    // Type 7 gives 7 % 6 + 1 = 2, a defined UINT; type 1 gives the same kind, but not defined.
    v.kind = tuple.type % 6 + 1;
    v.name = tuple.name;
    v.defined = tuple.type >= 6;
    // The integer kinds keep only the low 32 bits, while BOOL tests all 64: 0x100000000 is true as
    // a BOOL and 0 as a UINT.
    const uint32_t low = static_cast<uint32_t>(tuple.defaultValue);
    switch (v.kind) {
    case CONFIG_KIND_BOOL:
        v.value = tuple.defaultValue != 0;
        break;
    case CONFIG_KIND_UINT:
        v.value = low;
        break;
    case CONFIG_KIND_SINT:
        // The low bits are taken as two's complement, so 0xFFFFFFFF becomes -1.
        v.value = static_cast<int32_t>(low);
        break;
    case CONFIG_KIND_FLOAT:
        // Converts the number, not its bit pattern: 3 becomes 3.0f.
        v.value = static_cast<float>(tuple.defaultValue);
        break;
    case CONFIG_KIND_STRING:
        // A tuple's default is a number, so the text kinds start empty. The variant must still
        // hold the matching type, because getters go by it.
        v.value = std::string();
        break;
    case CONFIG_KIND_WSTRING:
        v.value = std::wstring();
        break;
    }
    return v;
}

// Does not return. GetValue depends on that, since it uses the iterator right after the check for
// a missing entry.
void FailValue(const char* text, const std::string& name)
{
    Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "GetValue", text);
    report.Detail("  valueName: %s", name);
    throw Nodrik::Exception(__LINE__, kSourceFile, "GetValue", "Invalid operation");
}

} // namespace

ConfigValue ConfigValueCollection::GetValue(const std::string& name) const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    auto it = m_values.find(ToKey(name));
    if (it == m_values.end()) FailValue("Value not found", name);
    if (!it->second.defined) FailValue("Value not defined yet", name);
    // The copy is made while the lock is still held, so a concurrent write cannot change it
    // halfway.
    return it->second;
}

void ConfigValueCollection::InsertOrReplace(const ConfigValue& value)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    // On replacement the map key keeps its first spelling, while the stored value carries the name
    // from the latest write.
    m_values[ToKey(value.name)] = value;
}

ConfigSectionImpl::ConfigSectionImpl(const std::string& name, const ConfigTuple* tuples, uint32_t count,
                                     bool undetermined)
    : m_name(name), m_undetermined(undetermined)
{
    // When two tuples share a name, the later one replaces the earlier. A null tuples pointer
    // needs a count of 0, as the Undetermined constructor passes.
    for (uint32_t i = 0; i < count; ++i) m_values.InsertOrReplace(MakeValue(tuples[i]));
}

ConfigSection::ConfigSection(const std::string& name, const ConfigTuple* tuples, uint32_t count)
{
    Init(name, tuples, count, false);
}

ConfigSection::ConfigSection(const std::string& name, Undetermined)
{
    Init(name, nullptr, 0, true);
}

ConfigSection::ConfigSection(const std::shared_ptr<ConfigSectionImpl>& impl) : m_impl(impl) {}

void ConfigSection::Init(const std::string& name, const ConfigTuple* tuples, uint32_t count, bool flag)
{
    try {
        m_impl = std::make_shared<ConfigSectionImpl>(name, tuples, count, flag);
        ConfigManager::GetInstance()->Register(m_impl);
    } catch (...) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Init", "Create ConfigSection failed");
        report.Detail("  sectionName: %s", name);
        // Rethrows the same exception, so the trace adds context without changing what the caller
        // can catch.
        throw;
    }
}

const std::string& ConfigSection::GetName() const
{
    return m_impl->GetName();
}

template <typename T>
T ConfigSection::GetValueAs(const char* getter, const std::string& name) const
{
    try {
        // boost::get does not convert: it throws when the variant holds another type, so reading a
        // SINT value with GetUintValue fails even if the number would fit.
        return boost::get<T>(m_impl->Values().GetValue(name).value);
    } catch (...) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, getter);
        report.Detail("  sectionName: %s, valueName: %s", m_impl->GetName(), name);
        throw;
    }
}

template <typename T>
void ConfigSection::SetValueAs(const char* setter, uint32_t kind, const std::string& name, const T& value) const
{
    try {
        // This read makes the setter refuse an unknown or undefined value, so setters cannot add
        // names. It and the write below lock separately; as all fields are overwritten, the last
        // of two concurrent writers wins.
        ConfigValue v = m_impl->Values().GetValue(name);
        v.kind = kind;
        v.name = name;
        v.defined = true;
        v.value = value;
        m_impl->Values().InsertOrReplace(v);
    } catch (...) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, setter);
        report.Detail("  sectionName: %s, valueName: %s", m_impl->GetName(), name);
        throw;
    }
}

// In the typed getters the template argument selects the variant type to demand, and the text only
// labels the failure trace.
bool ConfigSection::GetBoolValue(const std::string& name) const
{
    return GetValueAs<bool>("GetBoolValue", name);
}
uint32_t ConfigSection::GetUintValue(const std::string& name) const
{
    return GetValueAs<uint32_t>("GetUintValue", name);
}
int32_t ConfigSection::GetSintValue(const std::string& name) const
{
    return GetValueAs<int32_t>("GetSintValue", name);
}
float ConfigSection::GetFloatValue(const std::string& name) const
{
    return GetValueAs<float>("GetFloatValue", name);
}
std::string ConfigSection::GetStringValue(const std::string& name) const
{
    return GetValueAs<std::string>("GetStringValue", name);
}
std::wstring ConfigSection::GetWstringValue(const std::string& name) const
{
    return GetValueAs<std::wstring>("GetWstringValue", name);
}

// In the typed setters the kind constant must match the type of value, since the stored type is
// deduced from that argument. After SetSintValue on a UINT value, GetUintValue throws.
void ConfigSection::SetBoolValue(const std::string& name, bool value) const
{
    SetValueAs("SetBoolValue", CONFIG_KIND_BOOL, name, value);
}
void ConfigSection::SetUintValue(const std::string& name, uint32_t value) const
{
    SetValueAs("SetUintValue", CONFIG_KIND_UINT, name, value);
}
void ConfigSection::SetSintValue(const std::string& name, int32_t value) const
{
    SetValueAs("SetSintValue", CONFIG_KIND_SINT, name, value);
}
void ConfigSection::SetFloatValue(const std::string& name, float value) const
{
    SetValueAs("SetFloatValue", CONFIG_KIND_FLOAT, name, value);
}
void ConfigSection::SetStringValue(const std::string& name, const std::string& value) const
{
    SetValueAs("SetStringValue", CONFIG_KIND_STRING, name, value);
}
void ConfigSection::SetWstringValue(const std::string& name, const std::wstring& value) const
{
    SetValueAs("SetWstringValue", CONFIG_KIND_WSTRING, name, value);
}

std::shared_ptr<ConfigSectionImpl> ConfigManager::Register(const std::shared_ptr<ConfigSectionImpl>& impl)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    // emplace changes nothing when the key is taken, and its iterator then points at the earlier
    // section; either way it leads to the registered one.
    auto inserted = m_sections.emplace(ToKey(impl->GetName()), impl);
    return inserted.first->second;
}

std::shared_ptr<ConfigSectionImpl> ConfigManager::Find(const std::string& name) const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    auto it = m_sections.find(ToKey(name));
    // Returning a shared pointer keeps the section alive after the lock is released.
    return it == m_sections.end() ? nullptr : it->second;
}

ConfigSection Configuration::GetSection(const std::string& name)
{
    std::shared_ptr<ConfigSectionImpl> impl = ConfigManager::GetInstance()->Find(name);
    if (!impl) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "GetSection", "Section not found");
        report.Detail("  sectionName: %s", name);
        throw Nodrik::Exception(__LINE__, kSourceFile, "GetSection", "Invalid operation");
    }
    // Wraps the found section without registering again, so a value set through this handle is
    // seen by every handle on the same section.
    return ConfigSection(impl);
}

void Configuration::LoadFromFile(const std::string&)
{
    throw Nodrik::Exception(__LINE__, kSourceFile, "LoadFromFile",
                            "Not implemented: Nodrik::IniFileView uses boost::regex and doesn't support GCC");
}

} // namespace Qv2
