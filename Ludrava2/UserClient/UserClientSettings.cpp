// Configuration defaults of the user session and its manager.

#include "Common/Configuration.h"

namespace Qv2 {

namespace {

const ConfigTuple kUserClientTuples[] = {
    {CONFIG_TUPLE_UINT, "SocketPollingInterval", 20},  // socket thread period, ms
    {CONFIG_TUPLE_BOOL, "DisableKeepAlive", 0},
    {CONFIG_TUPLE_BOOL, "QuietDisconnectTrace", 0},
};

const ConfigTuple kUserClientManagerTuples[] = {
    {CONFIG_TUPLE_BOOL, "EnableGameClientCmdFileLog", 0},
};

const ConfigSection s_userClientSection("UserClient", kUserClientTuples, 3);
const ConfigSection s_userClientManagerSection("UserClientManager", kUserClientManagerTuples, 1);

}  // namespace

}  // namespace Qv2
