#pragma once

#include <deque>
#include <string>

namespace Nodrik {
namespace Lexical {

// The pieces of a text between any of the separator characters, in order,
// empty pieces dropped:
//
//   StringList list("x,,y;z", ",;");   // "x", "y", "z"
class StringList : public std::deque<std::string> {
public:
    StringList() = default;
    StringList(const std::string& text, const std::string& separators);
};

} // namespace Lexical
} // namespace Nodrik
