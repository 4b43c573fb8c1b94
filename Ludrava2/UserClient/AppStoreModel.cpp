#include "Qv2/AppStoreModel.h"

#include <algorithm>
#include <atomic>

#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Unicode.h"
#include "Qv2/PrizeCode.h"
#include "Qv2/ServiceClient.h"
#include "UserClient/ModelClock.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

enum StoreCommand : uint8_t {
    STORE_PERMIT_PURCHASE = 0x60,
    STORE_PRODUCT_LIST = 0x61,
    STORE_QUOTA_CHECK = 0x62,
    STORE_PRODUCT_LIST_V2 = 0x63,
    STORE_PURCHASE = 0x64, // to the service: a receipt piece; from it: the game store's permission
    STORE_LAST = 0x6F,
};

constexpr ServiceType kFinanceService = SERVICE_TYPE_FINANCE;

std::atomic<uint32_t> g_serialNumber{0};

// Reads the keys of one record in order, with the traces every record shares.
class JsonFields {
public:
    explicit JsonFields(const JsonValue& json) : m_json(json) {}

    bool Int(const char* key, int32_t& out)
    {
        JsonValue value;
        return Take(key, value) && Check(key, value.TryAsInt(out));
    }
    bool String(const char* key, std::string& out)
    {
        JsonValue value;
        return Take(key, value) && Check(key, value.GetType() == JSON_STRING && value.TryAsString(out));
    }
    bool Wstring(const char* key, std::wstring& out)
    {
        JsonValue value;
        return Take(key, value) && Check(key, value.GetType() == JSON_STRING && value.TryAsWstring(out));
    }
    bool Date(const char* key, Nodrik::DateTime& out)
    {
        JsonValue value;
        std::string text;
        if (!Take(key, value)) return false;
        Nodrik::DateTime parsed;
        const bool ok = value.GetType() == JSON_STRING && value.TryAsString(text) && parsed.TryParse(text);
        if (ok) out = parsed;
        return Check(key, ok);
    }

private:
    bool Take(const char* key, JsonValue& value)
    {
        if (m_json.QueryValue(key, value)) return true;
        Nodrik::TraceReport report(Nodrik::TraceReport::VERBOSE, "TryParseJson", "Value not exists");
        report.VerboseDetail("  value name: %s", key);
        return false;
    }
    bool Check(const char* key, bool converted)
    {
        if (converted) return true;
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "TryParseJson", "Value convert failed");
        report.Detail("  value name: %s, json=%s", key, m_json.ToString());
        return false;
    }

    const JsonValue& m_json;
};

std::string BonusDescription(const std::string& bonusJson)
{
    JsonValue bonus;
    if (!bonus.TryParse(bonusJson).first || bonus.GetType() != JSON_OBJECT) return std::string();
    JsonValue script;
    if (!bonus.QueryValue("bonusScript", script) || script.GetType() != JSON_OBJECT) return std::string();
    JsonValue description;
    std::string text;
    if (!script.QueryValue("description", description) || description.GetType() != JSON_STRING) return std::string();
    description.TryAsString(text);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Records

JsonValue UserClientKey::ToJson() const
{
    JsonValue json = JsonValue::EmptyObject();
    json.SetUint("gk", static_cast<uint32_t>(static_cast<int32_t>(gameId)));
    json.SetInt("uct", static_cast<int32_t>(userClientType));
    json.SetUint("vr", registrationFlag);
    return json;
}

bool AppStorePurchasePermission::TryParseJson(const JsonValue& json)
{
    JsonFields fields(json);
    return fields.Int("result", result) && fields.String("transactionId", transactionId);
}

JsonValue AppStorePurchasePermission::ToJson() const
{
    JsonValue json = JsonValue::EmptyObject();
    json.SetInt("result", result);
    json.SetString("transactionId", transactionId);
    return json;
}

bool ApproveQuotaResult::TryParseJson(const JsonValue& json)
{
    JsonFields fields(json);
    return fields.String("productId", productId) && fields.Int("result", result);
}

JsonValue ApproveQuotaResult::ToJson() const
{
    JsonValue json = JsonValue::EmptyObject();
    json.SetString("productId", productId);
    json.SetInt("result", result);
    return json;
}

namespace {

// A text that is not JSON gives no values at all, not the part before the fault.
template <typename Record>
void ReadJsonRecord(Nodrik::MemoryReader& reader, Record& record)
{
    std::string text;
    Nodrik::Deserialize(reader, text);
    JsonValue value;
    if (value.TryParse(text).first) record.TryParseJson(value);
}

} // namespace

void AppStoreProductListTitle::ReadFromStream(Nodrik::MemoryReader& reader)
{
    ReadJsonRecord(reader, *this);
}

void AppStoreProductInfo::ReadFromStream(Nodrik::MemoryReader& reader)
{
    ReadJsonRecord(reader, *this);
}

bool AppStoreProductListTitle::TryParseJson(const JsonValue& json)
{
    JsonFields fields(json);
    return fields.Int("status", status) && fields.Int("remainingQuota", remainingQuota) &&
           fields.Date("renewTime", renewTime);
}

JsonValue AppStoreProductListTitle::ToJson() const
{
    JsonValue json = JsonValue::EmptyObject();
    json.SetInt("status", status);
    json.SetInt("remainingQuota", remainingQuota);
    json.SetString("renewTime", renewTime.ToString());
    return json;
}

bool AppStoreProductInfo::TryParseJson(const JsonValue& json)
{
    JsonFields fields(json);
    return fields.Int("reserved", reserved) && fields.String("productName", productName) &&
           fields.Wstring("description", description) && fields.Int("priceInCents", priceInCents) &&
           fields.String("bonusJson", bonusJson);
}

JsonValue AppStoreProductInfo::ToJson() const
{
    JsonValue json = JsonValue::EmptyObject();
    json.SetInt("reserved", reserved);
    json.SetString("productName", productName);
    json.SetWstring("description", description);
    json.SetInt("priceInCents", priceInCents);
    json.SetString("bonusJson", bonusJson);
    return json;
}

bool AppStoreProductInfoV2::TryParseJson(const JsonValue& json)
{
    return AppStoreProductInfo::TryParseJson(json) && JsonFields(json).String("prizeCode", prizeCode);
}

JsonValue AppStoreProductInfoV2::ToJson() const
{
    JsonValue json = AppStoreProductInfo::ToJson();
    json.SetString("prizeCode", prizeCode);
    return json;
}

JsonValue NetAppStorePurchaseRequestV2::ToJson() const
{
    JsonValue json = JsonValue::EmptyObject();
    json.SetInt("serialNumber", static_cast<int32_t>(serialNumber));
    json.SetBool("isFinished", isFinished);
    json.SetString("transactionId", transactionId);
    json.SetString("receiptData", receiptData);
    json.SetInt("productType", productType);
    return json;
}

void JsonContent::WriteToStream(Nodrik::MemoryWriter& writer) const
{
    writer.WriteString(value.ToString());
}

// ---------------------------------------------------------------------------------------
// Model

void AppStoreModel::Deadline::Arm(uint32_t ms)
{
    timeout = ms;
    due = ModelClock::NowTick() + ms;
}

AppStoreModel::AppStoreModel() = default;

AppStoreModel::~AppStoreModel()
{
    Stop();
}

uint32_t AppStoreModel::GetAndAddSerialNumber()
{
    return ++g_serialNumber;
}

void AppStoreModel::Start(IUserClient* session, const UserClientKey& key)
{
    auto* userClient = dynamic_cast<UserClient*>(session);
    if (userClient == nullptr) {
        throw Nodrik::Exception(__LINE__, "Ludrava2/UserClient/AppStoreModel", "Start", "Invalid argument");
    }
    // The handler keeps the model alive until Stop, so the model must already be shared.
    std::shared_ptr<AppStoreModel> self = weak_from_this().lock();
    if (!self) throw Nodrik::Exception(__LINE__, "Ludrava2/UserClient/AppStoreModel", "Start", "Invalid operation");
    auto finance = userClient->CreateServiceClient(kFinanceService);
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        m_session = userClient->weak_from_this();
        m_key = key;
        m_finance = finance;
    }
    finance->AddCommandHandler(kHandlerName, [self](const Command& command) { self->OnCommand(command); });
}

void AppStoreModel::Stop()
{
    std::shared_ptr<IServiceClientForUser> finance;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        finance.swap(m_finance);
    }
    if (finance) finance->RemoveCommandHandler(kHandlerName);
}

UserClientKey AppStoreModel::GetUserClientKey() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_key;
}

AppStorePurchasePermission AppStoreModel::GetPermission() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_permission;
}

ApproveQuotaResult AppStoreModel::GetQuotaResult() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_quota;
}

void AppStoreModel::Send(uint8_t type, const JsonValue& json)
{
    const Command command(type, JsonContent{json});
    std::shared_ptr<UserClient> session;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        session = m_session.lock();
    }
    if (session) session->SendPassCommandToService(kFinanceService, command);
}

void AppStoreModel::QueryProductList()
{
    Send(STORE_PRODUCT_LIST, GetUserClientKey().ToJson());
}

void AppStoreModel::QueryProductListV2()
{
    Send(STORE_PRODUCT_LIST_V2, GetUserClientKey().ToJson());
}

void AppStoreModel::VerifyQuotaCheck(const std::string& productId)
{
    Send(STORE_QUOTA_CHECK, JsonValue::FromString(productId));
}

void AppStoreModel::RequestPurchase(const NetAppStorePurchaseRequestV2& request)
{
    Send(STORE_PURCHASE, request.ToJson());
}

void AppStoreModel::SendReceipt(const std::string& receiptData, const std::string& transactionId)
{
    int32_t productType = 0;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        m_permissionDeadline.Arm(m_timeout);
        m_permission = AppStorePurchasePermission();
        productType = m_productType;
    }
    const uint32_t serial = GetAndAddSerialNumber();
    const size_t length = receiptData.size();
    if (length > kMaxReceiptBytes) {
        Nodrik::Trace::WriteWarning("receiving error receipt data, length : %d", static_cast<uint64_t>(length));
        // Refused at once: waiting out the deadline would report it as a lost reply.
        {
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            m_permissionDeadline.Disarm();
        }
        PushEvent(APP_STORE_EVENT_PERMISSION, kResultRefused);
        return;
    }
    NetAppStorePurchaseRequestV2 request;
    request.serialNumber = serial;
    request.transactionId = transactionId;
    request.productType = productType;
    if (length < kReceiptPieceBytes) {
        request.isFinished = true;
        request.receiptData = receiptData;
        RequestPurchase(request);
        return;
    }
    for (size_t offset = 0; offset < length; offset += kReceiptPieceBytes) {
        request.receiptData = receiptData.substr(offset, kReceiptPieceBytes);
        request.isFinished = offset + kReceiptPieceBytes >= length;
        RequestPurchase(request);
    }
}

ProductListAndResult AppStoreModel::GetProductList()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_lists.result == 1 && !m_lists.list.products.empty()) return m_lists;
        m_listDeadline.Arm(m_timeout);
    }
    QueryProductList();
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_lists;
}

ProductListAndResult AppStoreModel::GetProductListV2()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_lists.result == 1 && !m_lists.listV2.products.empty()) return m_lists;
        m_listDeadline.Arm(m_timeout);
    }
    QueryProductListV2();
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_lists;
}

void AppStoreModel::PushEvent(int32_t kind, AppStoreEventResult result)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_events.push_back(AppStoreEvent{kind, result});
}

bool AppStoreModel::GetIfHasEvent(AppStoreEvent& out)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    const uint64_t now = ModelClock::NowTick();
    if (m_permissionDeadline.IsDue(now)) ReceivePermitPurchase(m_permission, -2);
    if (m_listDeadline.IsDue(now)) ReceiveReplyProductList(m_lists.list, -2);
    if (m_quotaDeadline.IsDue(now)) ReceiveApproveQuotaCheck(m_quota, -2);
    if (m_events.empty()) return false;
    out = m_events.back();
    m_events.pop_back();
    return true;
}

void AppStoreModel::ReceivePermitPurchase(const AppStorePurchasePermission& permission, AppStoreEventResult result)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_permissionDeadline.Disarm();
    m_permission = permission;
    m_events.push_back(AppStoreEvent{APP_STORE_EVENT_PERMISSION, result});
}

void AppStoreModel::ReceiveReplyProductList(const AppStoreProductList& list, AppStoreEventResult result)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_listDeadline.Disarm();
    m_lists.list = list;
    m_lists.result = result;
    m_events.push_back(AppStoreEvent{APP_STORE_EVENT_PRODUCT_LIST, result});
}

void AppStoreModel::ReceiveApproveQuotaCheck(const ApproveQuotaResult& quota, AppStoreEventResult result)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_quotaDeadline.Disarm();
    m_quota = quota;
    m_events.push_back(AppStoreEvent{APP_STORE_EVENT_QUOTA_CHECK, result});
}

void AppStoreModel::ReceiveReplyProductListV2(const AppStoreProductListV2& list, AppStoreEventResult result)
{
    // Kept, so that the groups and the second-form getter see what the service sent.
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_listDeadline.Disarm();
    m_lists.listV2 = list;
    m_lists.result = result;
    m_events.push_back(AppStoreEvent{APP_STORE_EVENT_PRODUCT_LIST, result});
}

void AppStoreModel::OnCommand(const Command& command)
{
    const uint8_t type = command.GetType();
    if (type < STORE_PERMIT_PURCHASE || type > STORE_LAST) return;
    switch (type) {
    case STORE_PERMIT_PURCHASE:
    case STORE_PURCHASE: {
        const JsonValue item = command.ReadContent<JsonValue>();
        AppStorePurchasePermission permission;
        if (permission.TryParseJson(item)) {
            ReceivePermitPurchase(permission, 1);
            return;
        }
        ReceivePermitPurchase(permission, -1);
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("%s", type == STORE_PERMIT_PURCHASE
                                              ? "FINANCE_S2U_APP_STORE_PERMIT_PURCHASE Query "
                                                "AppStorePurchasePermission Fail."
                                              : "FINANCE_S2U_APP_STORE_PERMIT_PURCHASE_FOR_PVX Query "
                                                "AppStorePurchasePermission Fail.");
        Nodrik::Trace::WriteInfo("JsonInfo: %s ", item.ToString());
        return;
    }
    case STORE_QUOTA_CHECK: {
        const JsonValue item = command.ReadContent<JsonValue>();
        ApproveQuotaResult quota;
        if (quota.TryParseJson(item)) {
            ReceiveApproveQuotaCheck(quota, 1);
            Nodrik::Trace::WriteInfo("產品 : %s - 狀態 : %d", quota.productId, quota.result);
            return;
        }
        ReceiveApproveQuotaCheck(quota, -1);
        Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
        Nodrik::Trace::WriteWarning("%s", "FINANCE_S2U_APP_STORE_APPROVE_QUOTA_CHECK Query ApproveQuotaResult Fail.");
        Nodrik::Trace::WriteInfo("JsonInfo: %s ", item.ToString());
        return;
    }
    case STORE_PRODUCT_LIST: {
        if (!m_listReceiver.Receive(command)) return;
        AppStoreProductList list;
        {
            Nodrik::Mutex::scoped_lock lock(m_listReceiver.GetMutex());
            list.title = m_listReceiver.GetHeader();
            list.products = m_listReceiver.GetItems();
        }
        m_listReceiver.Reset();
        ReceiveReplyProductList(list, 1);
        return;
    }
    case STORE_PRODUCT_LIST_V2: {
        if (!m_listV2Receiver.Receive(command)) return;
        AppStoreProductListV2 list;
        {
            Nodrik::Mutex::scoped_lock lock(m_listV2Receiver.GetMutex());
            list.title = m_listV2Receiver.GetHeader();
            list.products = m_listV2Receiver.GetItems();
        }
        m_listV2Receiver.Reset();
        ReceiveReplyProductListV2(list, 1);
        return;
    }
    default: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Unknown command");
        report.Detail("  cmdType: %u, contentLength: %u", type, command.GetContentLength());
        return;
    }
    }
}

void AppStoreModel::GetProductGroup(Nodrik::ConcurrentMap<PrizeKind, std::vector<ProductInfo>>& groups)
{
    std::vector<AppStoreProductInfoV2> items;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        items = m_lists.listV2.products;
    }
    std::vector<std::vector<ProductInfo>> built;
    for (const AppStoreProductInfoV2& item : items) {
        ProductInfo product = TransferProductInfo(item);
        auto group = std::find_if(built.begin(), built.end(), [&](const std::vector<ProductInfo>& g) {
            return g.front().prizeKind == product.prizeKind;
        });
        if (group != built.end()) {
            group->push_back(std::move(product));
        } else {
            built.push_back({std::move(product)});
        }
    }
    Nodrik::Mutex::scoped_lock lock(groups.GetMutex());
    groups.Clear();
    for (const auto& group : built) groups.Insert(PrizeKind(group.front().prizeKind, 0), group);
}

ProductInfo AppStoreModel::TransferProductInfo(const AppStoreProductInfoV2& item)
{
    PrizeCode code;
    code.TryParse(item.prizeCode);
    ProductInfo product;
    product.prizeKind = static_cast<int32_t>(code.GetKind());
    product.reserved = 0;
    product.productName = item.productName;
    product.description = Nodrik::NarrowString(item.description);
    product.bonusDesc = BonusDescription(item.bonusJson);
    product.prizeId.clear();
    product.point = 0;
    product.amount = static_cast<double>(item.priceInCents) / 100.0;
    product.currencyId = "USD";
    return product;
}

} // namespace Qv2
