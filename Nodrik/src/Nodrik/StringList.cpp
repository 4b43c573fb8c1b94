/*
 * Splits text at any of the separator characters and keeps the non-empty pieces in order.
 */
#include "Nodrik/StringList.h"

namespace Nodrik {
namespace Lexical {

StringList::StringList(const std::string& text, const std::string& separators)
{
    std::string::size_type begin = 0;
    while (begin <= text.size()) {
        std::string::size_type end = text.find_first_of(separators, begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        // For "a,,b" split at ",", the second round has begin == end == 2 and adds nothing.
        if (end > begin) {
            push_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
}

} // namespace Lexical
} // namespace Nodrik
