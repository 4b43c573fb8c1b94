#pragma once

#include "Nodrik/Unicode.h"

#include <boost/format.hpp>

#include <stdexcept>
#include <string>

namespace Nodrik {

namespace Detail {

// Arguments are fed to the formatter by their own type; only these need a
// different form first.
template <class T>
inline const T& SprintfArgument(const T& value)
{
    return value;
}
// A byte-sized integer prints its number, not a character ("%02X" of 0x0A is "0A").
inline int SprintfArgument(const signed char& value)
{
    return value;
}
inline unsigned int SprintfArgument(const unsigned char& value)
{
    return value;
}
inline std::string SprintfArgument(const std::wstring& value)
{
    return NarrowString(value);
}
inline std::string SprintfArgument(const wchar_t* const& value)
{
    return NarrowString(value ? value : L"");
}
inline std::string SprintfArgument(wchar_t* const& value)
{
    return NarrowString(value ? value : L"");
}

[[noreturn]] void ThrowSprintfError(const std::exception& error, const std::string& format);

} // namespace Detail

// Formats in the Boost.Format syntax (printf-style directives, each taking
// the next argument formatted by its own type):
//
//   Sprintf("%s:%u", host, port);
//   Sprintf("%02X", byteValue);
//
// The format may come from outside (downloaded templates): it is only ever
// interpreted by the formatter, never by the printf family. A malformed
// directive or a wrong argument count throws std::runtime_error with the
// formatter's message, " format=", the format and a line break.
template <class... Args>
std::string Sprintf(const std::string& format, const Args&... args)
{
    try {
        boost::format formatter(format);
        ((formatter % Detail::SprintfArgument(args)), ...);
        return formatter.str();
    } catch (const boost::io::format_error& error) {
        Detail::ThrowSprintfError(error, format);
    }
}

} // namespace Nodrik
