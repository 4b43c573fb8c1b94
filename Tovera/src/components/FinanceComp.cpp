#include "Tovera/components/FinanceComp.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Unicode.h"
#include "Qv2/FinanceCommands.h"
#include "Qv2/PrizeCode.h"
#include "Qv2/UserClient.h"
#include "Tovera/components/OnlineSession.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

const char* const FinanceComp::CLAIMED_PRIZE_CODE = "00060005";
const char* const FinanceComp::AUTO_CLAIM_TEXT = "\xA6\xDB\xB0\xCA\xBB\xE2\xA8\xFA";
const char* const FinanceComp::HANDLER_KEY = "FinanceClient";

namespace {

// The prize kinds whose reply asks for the prize list at once.
bool IsListedPrizeKind(uint8_t kind)
{
    return kind == 1 || kind == 5;
}

} // namespace

FinanceComp::~FinanceComp()
{
    if (m_serviceClient) {
        m_serviceClient->RemoveCommandHandler(HANDLER_KEY);
    }
}

bool FinanceComp::IsReadyToStart()
{
    return IsSessionCompStarted() && OnlineSession() != nullptr;
}

void FinanceComp::OnStart()
{
    m_prizeCallback = LuaBind::LuaRef();
    std::shared_ptr<Qv2::IUserClient> session = OnlineSession();
    if (!session) {
        return;
    }
    std::shared_ptr<Qv2::IServiceClientForUser> client = session->CreateServiceClient(Qv2::SERVICE_TYPE_FINANCE);
    if (!client) {
        return;
    }
    // The handler holds the component weakly: the service client may outlive it.
    std::weak_ptr<FinanceComp> weak = weak_from_this();
    Nodrik::ExceptionCatcher<void> add([&client, weak] {
        client->AddCommandHandler(HANDLER_KEY, [weak](const Qv2::Command& command) {
            if (std::shared_ptr<FinanceComp> alive = weak.lock()) {
                alive->OnCommand(command);
            }
        });
    });
    // Without a handler ("Duplicate keyName") the claims could never be confirmed.
    if (!add.IsCaught()) {
        m_serviceClient = std::move(client);
    }
}

void FinanceComp::OnStop()
{
    m_prizeCallback = LuaBind::LuaRef();
    if (m_serviceClient) {
        m_serviceClient->RemoveCommandHandler(HANDLER_KEY);
        m_serviceClient.reset();
    }
}

void FinanceComp::OnCommand(const Qv2::Command& command)
{
    Qv2::Command copy = Qv2::Command::FromBytes(command.GetType(), command.GetContent(), command.GetContentLength());
    std::weak_ptr<FinanceComp> weak = weak_from_this();
    m_tasks.Push([weak, copy] {
        if (std::shared_ptr<FinanceComp> alive = weak.lock()) {
            alive->OnCommandInUiThread(copy);
        }
    });
}

void FinanceComp::RunTasks()
{
    // A failing script callback costs its own task only.
    m_tasks.RunSome(MAX_TASKS_PER_FRAME);
}

void FinanceComp::Process(float dt)
{
    RunTasks();
    if (m_claimOutstanding || m_claimPaused) {
        m_claimWait += dt;
        if (m_claimWait >= CLAIM_TIMEOUT_SECONDS) {
            if (m_claimOutstanding) {
                Nodrik::Trace::WriteWarning("WARNING: %s - %s", "Process", "Claim result timed out, claim again");
            }
            m_claimOutstanding = false;
            m_claimPaused = false;
        }
    }
    // A command sent before the service is available would be dropped for good.
    if (!IsServiceAvailable()) {
        return;
    }
    if (!m_openingSent) {
        m_openingSent = true;
        Send(Qv2::MakePrizeKindQuery());
        Send(Qv2::MakeClientOptionCommand(CLIENT_OPTION_VALUE));
        return;
    }
    if (!m_claimOutstanding && !m_claimPaused && !m_prizes.IsEmpty()) {
        SendClaim();
    }
}

bool FinanceComp::IsServiceAvailable() const
{
    return m_serviceClient && m_serviceClient->GetState() == Qv2::IServiceClientForUser::kAvailable;
}

void FinanceComp::Send(const Qv2::Command& command)
{
    if (m_serviceClient) {
        m_serviceClient->SendCommand(command);
    }
}

void FinanceComp::SendClaim()
{
    m_claimOutstanding = true;
    m_claimWait = 0.0f;
    std::vector<uint32_t> ids;
    for (const EXCHANGE_ITEM_DATA& prize : m_prizes.GetValuesSnapshot()) {
        if (ids.size() == Qv2::kClaimSlots) {
            break;
        }
        ids.push_back(prize.prizeId);
    }
    Send(Qv2::MakeClaimCommand(ids));
}

void FinanceComp::OnCommandInUiThread(const Qv2::Command& command)
{
    // A content shorter than its layout drops this command only.
    Nodrik::ExceptionCatcher<void> dispatch([this, &command] { Dispatch(command); });
}

void FinanceComp::Dispatch(const Qv2::Command& command)
{
    switch (command.GetType()) {
    case Qv2::FINANCE_PRIZE_KIND:
        OnPrizeKind(Qv2::ReadFinanceContent<uint8_t>(command));
        break;
    case Qv2::FINANCE_PRIZE_LIST:
        OnPrizeListPart(command);
        break;
    case Qv2::FINANCE_CLAIM_RESULT:
        OnClaimResult(command);
        break;
    case Qv2::FINANCE_CLAIM_REPORT:
        RequestPrizeList();
        break;
    case Qv2::FINANCE_MONEY_ATTAINED:
        OnMoneyAttained(command);
        break;
    default:
        break;
    }
}

void FinanceComp::OnPrizeKind(uint8_t kind)
{
    m_lastPrizeKind = kind;
    if (IsListedPrizeKind(kind)) {
        RequestPrizeList();
    }
}

void FinanceComp::RequestPrizeList()
{
    if (m_listRequested || !m_serviceClient) {
        return;
    }
    m_listRequested = true;
    Send(Qv2::MakePrizeListRequest(static_cast<uint8_t>(m_lastPrizeKind)));
    m_lastPrizeKind = 0;
}

void FinanceComp::OnPrizeListPart(const Qv2::Command& command)
{
    if (!m_prizeList.Receive(command)) {
        return;
    }
    std::vector<Qv2::PrizeItemContent> items;
    m_prizeList.AssignTo(items);
    m_prizeList.Reset();
    RememberPrizes(items);
}

void FinanceComp::RememberPrizes(const std::vector<Qv2::PrizeItemContent>& items)
{
    std::shared_ptr<Qv2::IUserClient> session = OnlineSession();
    if (!session) {
        return;
    }
    for (const Qv2::PrizeItemContent& item : items) {
        Qv2::PrizeCode code;
        code.TryParse(item.prizeCode);
        const std::string codeText = code.ToString();
        if (!session->IsCurrency(codeText)) {
            continue;
        }
        const std::vector<Qv2::Currency> currencies = session->GetUserCurrenciesCredit();
        auto currency = std::find_if(currencies.begin(), currencies.end(),
                                     [&codeText](const Qv2::Currency& c) { return c.name == codeText; });
        if (currency == currencies.end()) {
            Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Find", "CurrencyType does not exist");
            report.Detail("  PrizeCode: %d", codeText); // Boost.Format prints the text
            continue;
        }
        if (static_cast<int32_t>(currency->type) != PRIZE_CURRENCY_TYPE || item.skipFlag || item.amount == 0) {
            continue;
        }
        EXCHANGE_ITEM_DATA prize;
        prize.prizeId = item.prizeId;
        prize.amount = item.amount;
        prize.prizeCode = item.prizeCode;
        prize.prizeName = Nodrik::NarrowString(item.prizeName, Nodrik::TET_UTF8);
        prize.currencyName = Nodrik::NarrowString(currency->displayName, Nodrik::TET_UTF8);
        m_prizes.InsertOrUpdate(prize.prizeId, prize);
    }
}

void FinanceComp::OnClaimResult(const Qv2::Command& command)
{
    const Qv2::ClaimResult result = Qv2::ReadFinanceContent<Qv2::ClaimResult>(command);
    int matched = 0;
    uint32_t sum = 0;
    std::string matchedName;
    for (const Qv2::ClaimResultRecord& record : result.records) {
        if (record.prizeId == 0) {
            continue;
        }
        EXCHANGE_ITEM_DATA prize;
        if (!m_prizes.Find(record.prizeId, prize) || prize.prizeCode != CLAIMED_PRIZE_CODE) {
            continue;
        }
        ++matched;
        sum += prize.amount;
        matchedName = prize.prizeName;
        m_prizes.Erase(record.prizeId);
    }
    m_claimOutstanding = false;
    if (matched == 0) {
        // Claiming the same prizes again at once could go on at the service's
        // pace for ever: wait as after a time-out.
        m_claimPaused = true;
        m_claimWait = 0.0f;
        return;
    }
    m_claimPaused = false;
    std::array<uint32_t, Qv2::kClaimReportSlots> amounts{};
    amounts[PRIZE_CURRENCY_TYPE] = sum;
    Send(Qv2::MakeClaimReport(amounts));
    if (sum != 0) {
        CallPrizeCallback(PRIZE_CURRENCY_TYPE, static_cast<int64_t>(sum), matched == 1 ? matchedName : AUTO_CLAIM_TEXT);
    }
}

void FinanceComp::OnMoneyAttained(const Qv2::Command& command)
{
    const Qv2::MoneyAttained notice = Qv2::ReadFinanceContent<Qv2::MoneyAttained>(command);
    for (const Qv2::AttainCurrency& entry : notice.entries) {
        if (static_cast<int32_t>(entry.currencyType) == PRIZE_CURRENCY_TYPE) {
            CallPrizeCallback(PRIZE_CURRENCY_TYPE, entry.value, AUTO_CLAIM_TEXT);
        }
    }
}

void FinanceComp::CallPrizeCallback(int type, int64_t amount, const std::string& text)
{
    if (m_prizeCallback.IsNil()) {
        return;
    }
    m_prizeCallback(type, amount, text);
}

void FinanceComp::SetAutoGetPrizeCallback(const LuaBind::LuaRef& callback)
{
    m_prizeCallback = callback;
}

void FinanceComp::ClearCallback()
{
    m_prizeCallback = LuaBind::LuaRef();
}

std::shared_ptr<FinanceComp> FinanceComp::GetFinanceComp()
{
    return FindComp<FinanceComp>(COMP_ID_FINANCE);
}

void FinanceComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetFinanceComp", &FinanceComp::GetFinanceComp)
        .BeginClass<FinanceComp>("FinanceComp")
        .AddFunction("SetAutoGetPrizeCallback", &FinanceComp::SetAutoGetPrizeCallback)
        .AddFunction("ClearCallback", &FinanceComp::ClearCallback)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
