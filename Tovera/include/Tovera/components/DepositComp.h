#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LuaBind/LuaRef.h"
#include "Nodrik/FiniteState.h"
#include "Qv2/ProductInfo.h"
#include "Tovera/components/DepositModelAndroid.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IProcess.h"

namespace Tovera {

enum DEPOSIT_STATE : std::int32_t {
    DEPOSIT_NONE = 0,
    DEPOSIT_LIST_REQUESTED = 1,
    DEPOSIT_LIST_FAILED = 2,
    DEPOSIT_LIST_READY = 3,
    DEPOSIT_IDLE = 4,
    DEPOSIT_BUYING = 5,
    DEPOSIT_BOUGHT = 6,
    DEPOSIT_BUY_FAILED = 10,
};

// Component 14: the game-currency store the scripts drive.
//
//   local store = Tovera.GetDepositComp()
//   store:SetCallback({OnProductList = function(self, ok, list) end,
//                      OnPurchaseResult = function(self, ok, index, name, prizeType) end})
//   store:RequestProductList(true)        -- OnProductList one frame after state 1
//   store:BuyProductWithIndex(1, "&q_from=lobby", 7)
//
// Starts once the session holds a user client and owns one store model
// from start to stop. The PurchaseAdapter natives (Java threads) only set
// a pending state under the state lock, and only while a purchase is under
// way; the frame step applies it and calls Lua on the main thread.
class DepositComp : public IComp, public ILuaBridge, public IProcess, public DepositModelAndroidCallback {
public:
    typedef std::function<void(bool ok, const std::vector<Qv2::ProductInfo>& products)> ListCallback;
    typedef std::function<void(bool ok, std::int32_t index, const std::string& name, std::int32_t prizeType)>
        PurchaseCallback;

    DepositComp() = default;
    ~DepositComp() override = default;
    DepositComp(const DepositComp&) = delete;
    DepositComp& operator=(const DepositComp&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    bool IsReadyToStop() override { return true; }
    void OnStop() override;
    void RegisterLua() override;
    void Process(float dt) override;
    void OnProductSuccessCallback(const Qv2::PrizeKind& kind) override;
    void OnProductErrorCallback(const Qv2::PrizeKind& kind) override;

    // The Lua interface (main thread).
    static std::shared_ptr<DepositComp> GetCompForLua();
    void SetCallback(const LuaBind::LuaRef& callbacks);
    void ClearCallback();
    void RequestProductList(bool unused);
    bool BuyProductWithIndex(std::int32_t index, const std::string& urlSuffix, std::int32_t prizeType);
    void SetUserVerified(bool verified);
    void OpenPurchaseWeb(const std::string& pageArg);

    // The natives (Java threads).
    void OnBuyResult(bool ok, const std::string& data);
    void WebViewClosed();
    void CancelRegister();
    void SuccessRegister(const std::string& text);

    // For C++ callers and tests (main thread).
    void SetCallbacks(ListCallback list, PurchaseCallback purchase);
    DEPOSIT_STATE GetState() const { return m_state.GetState(); }
    std::shared_ptr<DepositModelAndroid> GetModel() const;

    // A product as the scripts see it: exactly nine keys.
    static LuaBind::LuaRef MakeProductTable(lua_State* L, const Qv2::ProductInfo& product);
    // The amount as the scripts see it: to the cent, halves away from zero.
    static double LuaAmount(double amount);

private:
    void RequestState(DEPOSIT_STATE next);
    // The state in force once the pending request is applied; under the state lock.
    DEPOSIT_STATE EffectiveStateLocked() const;
    void ReportList(bool ok);
    void ReportPurchase(bool ok);

    Qv2::PrizeKind m_prizeKind{DepositModelAndroid::DEFAULT_KIND, 0};
    std::int32_t m_chosenIndex = -1;
    std::string m_productName;
    std::int32_t m_prizeType = 0;
    Nodrik::FiniteState<DEPOSIT_STATE, DEPOSIT_NONE> m_state;
    DEPOSIT_STATE m_requested = DEPOSIT_NONE; // under the state lock
    ListCallback m_listCallback;
    PurchaseCallback m_purchaseCallback;
    std::shared_ptr<DepositModelAndroid> m_model; // written under the state lock
};

} // namespace Tovera
