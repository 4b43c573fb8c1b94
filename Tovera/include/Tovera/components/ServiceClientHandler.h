#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LuaBind/LuaRef.h"
#include "Nodrik/Mutex.h"
#include "Qv2/ServiceClient.h"
#include "Tovera/components/CommandProcessor.h"
#include "Tovera/components/TaskQueue.h"

namespace Tovera {

// One channel to a platform service, made by ServiceComp:
//
//   local channel = Tovera.GetServiceComp():CreateServiceClient(5, "Store", callbacks)
//   channel:SendCommand({m_type = 12, m_content = "{}"})   -- waits until state 1
//
// The service client calls the channel's handler on the session's worker
// thread; the handler holds the channel weakly, so a removed channel is never
// reached. Received commands run on the main thread in Process, at most five
// per frame; pending sends go out after them once the service client's state
// is 1, and are refused beyond MAX_PENDING_SENDS.
class ServiceClientHandler : public std::enable_shared_from_this<ServiceClientHandler> {
public:
    static constexpr size_t MAX_TASKS_PER_FRAME = 5;
    static constexpr size_t MAX_PENDING_SENDS = 256;

    // Registers the channel with the service client; throws what the client
    // throws ("Duplicate keyName").
    static std::shared_ptr<ServiceClientHandler> Create(const std::string& name, int serviceId,
                                                        std::shared_ptr<Qv2::IServiceClientForUser> client,
                                                        const LuaBind::LuaRef& table);
    virtual ~ServiceClientHandler();
    ServiceClientHandler(const ServiceClientHandler&) = delete;
    ServiceClientHandler& operator=(const ServiceClientHandler&) = delete;

    void Process(float dt);
    // Unregisters from the service client and drops the queued commands.
    void OnRemoved();
    void OnCommand(const Qv2::Command& command);
    void OnCommandInUiThread(const Qv2::Command& command);
    void SendCommand(const Qv2::Command& command);

    // Lua interface.
    int GetState() const;
    void SendCommandForLua(const LuaBind::LuaRef& table);
    void AddCallbackForLuaObserver(int type, const LuaBind::LuaRef& table);
    void RemoveCallbackForLuaObserver(int type);
    void AddCallbackForLuaSequenceJsonCommand(int type, const LuaBind::LuaRef& table);
    void RemoveCallbackForLuaSequenceJsonCommand(int type);

    const std::string& GetName() const { return m_name; }
    int GetServiceId() const { return m_serviceId; }
    size_t GetPendingCount() const { return m_pending.size(); }

private:
    ServiceClientHandler(const std::string& name, int serviceId, std::shared_ptr<Qv2::IServiceClientForUser> client,
                         const LuaBind::LuaRef& table);

    std::string m_name;
    int m_serviceId;
    std::shared_ptr<Qv2::IServiceClientForUser> m_client;
    bool m_registered = false;
    LuaBind::LuaRef m_table;
    CommandProcessor<ServiceClientHandler> m_codec;
    std::vector<Qv2::Command> m_pending;
    TaskList m_tasks;
};

} // namespace Tovera
