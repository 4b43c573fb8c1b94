#include "support/ConfigOverride.h"

#include "Common/Configuration.h"

ConfigOverride::~ConfigOverride()
{
    for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it) {
        (*it)();
    }
}

void ConfigOverride::SetUint(const std::string& section, const std::string& name, uint32_t value)
{
    Qv2::ConfigSection s = Qv2::Configuration::GetSection(section);
    const uint32_t previous = s.GetUintValue(name);
    m_restore.push_back([s, name, previous] { s.SetUintValue(name, previous); });
    s.SetUintValue(name, value);
}

void ConfigOverride::SetBool(const std::string& section, const std::string& name, bool value)
{
    Qv2::ConfigSection s = Qv2::Configuration::GetSection(section);
    const bool previous = s.GetBoolValue(name);
    m_restore.push_back([s, name, previous] { s.SetBoolValue(name, previous); });
    s.SetBoolValue(name, value);
}
