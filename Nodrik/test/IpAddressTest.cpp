#include "Nodrik/IpAddress.h"
#include "Nodrik/Asio.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Sprintf.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nodrik::IpAddress;
using Nodrik::IpEndpoint;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(IpAddressTest, ParsesDottedQuads)
{
    const struct {
        const char* text;
        const char* canonical;
        Nodrik::Uint32 value;
    } cases[] = {
        {"10.0.0.1", "10.0.0.1", 0x0A000001u},       {"  10.0.0.1 \t", "10.0.0.1", 0x0A000001u},
        {"255.255.255.255", "255.255.255.255", ~0u}, {"010.1..2.3", "10.1.2.3", 0x0A010203u},
        {"LocalHost", "127.0.0.1", 0x7F000001u},     {"ANY", "0.0.0.0", 0u},
        {"+1. 2.3.4", "1.2.3.4", 0x01020304u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const IpAddress address(c.text);
        EXPECT_EQ(c.canonical, address.ToString());
        EXPECT_EQ(c.value, address.ToUint32());
    }
}

TEST(IpAddressTest, RefusesWhatIsNotAnAddressAndKeepsTheOldValue)
{
    // Numbers past 255 are refused, also those that would wrap around 32 bits.
    const std::vector<std::string> texts = {"10.0.0",   "10.0.0.256",       "10.0.0.1.5", "a.b.c.d",    "",
                                            "-1.0.0.1", "4294967297.0.0.1", "10.0.0.1x",  "example.com"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        IpAddress address(0x01020304u);
        EXPECT_FALSE(address.TryParse(text));
        EXPECT_EQ("1.2.3.4", address.ToString());
        Nodrik::Uint8 parts[4] = {9, 9, 9, 9};
        EXPECT_FALSE(IpAddress::Split(text, parts));
    }
}

TEST(IpAddressTest, BadTextReportsAndThrowsInvalidOperation)
{
    TraceCapture capture;
    try {
        IpAddress address("host.example");
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("InitFromString", e.GetFunction());
        EXPECT_EQ("Invalid operation", e.GetText());
    }
    EXPECT_EQ(
        (std::vector<Message>{{3, "FAIL: InitFromString - Not a valid IP address"}, {2, "  address: host.example"}}),
        capture.Messages());
}

TEST(IpAddressTest, WellKnownAddressesAndPrinting)
{
    EXPECT_EQ("0.0.0.0", IpAddress::Any().ToString());
    EXPECT_EQ("127.0.0.1", IpAddress::Loopback().ToString());
    // The well-known addresses bring up the shared network service.
    EXPECT_NE(nullptr, Nodrik::Asio::IoServiceManager::GetExistingInstance());
    EXPECT_EQ("0.0.0.0", IpAddress().ToString());
    EXPECT_EQ("192.168.1.20", IpAddress(0xC0A80114u).ToString());
    EXPECT_EQ("at 10.0.0.1", Nodrik::Sprintf("at %s", IpAddress("10.0.0.1")));
}

TEST(IpEndpointTest, RoundTripsItsText)
{
    const IpEndpoint endpoint = IpEndpoint::FromString("10.0.0.1:80");
    EXPECT_EQ(0x0A000001u, endpoint.GetAddress().ToUint32());
    EXPECT_EQ(80, endpoint.GetPort());
    EXPECT_EQ("10.0.0.1:80", endpoint.ToString());
    EXPECT_EQ(65535, IpEndpoint::FromString("1.2.3.4:65535").GetPort());
    EXPECT_EQ("127.0.0.1:8080", IpEndpoint(IpAddress::Loopback(), 8080).ToString());
}

TEST(IpEndpointTest, BadTextReportsAndThrowsInvalidArgument)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"10.0.0.1", "Port not found"},
        {"localhost:80", "Invalid IP address"},
        {"10.0.0:80", "Invalid IP address"},
        {"10.0.0.1:http", "Invalid Port"},
        {"10.0.0.1:", "Invalid Port"},
        {"10.0.0.1:70000", "Port number is too large"},
        {"10.0.0.1:4294967376", "Port number is too large"}, // would wrap to 80 in 32 bits
        {"10.0.0.1:99999999999999999999999", "Port number is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TraceCapture capture;
        try {
            IpEndpoint::FromString(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("FromString", e.GetFunction());
            EXPECT_EQ("Invalid argument", e.GetText());
        }
        EXPECT_EQ((std::vector<Message>{{3, std::string("FAIL: FromString - ") + c.reason},
                                        {2, std::string("  inputString: ") + c.text}}),
                  capture.Messages());
    }
}

TEST(IpEndpointTest, TryParseIsNotOffered)
{
    IpEndpoint endpoint;
    try {
        endpoint.TryParse("10.0.0.1:80", 80);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("TryParse", e.GetFunction());
        EXPECT_EQ("Not implemented", e.GetText());
    }
}

} // namespace
