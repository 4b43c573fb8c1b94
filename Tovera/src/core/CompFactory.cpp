#include "Tovera/core/CompFactory.h"

#include "Tovera/components/AvatarLoader.h"
#include "Tovera/components/Counter.h"
#include "Tovera/components/DepositComp.h"
#include "Tovera/components/DeviceUtility.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/FinanceComp.h"
#include "Tovera/components/GameComp.h"
#include "Tovera/components/GlobalFuncComp.h"
#include "Tovera/components/LocaleMgr.h"
#include "Tovera/components/NetComp.h"
#include "Tovera/components/PatchMgr.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/components/ServiceComp.h"
#include "Tovera/components/SoundMgr.h"
#include "Tovera/components/SqliteComp.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/components/WebComp.h"
#include "Tovera/core/CompIds.h"

#include <iterator>

namespace Tovera {

namespace {

typedef std::shared_ptr<IComp> (*CompCreator)();

template <class T>
std::shared_ptr<IComp> Create()
{
    return std::make_shared<T>();
}

struct BuiltInComp {
    int id;
    int category;
    CompCreator create; // null: the component is not part of this build yet
};

// Every built-in id with its category. A component joins the build by
// putting its creator in its row.
const BuiltInComp kBuiltInComps[] = {
    {COMP_ID_TASK_QUEUE, COMP_CATEGORY_SYSTEM, &Create<TaskQueue>},
    {COMP_ID_DEVICE_UTILITY, COMP_CATEGORY_SYSTEM, &Create<DeviceUtility>},
    {COMP_ID_RESOURCE_MANAGER, COMP_CATEGORY_SYSTEM, &Create<ResourceManager>},
    {COMP_ID_ENVIRONMENT, COMP_CATEGORY_SYSTEM, &Create<Environment>},
    {COMP_ID_NET, COMP_CATEGORY_NORMAL, &Create<NetComp>},
    {COMP_ID_FILE_MANAGER, COMP_CATEGORY_SYSTEM, &Create<FileManager>},
    {COMP_ID_LOCALE, COMP_CATEGORY_SYSTEM, &Create<LocaleMgr>},
    {COMP_ID_SOUND, COMP_CATEGORY_SYSTEM, &Create<SoundMgr>},
    {COMP_ID_COUNTER, COMP_CATEGORY_NORMAL, &Create<Counter>},
    {COMP_ID_PATCH, COMP_CATEGORY_NORMAL, &Create<PatchMgr>},
    {COMP_ID_AVATAR, COMP_CATEGORY_NORMAL, &Create<AvatarLoader>},
    {COMP_ID_GLOBAL_FUNC, COMP_CATEGORY_NORMAL, &Create<GlobalFuncComp>},
    {COMP_ID_GAME, COMP_CATEGORY_SCENE, &Create<GameComp>},
    {COMP_ID_DEPOSIT, COMP_CATEGORY_NORMAL, &Create<DepositComp>},
    {COMP_ID_FINANCE, COMP_CATEGORY_NORMAL, &Create<FinanceComp>},
    {COMP_ID_SERVICE, COMP_CATEGORY_NORMAL, &Create<ServiceComp>},
    {COMP_ID_SQLITE, COMP_CATEGORY_SYSTEM, &Create<SqliteComp>},
    {COMP_ID_WEB, COMP_CATEGORY_SYSTEM, &Create<WebComp>},
};

} // namespace

CompCreateInfo CompFactory::CreateCompById(int id)
{
    (void)id;
    return CompCreateInfo();
}

CompCreateInfo CompFactory::GetCompById(int id)
{
    CompCreateInfo info = CreateCompById(id);
    if (info.comp) {
        return info;
    }
    return CreateBuiltInComp(id);
}

CompCreateInfo CompFactory::CreateBuiltInComp(int id)
{
    CompCreateInfo info;
    for (const BuiltInComp& entry : kBuiltInComps) {
        if (entry.id == id) {
            if (entry.create) {
                info.comp = entry.create();
                info.category = entry.category;
            }
            break;
        }
    }
    return info;
}

} // namespace Tovera
