#pragma once

#include <map>
#include <memory>
#include <string>

#include "LuaBind/LuaRef.h"
#include "Tovera/components/ServiceClientHandler.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IProcess.h"

namespace Tovera {

// Component 16: the scripts' channels to platform services, one per service id.
//
//   local channel = Tovera.GetServiceComp():CreateServiceClient(5, "Store", callbacks)
//   Tovera.GetServiceComp():RemoveServiceClient(5)
//
// Lua gets channels as weak references: a call on a removed channel raises a
// Lua error instead of reaching a destroyed object. Main thread.
class ServiceComp : public IComp, public IProcess, public ILuaBridge {
public:
    ServiceComp() = default;
    ~ServiceComp() override;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    bool IsReadyToStop() override;
    void OnStop() override;
    void Process(float dt) override;
    void RegisterLua() override;

    // Nil without a session, or when the id already has a channel (which stays).
    std::weak_ptr<ServiceClientHandler> CreateServiceClient(int id, const std::string& name,
                                                            const LuaBind::LuaRef& table);
    void RemoveServiceClient(int id);
    std::weak_ptr<ServiceClientHandler> GetServiceClient(int id) const;

    static std::shared_ptr<ServiceComp> GetServiceComp();

private:
    void RemoveAll();

    std::map<int, std::shared_ptr<ServiceClientHandler>> m_channels;
};

} // namespace Tovera
