#pragma once

#include "Nodrik/Types.h"

#include <ostream>
#include <string>

namespace Nodrik {

// An IPv4 address as its dotted text and its 32-bit value (first number most
// significant):
//
//   IpAddress a("10.0.0.1");        // throws on text that is not an address
//   IpAddress b("localhost");       // 127.0.0.1; "any" is 0.0.0.0
//   a.ToUint32();                   // 0x0A000001
//
// Host names are not resolved here. Sprintf prints an address as its text.
class IpAddress {
public:
    IpAddress();
    explicit IpAddress(Uint32 value);
    IpAddress(const std::string& text);
    IpAddress(const char* text);

    static IpAddress Any();
    static IpAddress Loopback();

    // A dotted quad only; on failure the address is unchanged.
    bool TryParse(const std::string& text);
    // "any" and "localhost" (any case), else a dotted quad; throws otherwise.
    void InitFromString(const std::string& text);
    void InitFromUint32(Uint32 value);

    // Four whole base-10 numbers of at most 255 separated by ".", white space
    // around the text allowed.
    static bool Split(const std::string& text, Uint8 parts[4]);

    const std::string& ToString() const { return m_text; }
    Uint32 ToUint32() const { return m_value; }

    bool operator==(const IpAddress& other) const { return m_value == other.m_value; }
    bool operator!=(const IpAddress& other) const { return m_value != other.m_value; }
    bool operator<(const IpAddress& other) const { return m_value < other.m_value; }

private:
    std::string m_text;
    Uint32 m_value;
};

inline std::ostream& operator<<(std::ostream& out, const IpAddress& address)
{
    return out << address.ToString();
}

// An address and a port, printed "%s:%u".
class IpEndpoint {
public:
    IpEndpoint() : m_port(0) {}
    IpEndpoint(const IpAddress& address, Uint16 port) : m_address(address), m_port(port) {}

    const IpAddress& GetAddress() const { return m_address; }
    Uint16 GetPort() const { return m_port; }

    std::string ToString() const;

    // "a.b.c.d:port"; throws "Invalid argument" after a FAIL report.
    static IpEndpoint FromString(const std::string& text);
    // Not offered: throws "Not implemented".
    bool TryParse(const std::string& text, Uint16 defaultPort);

    bool operator==(const IpEndpoint& other) const { return m_address == other.m_address && m_port == other.m_port; }
    bool operator!=(const IpEndpoint& other) const { return !(*this == other); }

private:
    IpAddress m_address;
    Uint16 m_port;
};

inline std::ostream& operator<<(std::ostream& out, const IpEndpoint& endpoint)
{
    return out << endpoint.ToString();
}

} // namespace Nodrik
