#pragma once

#include "Tovera/core/IComp.h"

#include <memory>

namespace Tovera {

// Kinds of component as the manager treats them.
enum CompCategory {
    COMP_CATEGORY_SYSTEM = 1, // never stopped by CompMgr::RemoveComp
    COMP_CATEGORY_NORMAL = 2,
    COMP_CATEGORY_SCENE = 3, // handled like 2
};

// A factory's answer: the new component (empty for an id it does not know)
// and its category.
struct CompCreateInfo {
    std::shared_ptr<IComp> comp;
    int category = COMP_CATEGORY_SCENE;
};

} // namespace Tovera
