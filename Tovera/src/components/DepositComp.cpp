#include "Tovera/components/DepositComp.h"

#include <cmath>

#include "LuaBind/LuaBind.h"
#include "Tovera/components/DepositSession.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

bool DepositComp::IsReadyToStart()
{
    return DepositSession::Get().ready();
}

void DepositComp::OnStart()
{
    std::shared_ptr<Qv2::IUserClient> userClient = DepositSession::Get().userClient();
    m_prizeType = 0;
    std::shared_ptr<DepositModelAndroid> model = DepositModelAndroid::Create(userClient, this);
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_model = model;
}

void DepositComp::OnStop()
{
    ClearCallback();
    std::shared_ptr<DepositModelAndroid> dropped;
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        dropped.swap(m_model);
    }
    m_prizeType = 0;
}

std::shared_ptr<DepositModelAndroid> DepositComp::GetModel() const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    return m_model;
}

void DepositComp::RequestState(DEPOSIT_STATE next)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_requested = next;
    m_state.ChangeState(next);
}

DEPOSIT_STATE DepositComp::EffectiveStateLocked() const
{
    return m_state.IsChangePending() ? m_requested : m_state.GetState();
}

void DepositComp::Process(float)
{
    std::shared_ptr<DepositModelAndroid> model = GetModel();
    if (model) model->CheckProductListState(m_prizeKind);
    const DEPOSIT_STATE state = m_state.Tick();
    const bool entered = m_state.IsStateEntered();
    switch (state) {
    case DEPOSIT_LIST_REQUESTED:
        if (model && model->HasProductList(m_prizeKind)) {
            RequestState(DEPOSIT_LIST_READY);
        } else if (entered && model) {
            model->RequestProductList(m_prizeKind);
        }
        break;
    case DEPOSIT_LIST_FAILED:
        if (entered) ReportList(false);
        break;
    case DEPOSIT_LIST_READY:
    case DEPOSIT_BOUGHT:
    case DEPOSIT_BUY_FAILED:
        if (!entered) break;
        // Asked before the scripts run, so that a request they make in
        // their callback wins, and a callback that raises leaves no store
        // stuck here.
        RequestState(DEPOSIT_IDLE);
        if (state == DEPOSIT_LIST_READY) {
            ReportList(true);
        } else {
            ReportPurchase(state == DEPOSIT_BOUGHT);
        }
        break;
    default:
        break;
    }
}

void DepositComp::ReportList(bool ok)
{
    std::vector<Qv2::ProductInfo> products;
    std::shared_ptr<DepositModelAndroid> model = GetModel();
    if (ok && model) model->GetProductList(m_prizeKind, products);
    ListCallback callback = m_listCallback;
    if (callback) callback(ok, products);
}

void DepositComp::ReportPurchase(bool ok)
{
    const std::int32_t index = ok ? m_chosenIndex + 1 : -1;
    const std::string name = ok ? m_productName : std::string();
    const std::int32_t prizeType = ok ? m_prizeType : 0;
    m_productName.clear();
    m_prizeType = 0;
    m_chosenIndex = -1;
    PurchaseCallback callback = m_purchaseCallback;
    if (callback) callback(ok, index, name, prizeType);
}

void DepositComp::OnProductSuccessCallback(const Qv2::PrizeKind&)
{
    RequestState(DEPOSIT_LIST_READY);
}

void DepositComp::OnProductErrorCallback(const Qv2::PrizeKind&)
{
    RequestState(DEPOSIT_LIST_FAILED);
}

std::shared_ptr<DepositComp> DepositComp::GetCompForLua()
{
    return FindComp<DepositComp>(COMP_ID_DEPOSIT);
}

double DepositComp::LuaAmount(double amount)
{
    return std::round(amount * 100.0) * 0.01;
}

LuaBind::LuaRef DepositComp::MakeProductTable(lua_State* L, const Qv2::ProductInfo& product)
{
    LuaBind::LuaRef table = LuaBind::LuaRef::NewTable(L);
    table.Set("prizeKind", static_cast<lua_Integer>(product.prizeKind));
    table.Set("reserved", static_cast<lua_Integer>(product.reserved));
    table.Set("productName", product.productName);
    table.Set("description", product.description);
    table.Set("bonusDesc", product.bonusDesc);
    table.Set("amount", LuaAmount(product.amount));
    table.Set("point", static_cast<lua_Integer>(product.point));
    table.Set("currencyId", product.currencyId);
    table.Set("prizeId", product.prizeId);
    return table;
}

void DepositComp::SetCallbacks(ListCallback list, PurchaseCallback purchase)
{
    m_listCallback = std::move(list);
    m_purchaseCallback = std::move(purchase);
}

void DepositComp::SetCallback(const LuaBind::LuaRef& callbacks)
{
    LuaBind::LuaRef object = callbacks;
    SetCallbacks(
        [object](bool ok, const std::vector<Qv2::ProductInfo>& products) {
            lua_State* L = object.State();
            LuaBind::LuaRef list = LuaBind::LuaRef::NewTable(L);
            for (size_t i = 0; i < products.size(); ++i)
                list.Set(static_cast<lua_Integer>(i + 1), MakeProductTable(L, products[i]));
            object.CallMethod("OnProductList", ok, list);
        },
        [object](bool ok, std::int32_t index, const std::string& name, std::int32_t prizeType) {
            object.CallMethod("OnPurchaseResult", ok, static_cast<lua_Integer>(index), name,
                              static_cast<lua_Integer>(prizeType));
        });
}

void DepositComp::ClearCallback()
{
    m_listCallback = nullptr;
    m_purchaseCallback = nullptr;
}

void DepositComp::RequestProductList(bool)
{
    RequestState(DEPOSIT_LIST_REQUESTED);
}

bool DepositComp::BuyProductWithIndex(std::int32_t index, const std::string& urlSuffix, std::int32_t prizeType)
{
    std::shared_ptr<DepositModelAndroid> model = GetModel();
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        // A second call in the same frame sees the purchase it started.
        if (!model || EffectiveStateLocked() != DEPOSIT_IDLE) return false;
    }
    std::vector<Qv2::ProductInfo> products;
    if (!model->GetProductList(m_prizeKind, products) || products.empty()) return false;
    if (index < 1 || static_cast<size_t>(index) > products.size()) return false;
    RequestState(DEPOSIT_BUYING);
    m_chosenIndex = index - 1;
    const Qv2::ProductInfo product = products[static_cast<size_t>(m_chosenIndex)];
    m_productName = product.productName;
    m_prizeType = prizeType;
    model->BuyProduct(product, urlSuffix, prizeType);
    return true;
}

void DepositComp::SetUserVerified(bool verified)
{
    if (std::shared_ptr<DepositModelAndroid> model = GetModel()) model->SetUserVerified(verified);
}

void DepositComp::OpenPurchaseWeb(const std::string& pageArg)
{
    std::shared_ptr<DepositModelAndroid> model = GetModel();
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        if (!model || EffectiveStateLocked() != DEPOSIT_IDLE) return;
    }
    RequestState(DEPOSIT_BUYING);
    m_chosenIndex = -1;
    m_productName.clear();
    m_prizeType = 0;
    model->OpenPurchaseWeb(pageArg);
}

void DepositComp::OnBuyResult(bool ok, const std::string& data)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    // A result with no purchase under way, or after one was already
    // decided, is not a second result.
    if (EffectiveStateLocked() != DEPOSIT_BUYING) return;
    std::shared_ptr<DepositModelAndroid> model = m_model;
    RequestState(model && model->PurchaseResponse(ok, data) ? DEPOSIT_BOUGHT : DEPOSIT_BUY_FAILED);
}

void DepositComp::WebViewClosed()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (EffectiveStateLocked() != DEPOSIT_BUYING) return;
    std::shared_ptr<DepositModelAndroid> model = m_model;
    if (!model || !model->WebViewClosed()) RequestState(DEPOSIT_BUY_FAILED);
}

void DepositComp::CancelRegister()
{
    std::shared_ptr<DepositModelAndroid> model = GetModel();
    if (model) model->CancelRegister();
}

void DepositComp::SuccessRegister(const std::string& text)
{
    std::shared_ptr<DepositModelAndroid> model = GetModel();
    if (model) model->SuccessRegister(text);
}

void DepositComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) return;
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetDepositComp", &DepositComp::GetCompForLua)
        .BeginClass<DepositComp>("DepositComp")
        .AddFunction("SetCallback", &DepositComp::SetCallback)
        .AddFunction("ClearCallback", &DepositComp::ClearCallback)
        .AddFunction("RequestProductList", &DepositComp::RequestProductList)
        .AddFunction("BuyProductWithIndex", &DepositComp::BuyProductWithIndex)
        .AddFunction("SetUserVerified", &DepositComp::SetUserVerified)
        .AddFunction("OpenPurchaseWeb", &DepositComp::OpenPurchaseWeb)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
