#pragma once

#include "Nodrik/CainString.h"
#include "Nodrik/Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nodrik {

class ConfigFileSectionImpl;
class ConfigFileImpl;

// Read access to one section of a ConfigFile. A handle, not an owner: it
// stays valid while its ConfigFile lives and is neither cleared nor loaded again.
class ConstConfigFileSection {
public:
    explicit ConstConfigFileSection(const ConfigFileSectionImpl* impl) : m_impl(impl) {}

    const std::string& GetName() const;
    bool ContainsValue(const std::string& name) const;
    // Value names in the order they were added.
    void GetAllValueNames(std::vector<std::string>& out) const;

    std::string GetStringValue(const std::string& name) const;
    std::wstring GetWstringValue(const std::string& name) const;
    Uint32 GetUintValue(const std::string& name) const;
    Sint32 GetSintValue(const std::string& name) const;
    float GetFloatValue(const std::string& name) const;
    bool GetBoolValue(const std::string& name) const;

protected:
    const ConfigFileSectionImpl* m_impl;
};

// Read and write access to one section.
class ConfigFileSection : public ConstConfigFileSection {
public:
    explicit ConfigFileSection(ConfigFileSectionImpl* impl) : ConstConfigFileSection(impl), m_mutableImpl(impl) {}

    void SetStringValue(const std::string& name, const std::string& value);
    void SetWstringValue(const std::string& name, const std::wstring& value);
    void SetUintValue(const std::string& name, Uint32 value);
    void SetSintValue(const std::string& name, Sint32 value);
    void SetFloatValue(const std::string& name, float value);
    void SetBoolValue(const std::string& name, bool value);

private:
    ConfigFileSectionImpl* m_mutableImpl;
};

// Settings in the INI style: sections of name = value pairs, names matched
// without regard to ASCII case, first-added order kept for saving:
//
//   ConfigFile config("settings");                 // reads settings.ini
//   Uint32 port = config.GetUintValue("server", "port");
//   config.SetStringValue("server", "host", "example.org");
//   config.SaveToFile("settings.ini");
//
// Copies share one content. No lock: one thread at a time. Every failure is
// traced and thrown as an Exception ("Invalid operation").
class ConfigFile {
public:
    ConfigFile();
    explicit ConfigFile(const std::string& fileName);

    // Appends ".ini" to a name without extension. On failure the content
    // held before the call stays as it was.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    const std::string& GetFileName() const;

    bool ContainsSection(const std::string& name) const;
    ConfigFileSection GetSection(const std::string& name);
    ConstConfigFileSection GetSection(const std::string& name) const;
    ConfigFileSection InsertSection(const std::string& name);
    // Every section's name (the unnamed one too) in case-blind name order.
    void GetAllSectionNames(std::vector<std::string>& out) const;

    std::string GetStringValue(const std::string& section, const std::string& name) const;
    std::wstring GetWstringValue(const std::string& section, const std::string& name) const;
    Uint32 GetUintValue(const std::string& section, const std::string& name) const;
    Sint32 GetSintValue(const std::string& section, const std::string& name) const;
    float GetFloatValue(const std::string& section, const std::string& name) const;
    bool GetBoolValue(const std::string& section, const std::string& name) const;

    void SetStringValue(const std::string& section, const std::string& name, const std::string& value);
    void SetWstringValue(const std::string& section, const std::string& name, const std::wstring& value);
    void SetUintValue(const std::string& section, const std::string& name, Uint32 value);
    void SetSintValue(const std::string& section, const std::string& name, Sint32 value);
    void SetFloatValue(const std::string& section, const std::string& name, float value);
    void SetBoolValue(const std::string& section, const std::string& name, bool value);

private:
    std::shared_ptr<ConfigFileImpl> m_impl;
};

} // namespace Nodrik
