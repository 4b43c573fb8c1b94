#include <gtest/gtest.h>

#include "Tovera/components/LoginCookies.h"

using Tovera::CollectLoginCookies;
using Tovera::CookieMarkerCase;

TEST(LoginCookies, KeepsEachLinesNameValuePairAndRefusesWhatCouldBreakTheHeader)
{
    struct Case {
        const char* name;
        std::string header;
        CookieMarkerCase markerCase;
        std::string cookies;
    };
    const Case cases[] = {
        {"two lines", "Set-Cookie: a=1\nSet-Cookie: b=2\n", CookieMarkerCase::EXACT, " a=1; b=2;"},
        {"none", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n", CookieMarkerCase::EXACT, ""},
        {"attributes and CR LF",
         "HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; Path=/; HttpOnly\r\nContent-Length: 1\r\n\r\n",
         CookieMarkerCase::EXACT, " sid=abc;"},
        {"last line without a line feed", "Set-Cookie: a=1\nSet-Cookie: z=9", CookieMarkerCase::EXACT, " a=1; z=9;"},
        {"any case finds capitals, keeps the value's case", "set-cookie: a=1\nSET-COOKIE: B=Two\n",
         CookieMarkerCase::ANY, " a=1; B=Two;"},
        {"exact case does not", "set-cookie: a=1\nSET-COOKIE: B=Two\n", CookieMarkerCase::EXACT, ""},
        {"a carriage return inside a line", "Set-Cookie: a=1\rInjected: x\nSet-Cookie: b=2\n", CookieMarkerCase::EXACT,
         " b=2;"},
        {"a value that would end the header", "Set-Cookie: a=1\r\r\nSet-Cookie: b=2\n", CookieMarkerCase::EXACT,
         " b=2;"},
        {"bad names and values", "Set-Cookie: bad name=1\nSet-Cookie: =1\nSet-Cookie: novalue\nSet-Cookie: c=1 2\n",
         CookieMarkerCase::EXACT, ""},
        {"quoted value", "Set-Cookie: q=\"v1\"\n", CookieMarkerCase::EXACT, " q=\"v1\";"},
        {"no space after the colon", "Set-Cookie:a=1\n", CookieMarkerCase::EXACT, " a=1;"},
        {"control bytes", std::string("Set-Cookie: a=\x01\nSet-Cookie: b=\x7f\n"), CookieMarkerCase::EXACT, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cookies, CollectLoginCookies(c.header, c.markerCase)) << c.name;
    }
}
