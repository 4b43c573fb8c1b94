#pragma once

#include "Tovera/core/CompFactory.h"

namespace Wistmoor {

// The game's component factory: the game's own component ids on top of the
// framework's built-in table.
//
//   root->Initailize(std::make_shared<PlatformCompFactory>());
//
// A game id goes into CreateCompById's table; any id it does not know falls
// through to Tovera::CompFactory's built-in components.
class PlatformCompFactory : public Tovera::CompFactory {
public:
    Tovera::CompCreateInfo CreateCompById(int id) override;
};

} // namespace Wistmoor
