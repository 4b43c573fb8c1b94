/*
 * Starts named works on the manager's single thread group and, when the manager is destroyed,
 * shuts that group down with UserClient::kStopTimeoutMs, 10000 ms, as the limit, the constant the
 * sessions themselves declare for stopping.
 */
#include "UserClient/UserClientManager.h"

#include "Common/Configuration.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

const ConfigTuple kUserClientManagerTuples[] = {
    {CONFIG_TUPLE_BOOL, "EnableGameClientCmdFileLog", 0},
};
const ConfigSection s_settings("UserClientManager", kUserClientManagerTuples, 1);

} // namespace

UserClientManager::UserClientManager() : m_threads("UserClientManager") {}

UserClientManager::~UserClientManager()
{
    m_threads.Shutdown(UserClient::kStopTimeoutMs);
}

void UserClientManager::AddOnceThread(const std::string& name, std::function<void()> function)
{
    m_threads.AddOnceThread(name, std::move(function));
}

} // namespace Qv2
