#include "Tovera/components/DepositModelAndroid.h"

#include "Nodrik/UrlEncode.h"

#include <cmath>
#include <exception>

#include "Engine/HttpRequest.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/TraceReport.h"
#include "Qv2/JsonValue.h"
#include "Tovera/components/DepositSession.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/cross/PurchaseCross.h"

namespace Tovera {

const char* const DepositModelAndroid::LIST_SUFFIX = "&rf=SIMPLE_JSON";

namespace {

const char* const kPrizeIdsField = "q_strPrizeIDs";
const char* const kPrizeTypeDirective = "&q_nPrizeType=%d";
const char* const kPageDirectives = "&q_strModuleNos=%d&q_bIsFromAction=true";

std::string Setting(const char* tag)
{
    std::shared_ptr<Environment> environment = FindComp<Environment>(COMP_ID_ENVIRONMENT);
    std::shared_ptr<SettingXML> setting = environment ? environment->GetSetting() : nullptr;
    return setting ? setting->GetTagData(tag) : std::string();
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsWebAddress(const std::string& url)
{
    return StartsWith(url, "http://") || StartsWith(url, "https://");
}

// Addresses of the store carry the account and the login code: only where
// they fail is traced, never the address itself.
void TraceFailure(const char* where, const std::string& why)
{
    Nodrik::TraceReport(Nodrik::TraceReport::WARNING, where, why.c_str());
}

} // namespace

std::string DepositModelAndroid::UrlEncodeValue(const std::string& value)
{
    return Nodrik::UrlEncodeValue(value);
}

std::shared_ptr<DepositModelAndroid> DepositModelAndroid::Create(std::shared_ptr<Qv2::IUserClient> userClient,
                                                                 DepositModelAndroidCallback* callback)
{
    return std::make_shared<DepositModelAndroid>(std::move(userClient), callback);
}

DepositModelAndroid::DepositModelAndroid(std::shared_ptr<Qv2::IUserClient> userClient,
                                         DepositModelAndroidCallback* callback)
    : m_userClient(std::move(userClient)), m_callback(callback)
{
    const DepositSession hooks = DepositSession::Get();
    m_packageName = hooks.packageName();
    m_vipLevel = hooks.vipLevel(m_userClient);
}

std::string DepositModelAndroid::GetProductListUrl()
{
    const std::uint32_t accountId = DepositSession::Get().accountId(m_userClient);
    return Nodrik::Sprintf(Setting(SettingXML::TAG_ANDROID_PRODUCT_LIST), m_vipLevel, m_packageName, accountId) +
           LIST_SUFFIX;
}

void DepositModelAndroid::RequestProductList(const Qv2::PrizeKind& kind)
{
    if (m_state.load() == STATE_LIST_REQUESTED) return;
    std::string url;
    try {
        url = GetProductListUrl();
    } catch (const std::exception& e) {
        TraceFailure("DepositModelAndroid::RequestProductList", e.what());
    }
    std::shared_ptr<ResourceManager> queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    // A request the queue would never answer must not hold the store in 1.
    if (!IsWebAddress(url) || !queue) {
        TraceFailure("DepositModelAndroid::RequestProductList", "no product-list address or queue");
        m_state = STATE_LIST_FAILED;
        if (m_callback) m_callback->OnProductErrorCallback(kind);
        return;
    }
    ClearCache();
    m_state = STATE_LIST_REQUESTED;

    HttpReqElement element;
    element.m_url = url;
    element.m_type = 1;
    element.m_variables[kPrizeIdsField] = Setting(SettingXML::TAG_ANDROID_PRIZE_ID_LIST);
    element.m_loadAmount = 3;
    element.m_priority = 1;
    element.m_netBlockTimeout = 5000;
    // The address holds the account id: its answer time is not reported.
    element.m_isLogToGA = false;
    std::weak_ptr<DepositModelAndroid> weak = weak_from_this();
    element.m_callback = [weak, kind](std::shared_ptr<Engine::HttpResponse> response) {
        std::shared_ptr<DepositModelAndroid> self = weak.lock();
        if (!self) return;
        const bool ok = response && response->IsSucceed();
        std::string body;
        if (ok) body.assign(response->GetResponseData().begin(), response->GetResponseData().end());
        self->OnProductListReply(kind, ok, body);
    };
    queue->LoadHttpRequest(element);
}

void DepositModelAndroid::OnProductListReply(const Qv2::PrizeKind& kind, bool ok, const std::string& body)
{
    if (!ok) {
        m_state = STATE_LIST_FAILED;
        if (m_callback) m_callback->OnProductErrorCallback(kind);
        return;
    }
    ProductListInfo received;
    received.kind = kind.kind;
    received.updated = DepositSession::Get().now();
    m_cache.InsertOrUpdate(kind, received);
    if (!ParseProductList(body, received)) {
        m_state = STATE_LIST_FAILED;
        if (m_callback) m_callback->OnProductErrorCallback(kind);
        return;
    }
    m_cache.InsertOrUpdate(kind, received);
    m_state = STATE_LIST_READY;
    if (m_callback) m_callback->OnProductSuccessCallback(kind);
}

bool DepositModelAndroid::AmountToWhole(double value, std::int32_t& whole)
{
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false; // NaN fails here too
    const double truncated = std::trunc(value);
    if (truncated != 0.0 && std::fabs(value / truncated - 1.0) > 2.220446049250313e-16) return false;
    whole = static_cast<std::int32_t>(truncated);
    return true;
}

bool DepositModelAndroid::ParseProductList(const std::string& body, ProductListInfo& info)
{
    Qv2::JsonValue root;
    if (!root.TryParse(body).first) return false;
    ProductListInfo parsed;
    parsed.kind = info.kind;
    parsed.updated = info.updated;
    root.QueryInt("GameServerGroupNo", parsed.gameServerGroupNo);
    root.QueryInt("PlatformNo", parsed.platformNo);
    root.QueryInt("TransOptionNo", parsed.transOptionNo);
    root.QueryInt("VIPLevel", parsed.vipLevel);
    root.QueryString("GroupID", parsed.groupId);
    root.QueryString("AppID", parsed.appId);
    std::vector<Qv2::JsonValue> items;
    root.QueryArray("DATA", items);
    for (const Qv2::JsonValue& item : items) {
        Qv2::ProductInfo product;
        product.prizeKind = info.kind;
        product.reserved = 0;
        item.QueryString("CurrencyID", product.currencyId);
        double amount = 0.0;
        item.QueryDouble("Amount", amount);
        std::int32_t whole = 0;
        if (!AmountToWhole(amount, whole)) return false;
        product.amount = static_cast<double>(whole);
        std::int32_t point = 0;
        item.QueryInt("Point", point);
        product.point = static_cast<decltype(product.point)>(point);
        item.QueryString("ShortName", product.productName);
        item.QueryString("NAME", product.currencyId);
        item.QueryString("PRIZE_ID", product.prizeId);
        parsed.products.push_back(std::move(product));
    }
    info = std::move(parsed);
    return true;
}

bool DepositModelAndroid::HasProductList(const Qv2::PrizeKind& kind)
{
    ProductListInfo entry;
    if (!m_cache.Find(kind, entry)) return false;
    const std::int64_t age = DepositSession::Get().now() - entry.updated;
    return age < FRESH_SECONDS && !entry.products.empty();
}

bool DepositModelAndroid::GetProductList(const Qv2::PrizeKind& kind, std::vector<Qv2::ProductInfo>& out)
{
    ProductListInfo entry;
    if (!m_cache.Find(kind, entry)) return false;
    out = std::move(entry.products);
    return true;
}

void DepositModelAndroid::CheckProductListState(const Qv2::PrizeKind& kind)
{
    std::int32_t state = m_state.load();
    if (state != STATE_LIST_READY && state != STATE_PURCHASE_FAILED) return;
    if (HasProductList(kind)) return;
    ClearCache();
    // A purchase that started meanwhile keeps its state.
    m_state.compare_exchange_strong(state, STATE_IDLE);
}

void DepositModelAndroid::ClearCache()
{
    m_cache.Clear();
}

bool DepositModelAndroid::BuyProduct(const Qv2::ProductInfo& product, const std::string& urlSuffix,
                                     std::int32_t prizeType)
{
    if (m_state.load() == STATE_PURCHASING) return false;
    m_buying = product;
    // The state comes first: a session may answer within the query.
    m_state = STATE_PURCHASING;
    std::weak_ptr<DepositModelAndroid> weak = weak_from_this();
    DepositSession::Get().queryLcEncode([weak, urlSuffix, prizeType](const std::string& lc) {
        if (std::shared_ptr<DepositModelAndroid> self = weak.lock()) self->OnLcForProduct(lc, urlSuffix, prizeType);
    });
    return true;
}

void DepositModelAndroid::OpenPurchaseWeb(const std::string& pageArg)
{
    if (m_state.load() == STATE_PURCHASING) return;
    m_buying = Qv2::ProductInfo();
    m_state = STATE_PURCHASING;
    std::weak_ptr<DepositModelAndroid> weak = weak_from_this();
    DepositSession::Get().queryLcEncode([weak, pageArg](const std::string& lc) {
        if (std::shared_ptr<DepositModelAndroid> self = weak.lock()) self->OnLcForPage(lc, pageArg);
    });
}

std::string DepositModelAndroid::GetProductItemUrl(const std::string& urlSuffix, std::int32_t prizeType)
{
    // Whole numbers only: a float through a "%d" directive would print
    // "1e+06", and a float keeps integers exactly only up to 2^24.
    const long long amount = static_cast<long long>(m_buying.amount);
    const std::string refer =
        Nodrik::Sprintf(Setting(SettingXML::TAG_ANDROID_BUY_PRODUCT_REFER) + kPrizeTypeDirective, m_packageName, amount,
                        static_cast<std::int32_t>(m_buying.point), m_buying.prizeId, prizeType);
    return Nodrik::Sprintf(Setting(SettingXML::TAG_ANDROID_BUY_PRODUCT), m_lc, UrlEncodeValue(refer) + urlSuffix);
}

std::string DepositModelAndroid::GetPurchaseWebUrl(const std::string& pageArg)
{
    const std::string refer = Nodrik::Sprintf(Setting(SettingXML::TAG_ANDROID_BUY_PRODUCT_REFER) + kPageDirectives,
                                              m_packageName, -1, -1, pageArg, PAYMENT_PAGE_MODULE);
    return Nodrik::Sprintf(Setting(SettingXML::TAG_ANDROID_BUY_PRODUCT), m_lc, UrlEncodeValue(refer));
}

void DepositModelAndroid::OnLcForProduct(const std::string& lc, const std::string& urlSuffix, std::int32_t prizeType)
{
    if (m_state.load() != STATE_PURCHASING) return;
    m_lc = lc;
    std::string address;
    try {
        address = GetProductItemUrl(urlSuffix, prizeType);
    } catch (const std::exception& e) {
        // Caught here so that the other waiters of the same login code still run.
        TraceFailure("DepositModelAndroid::BuyProduct", e.what());
        FailPurchase();
        return;
    }
    OpenUrlByJava(address, prizeType, m_buying.amount);
}

void DepositModelAndroid::OnLcForPage(const std::string& lc, const std::string& pageArg)
{
    if (m_state.load() != STATE_PURCHASING) return;
    m_lc = lc;
    std::string address;
    try {
        address = GetPurchaseWebUrl(pageArg);
    } catch (const std::exception& e) {
        TraceFailure("DepositModelAndroid::OpenPurchaseWeb", e.what());
        FailPurchase();
        return;
    }
    OpenUrlByJava(address, 0, 0.0);
}

void DepositModelAndroid::OpenUrlByJava(const std::string& address, std::int32_t prizeType, double amount)
{
    // The page carries the login code: it goes over TLS or not at all.
    if (!StartsWith(address, "https://")) {
        TraceFailure("DepositModelAndroid::OpenUrlByJava", "the purchase address is not https");
        FailPurchase();
        return;
    }
    Qv2::JsonValue data = Qv2::JsonValue::EmptyObject();
    data.SetString("lc", m_lc);
    data.SetInt("prizeType", prizeType);
    data.SetDouble("amount", amount);
    if (!PurchaseCross::Purchase(address, data.ToString())) FailPurchase();
}

void DepositModelAndroid::FailPurchase()
{
    m_state = STATE_PURCHASE_FAILED;
    if (m_callback) m_callback->OnProductErrorCallback(Qv2::PrizeKind(m_buying.prizeKind, m_buying.reserved));
}

bool DepositModelAndroid::PurchaseResponse(bool ok, const std::string&)
{
    std::int32_t expected = STATE_PURCHASING;
    return m_state.compare_exchange_strong(expected, ok ? STATE_LIST_READY : STATE_PURCHASE_FAILED) && ok;
}

bool DepositModelAndroid::WebViewClosed()
{
    std::int32_t expected = STATE_PURCHASING;
    if (m_state.compare_exchange_strong(expected, STATE_PURCHASE_FAILED)) return false;
    return expected == STATE_LIST_READY;
}

} // namespace Tovera
