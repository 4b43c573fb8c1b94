#include "Nodrik/IpAddress.h"

#include "Nodrik/Asio.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/thread/lock_guard.hpp>

#include <cerrno>
#include <vector>

namespace Nodrik {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

typedef boost::lock_guard<Mutex> RecursiveLock;

std::string DottedText(Uint32 value)
{
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
           std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

[[noreturn]] void FailFromString(const char* text, const std::string& input)
{
    {
        TraceReport report(TraceReport::FAIL, "FromString", text);
        report.Detail("  inputString: %s", input);
    }
    throw Exception(__LINE__, kSourceFile, "FromString", "Invalid argument");
}

} // namespace

IpAddress::IpAddress() : m_text("0.0.0.0"), m_value(0) {}

IpAddress::IpAddress(Uint32 value)
{
    InitFromUint32(value);
}

IpAddress::IpAddress(const std::string& text) : m_value(0)
{
    InitFromString(text);
}

IpAddress::IpAddress(const char* text) : m_value(0)
{
    InitFromString(text ? text : "");
}

// These belong with the shared network service: it is brought up before the
// first well-known address is handed out.
IpAddress IpAddress::Any()
{
    Asio::IoServiceManager::GetInstance();
    return IpAddress(std::string("0.0.0.0"));
}

IpAddress IpAddress::Loopback()
{
    Asio::IoServiceManager::GetInstance();
    return IpAddress(std::string("127.0.0.1"));
}

bool IpAddress::Split(const std::string& text, Uint8 parts[4])
{
    const std::string trimmed = boost::algorithm::trim_copy(text);
    std::vector<std::string> pieces;
    boost::split(pieces, trimmed, boost::is_any_of("."), boost::token_compress_on);
    std::vector<std::string> numbers;
    for (const std::string& piece : pieces) {
        if (!piece.empty()) {
            numbers.push_back(piece);
        }
    }
    if (numbers.size() != 4) {
        return false;
    }
    Uint8 parsed[4];
    for (std::size_t i = 0; i < 4; ++i) {
        unsigned long long number = 0;
        if (!Lexical::ParseBoundedUint(numbers[i], 255, number)) {
            return false;
        }
        parsed[i] = static_cast<Uint8>(number);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        parts[i] = parsed[i];
    }
    return true;
}

bool IpAddress::TryParse(const std::string& text)
{
    Uint8 parts[4];
    if (!Split(text, parts)) {
        return false;
    }
    InitFromUint32((static_cast<Uint32>(parts[0]) << 24) | (static_cast<Uint32>(parts[1]) << 16) |
                   (static_cast<Uint32>(parts[2]) << 8) | static_cast<Uint32>(parts[3]));
    return true;
}

void IpAddress::InitFromString(const std::string& text)
{
    if (boost::algorithm::iequals(text, "any")) {
        *this = Any();
        return;
    }
    if (boost::algorithm::iequals(text, "localhost")) {
        *this = Loopback();
        return;
    }
    if (TryParse(text)) {
        return;
    }
    {
        TraceReport report(TraceReport::FAIL, "InitFromString", "Not a valid IP address");
        report.Detail("  address: %s", text);
    }
    throw Exception(__LINE__, kSourceFile, "InitFromString", "Invalid operation");
}

void IpAddress::InitFromUint32(Uint32 value)
{
    m_value = value;
    m_text = DottedText(value);
}

std::string IpEndpoint::ToString() const
{
    return m_address.ToString() + ":" + std::to_string(m_port);
}

IpEndpoint IpEndpoint::FromString(const std::string& text)
{
    const std::string::size_type colon = text.rfind(':');
    if (colon == std::string::npos) {
        FailFromString("Port not found", text);
    }
    IpAddress address;
    if (!address.TryParse(text.substr(0, colon))) {
        FailFromString("Invalid IP address", text);
    }
    const std::string portText = text.substr(colon + 1);
    unsigned long long port = 0;
    errno = 0;
    if (!Lexical::StringToIntegerConverter(10).Apply(port, portText)) {
        FailFromString("Invalid Port", text);
    }
    // Checked in 64 bits so that 4294967376 is refused, not wrapped to 80.
    if (errno == ERANGE || port > 65535) {
        FailFromString("Port number is too large", text);
    }
    return IpEndpoint(address, static_cast<Uint16>(port));
}

bool IpEndpoint::TryParse(const std::string&, Uint16)
{
    throw Exception(__LINE__, kSourceFile, "TryParse", "Not implemented");
}

} // namespace Nodrik
