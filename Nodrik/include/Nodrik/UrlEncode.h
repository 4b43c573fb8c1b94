#pragma once

#include <string>

namespace Nodrik {

// One value made safe for a URL query or a form field:
//
//   std::string query = "q=" + UrlEncodeValue("a b&c");   // "q=a+b%26c"
//
// Letters, digits and "~_.-" stay, a space becomes "+", every other byte
// (each byte of a multi-byte character too) becomes "%" and two lower-case
// hexadecimal digits. So "&", "=" and "+" in a value can never start a new
// field or change its meaning.
std::string UrlEncodeValue(const std::string& value);

} // namespace Nodrik
