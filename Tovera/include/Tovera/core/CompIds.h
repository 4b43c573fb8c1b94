#pragma once

namespace Tovera {

// Component ids; they are also the dispatcher keys of the components that
// implement IProcess, so they must stay below the managers' keys (100-102).
enum CompId {
    COMP_ID_TASK_QUEUE = 1,
    COMP_ID_DEVICE_UTILITY = 2,
    COMP_ID_RESOURCE_MANAGER = 3,
    COMP_ID_ENVIRONMENT = 4,
    COMP_ID_NET = 5,
    COMP_ID_FILE_MANAGER = 6,
    COMP_ID_LOCALE = 7,
    COMP_ID_SOUND = 8,
    COMP_ID_COUNTER = 9,
    COMP_ID_PATCH = 10,
    COMP_ID_AVATAR = 11,
    COMP_ID_GLOBAL_FUNC = 12,
    COMP_ID_GAME = 13,
    COMP_ID_DEPOSIT = 14,
    COMP_ID_FINANCE = 15,
    COMP_ID_SERVICE = 16,
    COMP_ID_SQLITE = 17,
    COMP_ID_WEB = 18,
    COMP_ID_ROBOT_AI = 200,
};

// Dispatcher keys of the three managers.
enum ManagerProcessKey {
    PROCESS_KEY_COMP_MGR = 100,
    PROCESS_KEY_MODULE_MGR = 101,
    PROCESS_KEY_CORE_STRATEGY = 102,
};

} // namespace Tovera
