#include "Tovera/components/GameComp.h"

#include <algorithm>
#include <utility>

#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"
#include "Tovera/components/OnlineSession.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

// Stands between one game client and the component: the client keeps a raw
// pointer to its callbacks, so the relay, not the component, is what it calls.
class GameComp::ClientRelay : public Qv2::IGameClientCallbacks {
public:
    explicit ClientRelay(std::weak_ptr<GameComp> owner) : m_owner(std::move(owner)) {}

    void Detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_owner.reset();
    }

    void OnJoined() override
    {
        Forward([](GameComp& c) { c.OnJoined(); });
    }
    void OnJoinFailed() override
    {
        Forward([](GameComp& c) { c.OnJoinFailed(); });
    }
    void OnLeft() override
    {
        Forward([](GameComp& c) { c.OnLeft(); });
    }
    void OnCurrencyExchanged(const Qv2::ExchangeReply& reply) override
    {
        Forward([&reply](GameComp& c) { c.OnCurrencyExchanged(reply); });
    }
    void OnCommand(const Qv2::Command& command) override
    {
        Forward([&command](GameComp& c) { c.OnCommand(command); });
    }

private:
    template <class Call>
    void Forward(Call call)
    {
        // Held while the call runs, so a detach waits for a call in progress.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::shared_ptr<GameComp> owner = m_owner.lock()) {
            call(*owner);
        }
    }

    std::mutex m_mutex;
    std::weak_ptr<GameComp> m_owner;
};

GameComp::GameComp() : m_codec("GameComp", this) {}

GameComp::~GameComp()
{
    if (m_relay) {
        m_relay->Detach();
    }
    for (const auto& relay : m_retiredRelays) {
        relay->Detach();
    }
}

bool GameComp::IsReadyToStart()
{
    return IsSessionCompStarted();
}

void GameComp::OnStart()
{
    m_state = STATE_STARTED;
}

bool GameComp::IsReadyToStop()
{
    if (m_state <= STATE_NEW) {
        return true;
    }
    std::shared_ptr<Qv2::IGameClient> client = GetGameClient();
    if (m_state == STATE_LEAVING) {
        return client && client->IsLeft() && !m_joined;
    }
    if (client && client->IsJoined()) {
        client->Leave();
        m_state = STATE_LEAVING;
        return false;
    }
    return true;
}

void GameComp::OnStop()
{
    m_state = STATE_STOPPED;
    m_tasks.Clear();
}

std::shared_ptr<Qv2::IGameClient> GameComp::GetGameClient() const
{
    Nodrik::Mutex::scoped_lock lock(m_clientMutex);
    return m_gameClient;
}

Qv2::UserJoinGameResult GameComp::ReadJoinResult() const
{
    std::shared_ptr<Qv2::IGameClient> client = GetGameClient();
    return client ? client->GetJoinResult() : Qv2::UserJoinGameResult();
}

Qv2::LeaveGameReason GameComp::ReadLeaveReason() const
{
    std::shared_ptr<Qv2::IGameClient> client = GetGameClient();
    return client ? client->GetLeaveReason() : Qv2::LeaveGameReason();
}

void GameComp::PushTask(std::function<void()> task)
{
    m_tasks.Push(std::move(task));
}

size_t GameComp::GetTaskCount()
{
    return m_tasks.Count();
}

void GameComp::OnJoined()
{
    const int result = static_cast<int>(ReadJoinResult());
    PushTask([this, result] {
        m_joined = true;
        CallLifecycle("OnJoined", result);
    });
}

void GameComp::OnJoinFailed()
{
    const int result = static_cast<int>(ReadJoinResult());
    PushTask([this, result] {
        m_joined = false;
        CallLifecycle("OnJoinFailed", result);
    });
}

void GameComp::OnLeft()
{
    const int reason = static_cast<int>(ReadLeaveReason());
    PushTask([this, reason] {
        m_joined = false;
        CallLifecycle("OnLeft", reason);
    });
}

void GameComp::OnCurrencyExchanged(const Qv2::ExchangeReply& reply)
{
    const Qv2::ExchangeReply copy = reply;
    PushTask([this, copy] { CallCurrencyExchange(copy); });
}

void GameComp::OnCommand(const Qv2::Command& command)
{
    Qv2::Command copy = Qv2::Command::FromBytes(command.GetType(), command.GetContent(), command.GetContentLength());
    PushTask([this, copy] { OnCommandInUiThread(copy); });
}

void GameComp::Process(float)
{
    // One failing script callback costs its own task only.
    m_tasks.RunSome(MAX_TASKS_PER_FRAME);
}

void GameComp::CallLifecycle(const char* method, int value)
{
    if (!m_callbacks.IsTable()) {
        return;
    }
    LuaBind::LuaRef function = m_callbacks.Get(method);
    if (!function.IsFunction()) {
        return;
    }
    function(m_callbacks, value);
}

void GameComp::CallCurrencyExchange(const Qv2::ExchangeReply& reply)
{
    if (!m_callbacks.IsTable()) {
        return;
    }
    LuaBind::LuaRef function = m_callbacks.Get("OnCurrencyExchange");
    if (!function.IsFunction()) {
        return;
    }
    LuaBind::LuaRef table = LuaBind::LuaRef::NewTable(m_callbacks.State());
    table.RawSet("result", static_cast<int32_t>(reply.result));
    table.RawSet("appDefinedReason", static_cast<int32_t>(reply.appDefinedReason));
    table.RawSet("source", static_cast<int32_t>(reply.source));
    table.RawSet("target", static_cast<int32_t>(reply.target));
    table.RawSet("sourceAmount", static_cast<int32_t>(reply.sourceAmount));
    table.RawSet("targetAmount", static_cast<int32_t>(reply.targetAmount));
    table.RawSet("themeId", static_cast<int32_t>(reply.themeId));
    function(m_callbacks, table);
}

void GameComp::RegisterCallback(const LuaBind::LuaRef& table)
{
    m_state = STATE_REGISTERED;
    m_callbacks = table;
    m_codec.RegisterCallback(table);
}

void GameComp::ClearCallback()
{
    m_state = STATE_STARTED;
    m_callbacks = LuaBind::LuaRef();
    m_codec.ClearCallback();
}

void GameComp::Join(const std::string& themeName, const LuaBind::LuaRef& version)
{
    std::shared_ptr<Qv2::IUserClient> session = OnlineSession();
    if (!session) {
        return;
    }
    // The old client is cut off before the new one is held; the detach waits
    // for a call in progress, so it happens outside the client lock.
    if (m_relay) {
        m_relay->Detach();
        m_retiredRelays.push_back(std::move(m_relay));
    }
    auto relay = std::make_shared<ClientRelay>(weak_from_this());
    std::shared_ptr<Qv2::IGameClient> client = session->CreateGameClient(relay.get());
    m_relay = relay;
    {
        Nodrik::Mutex::scoped_lock lock(m_clientMutex);
        m_gameClient = client;
    }
    Qv2::ReleaseVersion release;
    release.country = version.Get("m_contry").Cast<int>();
    release.phase = version.Get("m_phase").Cast<int>();
    release.number = version.Get("m_number").Cast<int>();
    if (client) {
        client->Join(themeName, release);
    }
}

void GameComp::Leave()
{
    if (std::shared_ptr<Qv2::IGameClient> client = GetGameClient()) {
        client->Leave();
    }
}

void GameComp::SendCommandForLua(const LuaBind::LuaRef& table)
{
    if (!GetGameClient()) {
        return;
    }
    SendCommand(m_codec.GetCommandFromLuaTable(table));
}

void GameComp::SendCommand(const Qv2::Command& command)
{
    if (std::shared_ptr<Qv2::IGameClient> client = GetGameClient()) {
        client->SendCommand(command);
    }
}

void GameComp::OnCommandInUiThread(const Qv2::Command& command)
{
    m_codec.OnCommandInUiThread(command);
}

void GameComp::AddCallbackForLuaObserver(int type, const LuaBind::LuaRef& table)
{
    m_codec.AddCallbackForLuaObserver(type, table);
}

void GameComp::RemoveCallbackForLuaObserver(int type)
{
    m_codec.RemoveCallbackForLuaObserver(type);
}

void GameComp::AddCallbackForLuaSequenceJsonCommand(int type, const LuaBind::LuaRef& table)
{
    m_codec.AddCallbackForLuaSequenceJsonCommand(type, table);
}

void GameComp::RemoveCallbackForLuaSequenceJsonCommand(int type)
{
    m_codec.RemoveCallbackForLuaSequenceJsonCommand(type);
}

std::shared_ptr<GameComp> GameComp::GetGameComp()
{
    return FindComp<GameComp>(COMP_ID_GAME);
}

void GameComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetGameComp", &GameComp::GetGameComp)
        .BeginClass<GameComp>("GameComp")
        .AddSharedConstructor<>()
        .AddFunction("RegisterCallback", &GameComp::RegisterCallback)
        .AddFunction("ClearCallback", &GameComp::ClearCallback)
        .AddFunction("Join", &GameComp::Join)
        .AddFunction("Leave", &GameComp::Leave)
        .AddFunction("SendCommand", &GameComp::SendCommandForLua)
        .AddFunction("AddCallbackForLuaObserver", &GameComp::AddCallbackForLuaObserver)
        .AddFunction("RemoveCallbackForLuaObserver", &GameComp::RemoveCallbackForLuaObserver)
        .AddFunction("AddCallbackForLuaSequenceJsonCommand", &GameComp::AddCallbackForLuaSequenceJsonCommand)
        .AddFunction("RemoveCallbackForLuaSequenceJsonCommand", &GameComp::RemoveCallbackForLuaSequenceJsonCommand)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
