#include "Wistmoor/PlatformCompFactory.h"

#include "AI/RobotAI.h"
#include "Tovera/core/CompIds.h"

#include <memory>

namespace Wistmoor {

Tovera::CompCreateInfo PlatformCompFactory::CreateCompById(int id)
{
    Tovera::CompCreateInfo info;
    info.category = Tovera::COMP_CATEGORY_SCENE;
    switch (id) {
    // The game's components, one case per id, for example:
    //   case Tovera::COMP_ID_ROBOT_AI: info.comp = std::make_shared<Pelanbo::RobotAI>(); break;
    case Tovera::COMP_ID_ROBOT_AI:
        info.comp = std::make_shared<Pelanbo::RobotAI>();
        break;
    default:
        break;
    }
    return info;
}

} // namespace Wistmoor
