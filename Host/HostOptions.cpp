/*
 * Turns the host's command line, resources folder and platform file into values that main can act
 * on. Nothing here prints or exits: each check hands back a message, and the caller picks the exit
 * status. The functions share no state, but main runs them in order, since the parsed options name
 * the folder and the file checked later.
 */
#include "HostOptions.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

bool ReadNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The whole text must be one number: "12x" stops at the x, an empty text leaves end at its
    // start, and -1 or a NaN fails the last test.
    return end && *end == '\0' && end != text && value >= 0;
}

} // namespace

const char* HostUsage()
{
    return "usage: orvantix-host --resources DIR [--writable DIR] [--trace LEVEL] "
           "[--frames N] [--seconds S] [--no-wait] [--java-class-path PATH [--java-natives LIBRARY]] "
           "[--platform FILE] [--help]";
}

// Options are written as they are read, so a repeated option keeps its last value and a failure
// leaves the earlier ones set.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--no-wait") {
            options.noWait = true;
            continue;
        }
        // Parsing goes on after this, so a bad option later in the line is still an error.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        // Every option from here on takes a value; one without must be handled above.
        if (i + 1 >= argc) {
            error = "missing value after " + name;
            return false;
        }
        const char* value = argv[++i];
        double number = 0;
        if (name == "--resources") {
            options.resources = value;
        } else if (name == "--writable") {
            options.writable = value;
        } else if (name == "--trace") {
            // The range is tested before the cut to int: 2.9 gives level 2, while 0.5 and 5.5 are
            // refused.
            if (!ReadNumber(value, number) || number < 1 || number > 5) {
                error = "--trace takes a level from 1 to 5";
                return false;
            }
            options.traceLevel = int(number);
        } else if (name == "--frames") {
            if (!ReadNumber(value, number)) {
                error = "--frames takes a count";
                return false;
            }
            options.frames = (unsigned long)number;
        } else if (name == "--seconds") {
            if (!ReadNumber(value, number)) {
                error = "--seconds takes a time";
                return false;
            }
            options.seconds = number;
        } else if (name == "--java-class-path") {
            options.javaClassPath = value;
        } else if (name == "--java-natives") {
            options.javaNatives = value;
        } else if (name == "--platform") {
            options.platform = value;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

std::string CheckResourcesFolder(const std::string& folder)
{
    // With an error code these calls don't throw; a path that can't be examined counts as missing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return "the resources folder " + folder + " does not exist";
    }
    for (const char* form : {"ToveraLua/main.lua", "ToveraLua/main.luac", "ToveraLua/main.dat"}) {
        if (std::filesystem::is_regular_file(std::filesystem::path(folder) / form, error)) {
            return std::string();
        }
    }
    return "the resources folder " + folder + " holds no ToveraLua/main.lua (nor main.luac or main.dat)";
}

bool ReadPlatformFile(const std::string& path, PlatformFile& out, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the platform file " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Only the first equals sign splits, so "backup=list?v=2" keeps "list?v=2". Nothing is
        // trimmed.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "cdn") out.cdnDomain = value;
        if (key == "backup") out.backupDomainFileUrl = value;
        if (key == "ca") out.caFile = value;
    }
    // The backup entry is optional; main keeps its existing address when this is empty.
    if (out.cdnDomain.empty() || out.caFile.empty()) {
        error = "the platform file " + path + " names no cdn or no ca";
        return false;
    }
    return true;
}
