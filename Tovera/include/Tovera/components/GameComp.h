#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "LuaBind/LuaRef.h"
#include "Nodrik/Mutex.h"
#include "Qv2/GameClient.h"
#include "Tovera/components/CommandProcessor.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IProcess.h"

namespace Tovera {

// Component 13: one game room on the platform session for the scripts.
//
//   local game = Tovera.GetGameComp()
//   game:RegisterCallback(callbacks)     -- OnJoined, OnLeft, OnCommand, ...
//   game:Join("Mahjong", {m_contry = 1, m_phase = 2, m_number = 3})
//   game:SendCommand({m_type = 5, m_content = "{}"})
//
// The room's callbacks arrive on the session's worker thread; each becomes a
// task that Process runs on the main thread, at most MAX_TASKS_PER_FRAME per
// frame, where all Lua calls happen. Every game client gets its own relay to
// the component, held weakly: a replaced client, or one that outlives the
// component, reaches nothing.
class GameComp : public IComp,
                 public ILuaBridge,
                 public IProcess,
                 public Qv2::IGameClientCallbacks,
                 public std::enable_shared_from_this<GameComp> {
public:
    enum State { STATE_NEW = 0, STATE_STARTED = 1, STATE_REGISTERED = 2, STATE_LEAVING = 3, STATE_STOPPED = 4 };

    static constexpr size_t MAX_TASKS_PER_FRAME = 5;

    GameComp();
    ~GameComp() override;
    GameComp(const GameComp&) = delete;
    GameComp& operator=(const GameComp&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    bool IsReadyToStop() override;
    void OnStop() override;

    void RegisterLua() override;

    // Worker thread: each queues one task.
    void OnJoined() override;
    void OnJoinFailed() override;
    void OnLeft() override;
    void OnCurrencyExchanged(const Qv2::ExchangeReply& reply) override;
    void OnCommand(const Qv2::Command& command) override;

    void Process(float dt) override;

    // Lua interface.
    void RegisterCallback(const LuaBind::LuaRef& table);
    void ClearCallback();
    void Join(const std::string& themeName, const LuaBind::LuaRef& version);
    void Leave();
    void SendCommandForLua(const LuaBind::LuaRef& table);
    void AddCallbackForLuaObserver(int type, const LuaBind::LuaRef& table);
    void RemoveCallbackForLuaObserver(int type);
    void AddCallbackForLuaSequenceJsonCommand(int type, const LuaBind::LuaRef& table);
    void RemoveCallbackForLuaSequenceJsonCommand(int type);

    // What the codec encodes goes to the held game client.
    void SendCommand(const Qv2::Command& command);
    void OnCommandInUiThread(const Qv2::Command& command);

    int GetState() const { return m_state; }
    bool IsJoinedFlag() const { return m_joined; }
    std::shared_ptr<Qv2::IGameClient> GetGameClient() const;
    size_t GetTaskCount();

    static std::shared_ptr<GameComp> GetGameComp();

private:
    class ClientRelay;

    void PushTask(std::function<void()> task);
    void CallLifecycle(const char* method, int value);
    void CallCurrencyExchange(const Qv2::ExchangeReply& reply);
    Qv2::UserJoinGameResult ReadJoinResult() const;
    Qv2::LeaveGameReason ReadLeaveReason() const;

    int m_state = STATE_NEW;
    bool m_joined = false;
    LuaBind::LuaRef m_callbacks;
    // Replaced on the main thread only; the worker reads it under this lock.
    mutable Nodrik::Mutex m_clientMutex;
    std::shared_ptr<Qv2::IGameClient> m_gameClient;
    std::shared_ptr<ClientRelay> m_relay;
    // Relays of replaced clients: the session may still call them, so they
    // stay, detached, as long as the component does.
    std::vector<std::shared_ptr<ClientRelay>> m_retiredRelays;
    CommandProcessor<GameComp> m_codec;
    TaskList m_tasks;
};

} // namespace Tovera
