#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "LuaBind/LuaRef.h"
#include "Nodrik/Concurrent/ConcurrentBasicMap.h"
#include "Nodrik/Mutex.h"
#include "Qv2/SequenceCommandReceiver.h"
#include "Qv2/ServiceClient.h"
#include "Qv2/Types/PrizeItemContent.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IProcess.h"

namespace Tovera {

// One remembered prize, waiting to be claimed.
struct EXCHANGE_ITEM_DATA {
    uint32_t prizeId = 0;
    uint32_t amount = 0;
    std::string prizeCode;
    std::string prizeName;    // UTF-8
    std::string currencyName; // UTF-8
    std::string spareText;
};

// Component 15: claims the player's prizes of currency type 7 from the
// finance service, up to seven at a time, and tells the scripts the amount.
//
//   Tovera.GetFinanceComp():SetAutoGetPrizeCallback(function(type, amount, text) ... end)
//
// The service's commands arrive on the session's worker thread and are
// queued; Process runs at most five of them per frame on the main thread,
// where every Lua call happens. Nothing is sent before the service client's
// state is 1. A claim that gets no result within CLAIM_TIMEOUT_SECONDS, or a
// result that confirms none of the claimed prizes, lets a new claim go out
// after that pause, so auto-claim never stops for good.
class FinanceComp : public IComp, public IProcess, public ILuaBridge, public std::enable_shared_from_this<FinanceComp> {
public:
    static constexpr size_t MAX_TASKS_PER_FRAME = 5;
    static constexpr uint32_t CLIENT_OPTION_VALUE = 18;
    static constexpr int32_t PRIZE_CURRENCY_TYPE = 7;
    static constexpr float CLAIM_TIMEOUT_SECONDS = 30.0f;
    // The claim results' prizes carry this code.
    static const char* const CLAIMED_PRIZE_CODE;
    // "Auto claim" in Big5, handed to the scripts unconverted.
    static const char* const AUTO_CLAIM_TEXT;
    static const char* const HANDLER_KEY;

    FinanceComp() = default;
    ~FinanceComp() override;
    FinanceComp(const FinanceComp&) = delete;
    FinanceComp& operator=(const FinanceComp&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    void OnStop() override;
    void Process(float dt) override;
    void RegisterLua() override;

    // Worker thread: queues a copy of the command.
    void OnCommand(const Qv2::Command& command);
    // Main thread: one received command; a short content drops it (traced).
    void OnCommandInUiThread(const Qv2::Command& command);

    // Lua interface.
    void SetAutoGetPrizeCallback(const LuaBind::LuaRef& callback);
    void ClearCallback();
    static std::shared_ptr<FinanceComp> GetFinanceComp();

    bool IsClaimOutstanding() const { return m_claimOutstanding; }
    uint32_t GetRememberedCount() const { return m_prizes.Size(); }

private:
    void Dispatch(const Qv2::Command& command);
    void OnPrizeKind(uint8_t kind);
    void RequestPrizeList();
    void OnPrizeListPart(const Qv2::Command& command);
    void RememberPrizes(const std::vector<Qv2::PrizeItemContent>& items);
    void OnClaimResult(const Qv2::Command& command);
    void OnMoneyAttained(const Qv2::Command& command);
    void SendClaim();
    void Send(const Qv2::Command& command);
    bool IsServiceAvailable() const;
    void CallPrizeCallback(int type, int64_t amount, const std::string& text);
    void RunTasks();

    std::shared_ptr<Qv2::IServiceClientForUser> m_serviceClient;
    Qv2::SequenceCommandReceiver<Qv2::PrizeItemContent> m_prizeList;
    Nodrik::ConcurrentMap<uint32_t, EXCHANGE_ITEM_DATA> m_prizes;
    bool m_claimOutstanding = false;
    // Time since the claim went out, or since a result that confirmed nothing.
    float m_claimWait = 0.0f;
    // A result confirmed nothing: the next claim waits the time-out too.
    bool m_claimPaused = false;
    bool m_openingSent = false;
    bool m_listRequested = false;
    uint32_t m_lastPrizeKind = 0;
    LuaBind::LuaRef m_prizeCallback;
    TaskList m_tasks;
};

} // namespace Tovera
