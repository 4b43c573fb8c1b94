/*
 * Picks lines out of the shared call log by prefix, and builds components with the makers a test
 * registered, keeping the last object per id within the test's reach.
 */
#include "support/RecordingComp.h"

namespace TestSupport {

std::vector<std::string> CallLog::With(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

Tovera::CompCreateInfo RecordingFactory::CreateCompById(int id)
{
    Tovera::CompCreateInfo info;
    auto it = kinds.find(id);
    // An unlisted id leaves info as constructed and made unchanged.
    if (it != kinds.end()) {
        std::shared_ptr<RecordingComp> comp = it->second.make(id);
        made[id] = comp;
        info.comp = comp;
        info.category = it->second.category;
    }
    return info;
}

} // namespace TestSupport
