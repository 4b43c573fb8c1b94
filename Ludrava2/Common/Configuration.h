#pragma once
// The platform library's process-wide registry of tunable values.
//
//   static const Qv2::ConfigTuple kTuples[] = {{Qv2::CONFIG_TUPLE_UINT, "ConnectTimeout", 10000}};
//   static const Qv2::ConfigSection s_section("BaseTransceiver", kTuples, 1);
//   uint32_t ms = s_section.GetUintValue("connecttimeout");   // names ignore case
//
// Each source file registers its section during static construction (before threads
// exist); any thread may read and write values afterwards. There is no configuration
// file on this platform: the registered defaults hold unless code sets others.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/variant.hpp>

#include "Nodrik/CainString.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Singleton.h"

namespace Qv2 {

// Kind of a value, in registration order of the variant below.
enum ConfigValueKind : uint32_t {
    CONFIG_KIND_BOOL = 1,
    CONFIG_KIND_UINT = 2,
    CONFIG_KIND_SINT = 3,
    CONFIG_KIND_FLOAT = 4,
    CONFIG_KIND_STRING = 5,
    CONFIG_KIND_WSTRING = 6,
};

// Registration record. Types 0-5 declare a value without a value, 6-11 a defined one;
// the kind is (type mod 6) + 1.
struct ConfigTuple {
    uint32_t type;
    const char* name;
    uint64_t defaultValue;
};

enum ConfigTupleType : uint32_t {
    CONFIG_TUPLE_BOOL = 6,
    CONFIG_TUPLE_UINT = 7,
};

struct ConfigValue {
    using Variant = boost::variant<bool, uint32_t, int32_t, float, std::string, std::wstring>;

    uint32_t kind = CONFIG_KIND_BOOL;
    std::string name;
    bool defined = false;
    Variant value;
};

class ConfigValueCollection {
public:
    // Throws "Invalid operation" for an unknown value or one declared without a value.
    ConfigValue GetValue(const std::string& name) const;
    void InsertOrReplace(const ConfigValue& value);

private:
    mutable Nodrik::Mutex m_mutex;
    std::map<Nodrik::CainString, ConfigValue> m_values;
};

class ConfigSectionImpl {
public:
    ConfigSectionImpl(const std::string& name, const ConfigTuple* tuples, uint32_t count, bool undetermined);

    ConfigValueCollection& Values() { return m_values; }
    const ConfigValueCollection& Values() const { return m_values; }
    const std::string& GetName() const { return m_name; }
    bool IsUndetermined() const { return m_undetermined; }

private:
    ConfigValueCollection m_values;
    std::string m_name;
    bool m_undetermined;
};

// A handle on one section; copies share it.
class ConfigSection {
public:
    struct Undetermined {};

    ConfigSection() = default;
    // Registers the tuples as the section of that name (first registration of a name wins).
    ConfigSection(const std::string& name, const ConfigTuple* tuples, uint32_t count);
    ConfigSection(const std::string& name, Undetermined);
    explicit ConfigSection(const std::shared_ptr<ConfigSectionImpl>& impl);

    void Init(const std::string& name, const ConfigTuple* tuples, uint32_t count, bool flag);

    const std::string& GetName() const;

    bool GetBoolValue(const std::string& name) const;
    uint32_t GetUintValue(const std::string& name) const;
    int32_t GetSintValue(const std::string& name) const;
    float GetFloatValue(const std::string& name) const;
    std::string GetStringValue(const std::string& name) const;
    std::wstring GetWstringValue(const std::string& name) const;

    // The value must exist and be defined; a setter may change the value's kind.
    void SetBoolValue(const std::string& name, bool value) const;
    void SetUintValue(const std::string& name, uint32_t value) const;
    void SetSintValue(const std::string& name, int32_t value) const;
    void SetFloatValue(const std::string& name, float value) const;
    void SetStringValue(const std::string& name, const std::string& value) const;
    void SetWstringValue(const std::string& name, const std::wstring& value) const;

private:
    template <typename T>
    T GetValueAs(const char* getter, const std::string& name) const;
    template <typename T>
    void SetValueAs(const char* setter, uint32_t kind, const std::string& name, const T& value) const;

    std::shared_ptr<ConfigSectionImpl> m_impl;
};

class ConfigManager : public Nodrik::Singleton<ConfigManager, 100> {
public:
    // Registers impl unless a section of that name (in any letter case) exists; answers
    // the section that is registered under the name afterwards.
    std::shared_ptr<ConfigSectionImpl> Register(const std::shared_ptr<ConfigSectionImpl>& impl);
    std::shared_ptr<ConfigSectionImpl> Find(const std::string& name) const;

private:
    mutable Nodrik::Mutex m_mutex;
    std::map<Nodrik::CainString, std::shared_ptr<ConfigSectionImpl>> m_sections;
};

class Configuration {
public:
    static ConfigSection GetSection(const std::string& name);
    static void LoadFromFile(const std::string& path);
};

} // namespace Qv2
