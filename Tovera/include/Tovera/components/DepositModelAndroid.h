#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/Concurrent/ConcurrentBasicMap.h"
#include "Qv2/ProductInfo.h"

namespace Qv2 {
class IUserClient;
}

namespace Tovera {

// How the store model reports list results; always on the main thread.
class DepositModelAndroidCallback {
public:
    virtual ~DepositModelAndroidCallback() = default;
    virtual void OnProductSuccessCallback(const Qv2::PrizeKind& kind) { (void)kind; }
    virtual void OnProductErrorCallback(const Qv2::PrizeKind& kind) { (void)kind; }

protected:
    DepositModelAndroidCallback() = default;
    DepositModelAndroidCallback(const DepositModelAndroidCallback&) = default;
    DepositModelAndroidCallback& operator=(const DepositModelAndroidCallback&) = default;
};

// The game-currency store's model: product lists fetched from the web
// service and cached per prize kind for 120 seconds, and the payment-page
// addresses handed to the Java side.
//
//   auto model = DepositModelAndroid::Create(session, this);
//   model->RequestProductList(kind);          // OnProductSuccessCallback later
//   if (model->HasProductList(kind)) model->GetProductList(kind, products);
//   model->BuyProduct(products[0], "&q_x=1", 7);
//
// Owned by the store component between its start and stop; replies and
// login codes that come after the model is gone are dropped. Main thread,
// except PurchaseResponse, WebViewClosed, CancelRegister and
// SuccessRegister, which Java threads call.
class DepositModelAndroid : public std::enable_shared_from_this<DepositModelAndroid> {
public:
    enum STATE : std::int32_t {
        STATE_IDLE = 0,
        STATE_LIST_REQUESTED = 1,
        STATE_LIST_FAILED = 2,
        STATE_LIST_READY = 3, // also: a purchase confirmed
        STATE_PURCHASING = 4,
        STATE_PURCHASE_FAILED = 10,
    };

    static constexpr std::int64_t FRESH_SECONDS = 120;
    static constexpr std::int32_t DEFAULT_KIND = 9;
    static constexpr std::int32_t PAYMENT_PAGE_MODULE = 109;
    static const char* const LIST_SUFFIX; // "&rf=SIMPLE_JSON"

    struct ProductListInfo {
        std::int32_t gameServerGroupNo = 0;
        std::int32_t platformNo = 0;
        std::int32_t transOptionNo = 0;
        std::int32_t vipLevel = 0;
        std::string groupId;
        std::string appId;
        std::vector<Qv2::ProductInfo> products;
        std::int32_t kind = DEFAULT_KIND;
        std::int64_t updated = INT64_MIN / 2; // local seconds; far in the past
    };

    static std::shared_ptr<DepositModelAndroid> Create(std::shared_ptr<Qv2::IUserClient> userClient,
                                                       DepositModelAndroidCallback* callback);
    DepositModelAndroid(std::shared_ptr<Qv2::IUserClient> userClient, DepositModelAndroidCallback* callback);
    DepositModelAndroid(const DepositModelAndroid&) = delete;
    DepositModelAndroid& operator=(const DepositModelAndroid&) = delete;

    void RequestProductList(const Qv2::PrizeKind& kind);
    bool HasProductList(const Qv2::PrizeKind& kind);
    bool GetProductList(const Qv2::PrizeKind& kind, std::vector<Qv2::ProductInfo>& out);
    void CheckProductListState(const Qv2::PrizeKind& kind);
    bool BuyProduct(const Qv2::ProductInfo& product, const std::string& urlSuffix, std::int32_t prizeType);
    void OpenPurchaseWeb(const std::string& pageArg);

    // Java threads. Only a purchase under way takes a result.
    bool PurchaseResponse(bool ok, const std::string& data);
    bool WebViewClosed();
    void CancelRegister() {}
    void SuccessRegister(const std::string&) {}

    void SetUserVerified(bool verified) { m_userVerified = verified; }
    bool IsUserVerified() const { return m_userVerified; }
    std::int32_t GetState() const { return m_state.load(); }

    // Reads a list reply into a record; false when the body is unreadable.
    // Outside bytes: every member is checked before use.
    static bool ParseProductList(const std::string& body, ProductListInfo& info);
    // Encodes one value for a URL query: letters, digits and "~_.-" stay, a
    // space becomes "+", every other octet "%xx" in lower case.
    static std::string UrlEncodeValue(const std::string& value);
    // The store's whole-number rule for "Amount".
    static bool AmountToWhole(double value, std::int32_t& whole);

private:
    void OnProductListReply(const Qv2::PrizeKind& kind, bool ok, const std::string& body);
    std::string GetProductListUrl();
    std::string GetProductItemUrl(const std::string& urlSuffix, std::int32_t prizeType);
    std::string GetPurchaseWebUrl(const std::string& pageArg);
    void OnLcForProduct(const std::string& lc, const std::string& urlSuffix, std::int32_t prizeType);
    void OnLcForPage(const std::string& lc, const std::string& pageArg);
    void OpenUrlByJava(const std::string& address, std::int32_t prizeType, double amount);
    void FailPurchase();
    void ClearCache();

    std::atomic<std::int32_t> m_state{STATE_IDLE};
    std::shared_ptr<Qv2::IUserClient> m_userClient;
    Qv2::ProductInfo m_buying;
    Nodrik::ConcurrentMap<Qv2::PrizeKind, ProductListInfo> m_cache;
    std::int32_t m_vipLevel = 0;
    std::string m_packageName;
    std::string m_lc;
    bool m_userVerified = false;
    DepositModelAndroidCallback* m_callback;
};

} // namespace Tovera
