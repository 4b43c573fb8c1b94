#pragma once
// The service client behind IServiceClientForUser. It holds its session, and the session
// holds it, until the session's ReleaseAllServiceClients.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Nodrik/Concurrent/SnapshotBuilder.h"
#include "Nodrik/Mutex.h"
#include "Qv2/ServiceClient.h"

namespace Qv2 {

class UserClient;

class ServiceClient : public IServiceClientForUser, public std::enable_shared_from_this<ServiceClient> {
public:
    using Handler = std::function<void(const Command&)>;

    ServiceClient(const std::shared_ptr<UserClient>& session, ServiceType type);

    ServiceType GetType() const override { return m_type; }
    std::shared_ptr<IUserClient> GetUserClient() const override;
    ServiceUserState GetState() const override { return m_state.load(); }
    void SendCommand(const Command& command) override;
    void AddCommandHandler(const std::string& keyName, Handler handler) override;
    void RemoveCommandHandler(const std::string& keyName) override;
    void SetChangeStateHandler(std::function<void(ServiceUserState)> handler) override;

    // From the session: 2 is ignored; the change-state handler runs on the caller's thread.
    void SetState(ServiceUserState state);
    // Every handler in key order, without the lock; a throwing handler ends the fan-out.
    void OnCommand(const Command& command);

private:
    std::shared_ptr<UserClient> m_session;
    const ServiceType m_type;
    mutable Nodrik::Mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    Nodrik::SnapshotBuilder<Handler> m_snapshot;
    std::function<void(ServiceUserState)> m_changeStateHandler; // under m_mutex
    std::atomic<ServiceUserState> m_state{0};
};

} // namespace Qv2
