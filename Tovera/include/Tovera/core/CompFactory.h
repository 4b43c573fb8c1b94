#pragma once

#include "Tovera/core/CompCreateInfo.h"

namespace Tovera {

// Creates components by id. GetCompById asks the game's CreateCompById
// first (so a game may add ids or replace built-in ones), then the built-in
// table in CompFactory.cpp:
//
//   class GameFactory : public CompFactory {
//       CompCreateInfo CreateCompById(int id) override;   // the game's ids
//   };
//   CompCreateInfo info = factory->GetCompById(COMP_ID_FILE_MANAGER);  // category 1
//
// An id nobody knows gives an empty component with category 3, which the
// manager ignores.
class CompFactory {
public:
    CompFactory() = default;
    virtual ~CompFactory() = default;

    CompFactory(const CompFactory&) = delete;
    CompFactory& operator=(const CompFactory&) = delete;

    virtual CompCreateInfo CreateCompById(int id);

    CompCreateInfo GetCompById(int id);

    // The built-in table alone (without the game's hook).
    static CompCreateInfo CreateBuiltInComp(int id);
};

} // namespace Tovera
