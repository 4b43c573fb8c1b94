#include "Tovera/components/ServiceComp.h"

#include <vector>

#include "LuaBind/LuaBind.h"
#include "Tovera/components/OnlineSession.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

ServiceComp::~ServiceComp()
{
    RemoveAll();
}

bool ServiceComp::IsReadyToStart()
{
    return IsSessionCompStarted();
}

void ServiceComp::OnStart()
{
    RemoveAll();
}

bool ServiceComp::IsReadyToStop()
{
    RemoveAll();
    return true;
}

void ServiceComp::OnStop()
{
    RemoveAll();
}

void ServiceComp::RemoveAll()
{
    std::map<int, std::shared_ptr<ServiceClientHandler>> channels;
    channels.swap(m_channels);
    for (auto& entry : channels) {
        entry.second->OnRemoved();
    }
}

void ServiceComp::Process(float dt)
{
    // By id, each looked up afresh: a callback may remove or add channels.
    std::vector<int> ids;
    for (const auto& entry : m_channels) {
        ids.push_back(entry.first);
    }
    for (int id : ids) {
        auto found = m_channels.find(id);
        if (found != m_channels.end()) {
            std::shared_ptr<ServiceClientHandler> channel = found->second;
            channel->Process(dt);
        }
    }
}

std::weak_ptr<ServiceClientHandler> ServiceComp::CreateServiceClient(int id, const std::string& name,
                                                                     const LuaBind::LuaRef& table)
{
    std::shared_ptr<Qv2::IUserClient> session = OnlineSession();
    if (!session) {
        return {};
    }
    std::shared_ptr<Qv2::IServiceClientForUser> client =
        session->CreateServiceClient(static_cast<Qv2::ServiceType>(id));
    std::shared_ptr<ServiceClientHandler> channel = ServiceClientHandler::Create(name, id, client, table);
    if (!m_channels.emplace(id, channel).second) {
        channel->OnRemoved(); // the id's channel stays; this one goes unregistered
        return {};
    }
    return channel;
}

void ServiceComp::RemoveServiceClient(int id)
{
    auto found = m_channels.find(id);
    if (found == m_channels.end()) {
        return;
    }
    std::shared_ptr<ServiceClientHandler> channel = found->second;
    channel->OnRemoved();
    m_channels.erase(found);
}

std::weak_ptr<ServiceClientHandler> ServiceComp::GetServiceClient(int id) const
{
    auto found = m_channels.find(id);
    return found == m_channels.end() ? std::weak_ptr<ServiceClientHandler>() : found->second;
}

std::shared_ptr<ServiceComp> ServiceComp::GetServiceComp()
{
    return FindComp<ServiceComp>(COMP_ID_SERVICE);
}

void ServiceComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetServiceComp", &ServiceComp::GetServiceComp)
        .BeginClass<ServiceComp>("ServiceComp")
        .AddSharedConstructor<>()
        .AddFunction("CreateServiceClient", &ServiceComp::CreateServiceClient)
        .AddFunction("RemoveServiceClient", &ServiceComp::RemoveServiceClient)
        .AddFunction("GetServiceClient", &ServiceComp::GetServiceClient)
        .EndClass()
        .BeginClass<ServiceClientHandler>("ServiceClientHandler")
        .AddFunction("GetState", &ServiceClientHandler::GetState)
        .AddFunction("SendCommand", &ServiceClientHandler::SendCommandForLua)
        .AddFunction("AddCallbackForLuaObserver", &ServiceClientHandler::AddCallbackForLuaObserver)
        .AddFunction("RemoveCallbackForLuaObserver", &ServiceClientHandler::RemoveCallbackForLuaObserver)
        .AddFunction("AddCallbackForLuaSequenceJsonCommand",
                     &ServiceClientHandler::AddCallbackForLuaSequenceJsonCommand)
        .AddFunction("RemoveCallbackForLuaSequenceJsonCommand",
                     &ServiceClientHandler::RemoveCallbackForLuaSequenceJsonCommand)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
