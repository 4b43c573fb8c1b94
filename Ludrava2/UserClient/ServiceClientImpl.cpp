/*
 * Links one service of a session to the code that uses it. Outgoing commands pass to the session
 * only while the state is kAvailable; incoming ones fan out from OnCommand to the handlers
 * registered by key. The handler map, its snapshot and the change-state handler share m_mutex,
 * while the state is atomic and read without it. Callbacks run on copies taken under the lock.
 */
#include "UserClient/ServiceClientImpl.h"

#include <vector>

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/ServiceClientImpl";
constexpr ServiceUserState kIgnoredState = 2;

} // namespace

ServiceClient::ServiceClient(const std::shared_ptr<UserClient>& session, ServiceType type)
    : m_session(session), m_type(type)
{
}

std::shared_ptr<IUserClient> ServiceClient::GetUserClient() const
{
    return m_session;
}

void ServiceClient::SendCommand(const Command& command)
{
    if (!m_session) return;
    if (m_state != kAvailable) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "SendCommand", "Service is not available!!!");
        report.Detail("service type : %d", static_cast<int>(m_type));
        return;
    }
    m_session->SendCommandToService(m_type, command);
}

void ServiceClient::AddCommandHandler(const std::string& keyName, Handler handler)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    // A taken key throws and leaves the first handler in place; to replace one, remove it first.
    if (m_handlers.count(keyName) != 0) {
        {
            Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "AddCommandHandler", "Duplicate keyName");
        }
        NODRIK_THROW(__LINE__, kSourceFile, "AddCommandHandler", "Duplicate keyName");
    }
    m_handlers.emplace(keyName, std::move(handler));
    // The snapshot is built from the map, so each change to the map has to clear it, or OnCommand
    // would go on using the old list.
    m_snapshot.Clear();
}

void ServiceClient::RemoveCommandHandler(const std::string& keyName)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_handlers.erase(keyName);
    m_snapshot.Clear();
}

void ServiceClient::SetChangeStateHandler(std::function<void(ServiceUserState)> handler)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_changeStateHandler = std::move(handler);
}

void ServiceClient::SetState(ServiceUserState state)
{
    if (state == kIgnoredState) return;
    // Stored before the callback, so a handler that calls GetState finds the new value. The
    // handler runs even when the state equals the previous one.
    m_state = state;
    std::function<void(ServiceUserState)> handler;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        handler = m_changeStateHandler;
    }
    if (handler) handler(state);
}

void ServiceClient::OnCommand(const Command& command)
{
    Nodrik::ConstSharedArray<Handler> handlers;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        handlers = m_snapshot.Get([&](std::vector<Handler>& out) {
            for (const auto& entry : m_handlers) out.push_back(entry.second);
        });
    }
    // A handler removed during this loop can still be called once more, because the loop walks the
    // list taken earlier.
    for (const Handler& handler : handlers) handler(command);
}

} // namespace Qv2
