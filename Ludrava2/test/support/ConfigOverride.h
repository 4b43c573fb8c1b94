#pragma once
// Sets configuration values for one test and puts the previous ones back afterwards.
//
//   ConfigOverride config;
//   config.SetUint("Transmitter", "LoginTimeout", 300);

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ConfigOverride {
public:
    ConfigOverride() = default;
    ~ConfigOverride();
    ConfigOverride(const ConfigOverride&) = delete;
    ConfigOverride& operator=(const ConfigOverride&) = delete;

    void SetUint(const std::string& section, const std::string& name, uint32_t value);
    void SetBool(const std::string& section, const std::string& name, bool value);

private:
    std::vector<std::function<void()>> m_restore;
};
