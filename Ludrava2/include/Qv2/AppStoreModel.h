#pragma once
// The session's client of the platform's in-app store, over the finance service (5).
//
//   auto store = session->RequireAppStoreModel();
//   store->GetProductList();                     // asks when nothing is kept yet
//   store->SendReceipt(receipt, transactionId);  // after a purchase
//   Qv2::AppStoreEvent event;
//   while (store->GetIfHasEvent(event)) ...      // newest first; time-outs come as result -2
//
// Replies arrive on the session's worker thread and are kept under the model's lock; the
// app's threads poll events and take copies.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/Concurrent/ConcurrentBasicMap.h"
#include "Nodrik/DateTime.h"
#include "Nodrik/Mutex.h"
#include "Qv2/Command.h"
#include "Qv2/JsonValue.h"
#include "Qv2/ProductInfo.h"
#include "Qv2/SequenceCommandReceiver.h"

namespace Qv2 {

class IServiceClientForUser;
class IUserClient;
class UserClient;

struct UserClientKey {
    int16_t gameId = -3;
    uint32_t userClientType = 0;
    uint8_t registrationFlag = 0;

    JsonValue ToJson() const;
};

// 1 received and parsed; -1 received, but its JSON did not parse; -2 no reply in time;
// -3 refused before sending (a receipt over the size the platform takes).
using AppStoreEventResult = int32_t;

enum AppStoreEventKind : int32_t {
    APP_STORE_EVENT_PERMISSION = 1,
    APP_STORE_EVENT_PRODUCT_LIST = 2,
    APP_STORE_EVENT_QUOTA_CHECK = 3,
};

struct AppStoreEvent {
    int32_t kind = 0;
    AppStoreEventResult result = 0;
};

struct AppStorePurchasePermission {
    int32_t result = -1;
    std::string transactionId;

    bool TryParseJson(const JsonValue& json);
    JsonValue ToJson() const;
};

struct ApproveQuotaResult {
    std::string productId;
    int32_t result = 0;

    bool TryParseJson(const JsonValue& json);
    JsonValue ToJson() const;
};

struct AppStoreProductListTitle {
    int32_t status = 0;
    int32_t remainingQuota = 0;
    Nodrik::DateTime renewTime = Nodrik::DateTime::MinValue();

    bool TryParseJson(const JsonValue& json);
    JsonValue ToJson() const;
    // One JSON item of a list command, parsed whole; text that is not JSON changes nothing.
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct AppStoreProductInfo {
    int32_t reserved = 0;
    std::string productName;
    std::wstring description;
    int32_t priceInCents = 0;
    std::string bonusJson;

    bool TryParseJson(const JsonValue& json);
    JsonValue ToJson() const;
    // One JSON item of a list command, parsed whole; text that is not JSON changes nothing.
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct AppStoreProductInfoV2 : AppStoreProductInfo {
    std::string prizeCode;

    bool TryParseJson(const JsonValue& json);
    JsonValue ToJson() const;
};

struct AppStoreProductList {
    AppStoreProductListTitle title;
    std::vector<AppStoreProductInfo> products;
};

struct AppStoreProductListV2 {
    AppStoreProductListTitle title;
    std::vector<AppStoreProductInfoV2> products;
};

struct ProductListAndResult {
    AppStoreEventResult result = 0;
    AppStoreProductList list;
    AppStoreProductListV2 listV2;
};

struct NetAppStorePurchaseRequestV2 {
    uint32_t serialNumber = 0;
    bool isFinished = false;
    std::string transactionId;
    std::string receiptData;
    int32_t productType = 0;

    JsonValue ToJson() const;
};

// A JSON value as the content of a command: [u16 length][compact text].
struct JsonContent {
    const JsonValue& value;
    void WriteToStream(Nodrik::MemoryWriter& writer) const;
};

class AppStoreModel : public std::enable_shared_from_this<AppStoreModel> {
public:
    static constexpr uint32_t kReplyTimeoutMs = 30000;
    static constexpr size_t kReceiptPieceBytes = 1500;
    static constexpr size_t kMaxReceiptBytes = 8000;
    static constexpr AppStoreEventResult kResultRefused = -3;
    static constexpr const char* kHandlerName = "AppStoreModel";

    AppStoreModel();
    ~AppStoreModel();
    AppStoreModel(const AppStoreModel&) = delete;
    AppStoreModel& operator=(const AppStoreModel&) = delete;

    // session must not be null; the model must live in a shared pointer.
    void Start(IUserClient* session, const UserClientKey& key);
    void Stop();

    void QueryProductList();
    void QueryProductListV2();
    void VerifyQuotaCheck(const std::string& productId);
    void RequestPurchase(const NetAppStorePurchaseRequestV2& request);
    void SendReceipt(const std::string& receiptData, const std::string& transactionId);

    ProductListAndResult GetProductList();
    ProductListAndResult GetProductListV2();
    bool GetIfHasEvent(AppStoreEvent& out);
    void GetProductGroup(Nodrik::ConcurrentMap<PrizeKind, std::vector<ProductInfo>>& groups);
    static ProductInfo TransferProductInfo(const AppStoreProductInfoV2& item);

    // The finance service's command (worker thread).
    void OnCommand(const Command& command);
    void ReceivePermitPurchase(const AppStorePurchasePermission& permission, AppStoreEventResult result);
    void ReceiveReplyProductList(const AppStoreProductList& list, AppStoreEventResult result);
    void ReceiveApproveQuotaCheck(const ApproveQuotaResult& quota, AppStoreEventResult result);
    void ReceiveReplyProductListV2(const AppStoreProductListV2& list, AppStoreEventResult result);

    static uint32_t GetAndAddSerialNumber();
    UserClientKey GetUserClientKey() const;
    AppStorePurchasePermission GetPermission() const;
    ApproveQuotaResult GetQuotaResult() const;

private:
    struct Deadline {
        uint32_t timeout = ~uint32_t(0);
        uint64_t due = ~uint64_t(0);
        void Arm(uint32_t ms);
        void Disarm() { *this = Deadline(); }
        bool IsDue(uint64_t now) const { return due != ~uint64_t(0) && due <= now; }
    };

    void Send(uint8_t type, const JsonValue& json);
    void PushEvent(int32_t kind, AppStoreEventResult result);

    std::weak_ptr<UserClient> m_session;
    // Everything below under one lock: written on the worker thread, read by the app.
    mutable Nodrik::Mutex m_mutex;
    UserClientKey m_key;
    std::shared_ptr<IServiceClientForUser> m_finance;
    std::deque<AppStoreEvent> m_events;
    uint32_t m_timeout = kReplyTimeoutMs;
    AppStorePurchasePermission m_permission;
    Deadline m_permissionDeadline;
    ProductListAndResult m_lists;
    Deadline m_listDeadline;
    ApproveQuotaResult m_quota;
    Deadline m_quotaDeadline;
    // Both kept across commands, so that a list sent in several parts keeps every part.
    SequenceCommandReceiver<AppStoreProductInfo, AppStoreProductListTitle> m_listReceiver;
    SequenceJsonCommandReceiver<AppStoreProductInfoV2, AppStoreProductListTitle> m_listV2Receiver;
    int32_t m_productType = 0;
};

} // namespace Qv2
