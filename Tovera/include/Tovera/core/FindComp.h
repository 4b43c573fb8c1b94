#pragma once

#include "Tovera/core/Baal.h"
#include "Tovera/core/CompMgr.h"

#include <memory>

namespace Tovera {

// The running root's component with that id as T, held while the caller
// uses it; empty when the root is gone or has no manager, the component is
// missing or is no T. Safe from any thread, as the root's getters are.
//
//   if (auto files = FindComp<FileManager>(COMP_ID_FILE_MANAGER)) files->SaveGameData(key, value);
template <class T>
std::shared_ptr<T> FindComp(int id)
{
    Baal* root = Baal::GetInstance();
    std::shared_ptr<CompMgr> compMgr = root ? root->GetCompMgr() : nullptr;
    return compMgr ? std::dynamic_pointer_cast<T>(compMgr->GetComp(id)) : nullptr;
}

// Whether the running root's component with that id has started; false when
// the root is gone or has no manager.
inline bool IsCompStarted(int id)
{
    Baal* root = Baal::GetInstance();
    std::shared_ptr<CompMgr> compMgr = root ? root->GetCompMgr() : nullptr;
    return compMgr && compMgr->IsStartUp(id);
}

} // namespace Tovera
