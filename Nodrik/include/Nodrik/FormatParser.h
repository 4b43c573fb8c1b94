#pragma once

#include <functional>
#include <string>

namespace Nodrik {
namespace Lexical {

// Expands "%x" directives (a "%" and one letter) through a handler:
//
//   FormatParser parser([](char letter, bool& keep) { ... return text; });
//   parser.Apply("v%M.%m");
//
// The handler sets keep to leave the directive as it stands. A "%" that is not
// followed by a letter is copied; "%%" is not an escape.
class FormatParser {
public:
    typedef std::function<std::string(char letter, bool& keep)> Handler;

    explicit FormatParser(Handler handler) : m_handler(std::move(handler)) {}

    std::string Apply(const std::string& pattern) const;

private:
    Handler m_handler;
};

} // namespace Lexical
} // namespace Nodrik
