#pragma once

#include <string>

namespace Tovera {

// How a reply's "Set-Cookie:" lines are found: the Facebook check finds
// them in any letter case, the token exchanges only in exactly that case.
enum class CookieMarkerCase { EXACT, ANY };

// The cookies of a login-code exchange's reply, in the form the
// registration sends back as its "Cookie:" header line:
//
//   CollectLoginCookies("Set-Cookie: a=1\nSet-Cookie: b=2\n", CookieMarkerCase::EXACT)   // " a=1; b=2;"
//   element.m_headers.push_back("Cookie:" + cookies);
//
// The header bytes come from the peer and go into a header of ours, so
// only each line's name=value pair is kept (attributes such as Path are
// dropped), and a cookie whose line holds a carriage return or any other
// byte a cookie may not carry is left out: nothing the peer sends can
// add a header line. A line's ending (LF or CR LF) is not part of it.
std::string CollectLoginCookies(const std::string& header, CookieMarkerCase markerCase);

} // namespace Tovera
