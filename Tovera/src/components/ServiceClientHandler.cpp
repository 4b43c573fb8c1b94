#include "Tovera/components/ServiceClientHandler.h"

#include <algorithm>
#include <utility>

#include "Nodrik/Exception.h"
#include "Nodrik/ExceptionCatcher.h"

namespace Tovera {

ServiceClientHandler::ServiceClientHandler(const std::string& name, int serviceId,
                                           std::shared_ptr<Qv2::IServiceClientForUser> client,
                                           const LuaBind::LuaRef& table)
    : m_name(name), m_serviceId(serviceId), m_client(std::move(client)), m_table(table), m_codec(name, this)
{
}

std::shared_ptr<ServiceClientHandler> ServiceClientHandler::Create(const std::string& name, int serviceId,
                                                                   std::shared_ptr<Qv2::IServiceClientForUser> client,
                                                                   const LuaBind::LuaRef& table)
{
    std::shared_ptr<ServiceClientHandler> channel(new ServiceClientHandler(name, serviceId, client, table));
    if (client) {
        std::weak_ptr<ServiceClientHandler> weak = channel;
        client->AddCommandHandler(name, [weak](const Qv2::Command& command) {
            if (std::shared_ptr<ServiceClientHandler> alive = weak.lock()) {
                alive->OnCommand(command);
            }
        });
        channel->m_registered = true;
    }
    channel->m_codec.RegisterCallback(table);
    return channel;
}

ServiceClientHandler::~ServiceClientHandler()
{
    OnRemoved();
}

void ServiceClientHandler::OnRemoved()
{
    if (m_registered && m_client) {
        m_registered = false;
        m_client->RemoveCommandHandler(m_name);
    }
    m_tasks.Clear();
}

void ServiceClientHandler::OnCommand(const Qv2::Command& command)
{
    Qv2::Command copy = Qv2::Command::FromBytes(command.GetType(), command.GetContent(), command.GetContentLength());
    std::weak_ptr<ServiceClientHandler> weak = weak_from_this();
    m_tasks.Push([weak, copy] {
        if (std::shared_ptr<ServiceClientHandler> alive = weak.lock()) {
            alive->OnCommandInUiThread(copy);
        }
    });
}

void ServiceClientHandler::OnCommandInUiThread(const Qv2::Command& command)
{
    m_codec.OnCommandInUiThread(command);
}

void ServiceClientHandler::Process(float)
{
    // Held across the pass: a script that removes this channel from a callback
    // must not destroy it under our feet.
    std::shared_ptr<ServiceClientHandler> self = shared_from_this();
    m_tasks.RunSome(MAX_TASKS_PER_FRAME);
    if (!m_registered || !m_client || m_client->GetState() != Qv2::IServiceClientForUser::kAvailable) {
        return;
    }
    std::vector<Qv2::Command> pending;
    pending.swap(m_pending);
    for (const Qv2::Command& command : pending) {
        m_client->SendCommand(command);
    }
}

void ServiceClientHandler::SendCommand(const Qv2::Command& command)
{
    if (m_pending.size() >= MAX_PENDING_SENDS) {
        NODRIK_THROW(__LINE__, "Tovera/src/components/ServiceClientHandler", "SendCommand",
                     "Too many commands wait for the service");
    }
    m_pending.push_back(command);
}

int ServiceClientHandler::GetState() const
{
    return m_client ? static_cast<int>(m_client->GetState()) : 0;
}

void ServiceClientHandler::SendCommandForLua(const LuaBind::LuaRef& table)
{
    SendCommand(m_codec.GetCommandFromLuaTable(table));
}

void ServiceClientHandler::AddCallbackForLuaObserver(int type, const LuaBind::LuaRef& table)
{
    m_codec.AddCallbackForLuaObserver(type, table);
}

void ServiceClientHandler::RemoveCallbackForLuaObserver(int type)
{
    m_codec.RemoveCallbackForLuaObserver(type);
}

void ServiceClientHandler::AddCallbackForLuaSequenceJsonCommand(int type, const LuaBind::LuaRef& table)
{
    m_codec.AddCallbackForLuaSequenceJsonCommand(type, table);
}

void ServiceClientHandler::RemoveCallbackForLuaSequenceJsonCommand(int type)
{
    m_codec.RemoveCallbackForLuaSequenceJsonCommand(type);
}

} // namespace Tovera
