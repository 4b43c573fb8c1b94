// The store model against the HTTP test server: the list request, the reply
// rules, the 120-second cache on an injected clock, and the purchase and
// payment-page addresses handed to a fake Java side.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/JavaBridge.h"
#include "Tovera/components/DepositModelAndroid.h"
#include "Tovera/components/DepositSession.h"
#include "support/DepositRun.h"

using namespace Tovera;
using namespace TestSupport;

namespace {

const Qv2::PrizeKind kKind(9, 0);

class DepositModelTest : public ::testing::Test, public DepositModelAndroidCallback {
protected:
    void SetUp() override
    {
        store.Start();
        model = DepositModelAndroid::Create(nullptr, this);
    }
    void OnProductSuccessCallback(const Qv2::PrizeKind& kind) override
    {
        events.push_back("success " + std::to_string(kind.kind));
    }
    void OnProductErrorCallback(const Qv2::PrizeKind& kind) override
    {
        events.push_back("error " + std::to_string(kind.kind));
    }
    // Requests the list and waits for its answer.
    void Fetch()
    {
        model->RequestProductList(kKind);
        ASSERT_TRUE(store.content.FramesUntil([this] { return !events.empty(); }));
    }

    DepositRun store;
    std::shared_ptr<DepositModelAndroid> model;
    std::vector<std::string> events;
};

TEST_F(DepositModelTest, TheListIsOnePostOfThePrizeIdsAndTheReplyFillsTheProducts)
{
    store.content.server.Route(DepositRun::LIST_PATH, {WebReply{200, DepositRun::ThreeProducts()}});
    model->RequestProductList(kKind);
    model->RequestProductList(kKind); // in flight: nothing more is sent
    EXPECT_EQ(DepositModelAndroid::STATE_LIST_REQUESTED, model->GetState());
    ASSERT_TRUE(store.content.FramesUntil([this] { return !events.empty(); }));
    store.content.FramesFor(50);

    std::vector<WebRequest> seen = store.content.server.RequestsFor(DepositRun::LIST_PATH);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ("vip=3&pkg=org.orvantix.test&uid=4000000000&rf=SIMPLE_JSON", seen[0].query);
    EXPECT_EQ("q_strPrizeIDs=9001,9002", seen[0].body);
    EXPECT_EQ(std::vector<std::string>{"success 9"}, events);
    EXPECT_EQ(DepositModelAndroid::STATE_LIST_READY, model->GetState());

    std::vector<Qv2::ProductInfo> products;
    ASSERT_TRUE(model->GetProductList(kKind, products));
    ASSERT_EQ(3u, products.size());
    const char* names[] = {"Small", "Middle", "Large"};
    const char* currencies[] = {"TWD", "named", "TWD"}; // "NAME" wins over "CurrencyID"
    const float amounts[] = {100.0f, 0.0f, 1000000.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(names[i], products[i].productName);
        EXPECT_EQ(currencies[i], products[i].currencyId);
        EXPECT_EQ(amounts[i], products[i].amount);
        EXPECT_EQ("P" + std::to_string(i + 1), products[i].prizeId);
        EXPECT_EQ(9, products[i].prizeKind);
        EXPECT_EQ(0, products[i].reserved);
        EXPECT_EQ("", products[i].description);
        EXPECT_EQ("", products[i].bonusDesc);
    }
    EXPECT_EQ(50, static_cast<int>(products[2].point));
}

TEST(DepositModelParse, AmountRuleAndMemberTypes)
{
    struct Case {
        const char* data;
        bool readable;
        double amount;
    };
    const Case cases[] = {
        {R"([{"Amount":100}])", true, 100.0},
        {R"([{"Amount":0.5}])", true, 0.0},
        {R"([{"Amount":-0.5}])", true, 0.0},
        {R"([{"Amount":-2147483648}])", true, -2147483648.0},
        {R"([{"Amount":2147483647}])", true, 2147483647.0},
        {R"([{"Amount":16777217}])", true, 16777217.0}, // past a float's whole numbers
        {R"([{}])", true, 0.0},
        {R"([{"Amount":"12"}])", true, 0.0},
        {R"([{"Amount":1.5}])", false, 0.0},
        {R"([{"Amount":2147483648}])", false, 0.0},
        {R"([{"Amount":-2147483649}])", false, 0.0},
        {R"([{"Amount":1e300}])", false, 0.0},
        {R"([{"Amount":100}, {"Amount":1.5}])", false, 0.0},
    };
    for (const Case& c : cases) {
        DepositModelAndroid::ProductListInfo info;
        info.kind = 9;
        const bool readable = DepositModelAndroid::ParseProductList(std::string("{\"DATA\":") + c.data + "}", info);
        EXPECT_EQ(c.readable, readable) << c.data;
        if (readable) {
            ASSERT_FALSE(info.products.empty()) << c.data;
            EXPECT_EQ(c.amount, info.products[0].amount) << c.data;
        }
    }
    DepositModelAndroid::ProductListInfo info;
    EXPECT_FALSE(DepositModelAndroid::ParseProductList("{\"DATA\":[", info));
    EXPECT_FALSE(DepositModelAndroid::ParseProductList("", info));
    // Mistyped members keep their new-record values; the reply still counts.
    ASSERT_TRUE(DepositModelAndroid::ParseProductList(
        R"({"GameServerGroupNo":"x","PlatformNo":4,"GroupID":[7],"AppID":"app","DATA":{"a":1}})", info));
    EXPECT_EQ(0, info.gameServerGroupNo);
    EXPECT_EQ(4, info.platformNo);
    EXPECT_EQ("", info.groupId);
    EXPECT_EQ("app", info.appId);
    EXPECT_TRUE(info.products.empty());
    std::int32_t whole = 0;
    EXPECT_FALSE(DepositModelAndroid::AmountToWhole(std::numeric_limits<double>::quiet_NaN(), whole));
}

TEST_F(DepositModelTest, FailuresEndTheRequestWithTheErrorCallback)
{
    struct Case {
        WebReply reply;
        bool emptyEntry; // the kind holds an empty entry afterwards
    };
    const Case cases[] = {
        {WebReply{500, "{}"}, false},
        {WebReply{200, "<html>not json</html>"}, true},
        {WebReply{200, R"({"DATA":[{"Amount":1.5,"ShortName":"x"}]})"}, true},
    };
    for (const Case& c : cases) {
        events.clear();
        store.content.server.Route(DepositRun::LIST_PATH, {c.reply});
        Fetch();
        EXPECT_EQ(std::vector<std::string>{"error 9"}, events) << c.reply.body;
        EXPECT_EQ(DepositModelAndroid::STATE_LIST_FAILED, model->GetState());
        std::vector<Qv2::ProductInfo> products{Qv2::ProductInfo()};
        EXPECT_EQ(c.emptyEntry, model->GetProductList(kKind, products)) << c.reply.body;
        EXPECT_EQ(c.emptyEntry ? 0u : 1u, products.size());
        EXPECT_FALSE(model->HasProductList(kKind));
    }
}

TEST_F(DepositModelTest, AStalledRequestHoldsTheModelInOneAndNothingMoreIsSent)
{
    WebReply stall;
    stall.fault = "stall";
    store.content.server.Route(DepositRun::LIST_PATH, {stall});
    model->RequestProductList(kKind);
    ASSERT_TRUE(
        store.content.FramesUntil([this] { return !store.content.server.RequestsFor(DepositRun::LIST_PATH).empty(); }));
    model->RequestProductList(kKind);
    store.content.FramesFor(100);
    EXPECT_EQ(1u, store.content.server.RequestsFor(DepositRun::LIST_PATH).size());
    EXPECT_EQ(DepositModelAndroid::STATE_LIST_REQUESTED, model->GetState());
    EXPECT_TRUE(events.empty());
}

TEST_F(DepositModelTest, AListIsFreshFor119SecondsAndStaleClearingEmptiesTheCache)
{
    store.content.server.Route(DepositRun::LIST_PATH, {WebReply{200, DepositRun::ThreeProducts()}});
    store.clock = 1000;
    Fetch();
    store.clock = 1119;
    EXPECT_TRUE(model->HasProductList(kKind));
    model->CheckProductListState(kKind);
    EXPECT_EQ(DepositModelAndroid::STATE_LIST_READY, model->GetState());
    store.clock = 900; // the clock set back
    EXPECT_TRUE(model->HasProductList(kKind));
    store.clock = 1120;
    EXPECT_FALSE(model->HasProductList(kKind));
    model->CheckProductListState(kKind);
    EXPECT_EQ(DepositModelAndroid::STATE_IDLE, model->GetState());
    std::vector<Qv2::ProductInfo> products;
    EXPECT_FALSE(model->GetProductList(kKind, products));
}

TEST_F(DepositModelTest, AnEmptyListIsASuccessButNeverFresh)
{
    store.content.server.Route(DepositRun::LIST_PATH, {WebReply{200, R"({"VIPLevel":2,"DATA":[]})"}});
    Fetch();
    EXPECT_EQ(std::vector<std::string>{"success 9"}, events);
    EXPECT_EQ(DepositModelAndroid::STATE_LIST_READY, model->GetState());
    EXPECT_FALSE(model->HasProductList(kKind));
    model->CheckProductListState(kKind);
    EXPECT_EQ(DepositModelAndroid::STATE_IDLE, model->GetState());
}

TEST_F(DepositModelTest, AnUnusableListAddressFailsAtOnceWithoutARequest)
{
    const char* templates[] = {"ftp://127.0.0.1/list?%d%s%u", "", "http://127.0.0.1/list?%d%s%u%d"};
    for (const char* listTemplate : templates) {
        events.clear();
        store.Reload({{"androidProductArgUrl", listTemplate}});
        model = DepositModelAndroid::Create(nullptr, this);
        model->RequestProductList(kKind);
        EXPECT_EQ(std::vector<std::string>{"error 9"}, events) << listTemplate;
        EXPECT_EQ(DepositModelAndroid::STATE_LIST_FAILED, model->GetState());
    }
    store.content.FramesFor(50);
    EXPECT_TRUE(store.content.server.RequestsFor(DepositRun::LIST_PATH).empty());
}

TEST_F(DepositModelTest, ThePurchaseAddressEncodesTheRefererAndKeepsTheSuffix)
{
    Qv2::ProductInfo product;
    product.prizeKind = 9;
    product.amount = 1000000.0f;
    product.point = 50;
    product.prizeId = "P 3";
    EXPECT_TRUE(model->BuyProduct(product, "&q_from=lobby", 7));
    EXPECT_FALSE(model->BuyProduct(product, "&q_from=lobby", 7)); // one at a time
    EXPECT_TRUE(store.java.empty());
    store.AnswerLoginCodes("LC+secret/1");
    ASSERT_EQ(1u, store.java.size());
    EXPECT_EQ("https://pay.example/buy?lc=LC+secret/1&q=https%3a%2f%2fpay.example%2frefer%3fpkg%3dorg.orvantix.test"
              "%26amount%3d1000000%26point%3d50%26prize%3dP+3%26q_nPrizeType%3d7&q_from=lobby",
              store.java[0].url);
    EXPECT_EQ("{\"amount\":1000000.0,\"lc\":\"LC+secret/1\",\"prizeType\":7}\n", store.java[0].data);
    EXPECT_EQ(DepositModelAndroid::STATE_PURCHASING, model->GetState());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(store.TraceMentions("LC+secret/1"));
}

TEST_F(DepositModelTest, ThePaymentPageCarriesMinusOnesThePageArgumentAndModule109)
{
    model->OpenPurchaseWeb("shop&top");
    model->OpenPurchaseWeb("again"); // refused while one is under way
    store.AnswerLoginCodes("code9");
    ASSERT_EQ(1u, store.java.size());
    EXPECT_EQ("https://pay.example/buy?lc=code9&q=https%3a%2f%2fpay.example%2frefer%3fpkg%3dorg.orvantix.test"
              "%26amount%3d-1%26point%3d-1%26prize%3dshop%26top%26q_strModuleNos%3d109%26q_bIsFromAction%3dtrue",
              store.java[0].url);
    EXPECT_EQ("{\"amount\":0.0,\"lc\":\"code9\",\"prizeType\":0}\n", store.java[0].data);
}

TEST_F(DepositModelTest, APageTheJavaSideCannotTakeFailsThePurchase)
{
    struct Case {
        const char* buyTemplate;
        bool javaFound;
        bool javaTakes;
        size_t javaCalls;
    };
    const Case cases[] = {
        {"https://pay.example/buy?lc=%s&q=%s", false, false, 1}, // no Purchase method
        {"https://pay.example/buy?lc=%s&q=%s", true, false, 1},  // the Java side refuses
        {"http://pay.example/buy?lc=%s&q=%s", true, true, 0},    // a login code in the clear
        {"https://pay.example/buy?lc=%s", true, true, 0},        // the template takes one value
    };
    for (const Case& c : cases) {
        events.clear();
        store.java.clear();
        store.Reload({{"androidBuyProductUrl", c.buyTemplate}});
        store.javaFound = c.javaFound;
        store.javaTakes = c.javaTakes;
        model = DepositModelAndroid::Create(nullptr, this);
        Qv2::ProductInfo product;
        product.prizeKind = 9;
        model->BuyProduct(product, "", 1);
        store.AnswerLoginCodes("secret-lc");
        EXPECT_EQ(c.javaCalls, store.java.size()) << c.buyTemplate;
        EXPECT_EQ(DepositModelAndroid::STATE_PURCHASE_FAILED, model->GetState()) << c.buyTemplate;
        EXPECT_EQ(std::vector<std::string>{"error 9"}, events) << c.buyTemplate;
        EXPECT_TRUE(model->BuyProduct(product, "", 1)) << "a new purchase is accepted";
    }
    EXPECT_FALSE(store.TraceMentions("secret-lc"));
}

TEST_F(DepositModelTest, ALoginCodeAfterAListRequestOpensNoPage)
{
    store.content.server.Route(DepositRun::LIST_PATH, {WebReply{200, DepositRun::ThreeProducts()}});
    model->BuyProduct(Qv2::ProductInfo(), "", 1);
    model->RequestProductList(kKind);
    store.AnswerLoginCodes("late");
    EXPECT_TRUE(store.java.empty());
    EXPECT_EQ(DepositModelAndroid::STATE_LIST_REQUESTED, model->GetState());
}

TEST_F(DepositModelTest, JavaResultsCountOnlyForAPurchaseUnderWay)
{
    struct Case {
        bool purchasing;
        const char* call; // "ok", "fail" or "closed"
        bool result;
        std::int32_t state;
    };
    const Case cases[] = {
        {true, "ok", true, DepositModelAndroid::STATE_LIST_READY},
        {true, "fail", false, DepositModelAndroid::STATE_PURCHASE_FAILED},
        {true, "closed", false, DepositModelAndroid::STATE_PURCHASE_FAILED},
        {false, "ok", false, DepositModelAndroid::STATE_IDLE},
        {false, "closed", false, DepositModelAndroid::STATE_IDLE},
    };
    for (const Case& c : cases) {
        model = DepositModelAndroid::Create(nullptr, this);
        if (c.purchasing) model->OpenPurchaseWeb("x");
        const std::string call = c.call;
        const bool result = call == "closed" ? model->WebViewClosed() : model->PurchaseResponse(call == "ok", "{}");
        EXPECT_EQ(c.result, result) << c.call << c.purchasing;
        EXPECT_EQ(c.state, model->GetState()) << c.call << c.purchasing;
    }
    // After a confirmed purchase the page closing changes nothing.
    model = DepositModelAndroid::Create(nullptr, this);
    model->OpenPurchaseWeb("x");
    EXPECT_TRUE(model->PurchaseResponse(true, ""));
    EXPECT_TRUE(model->WebViewClosed());
    EXPECT_EQ(DepositModelAndroid::STATE_LIST_READY, model->GetState());
}

TEST(UrlEncodeValue, KeepsTheUnreservedSetAndEncodesEveryOtherOctet)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09~_.-", "AZaz09~_.-"},
        {"a b", "a+b"},
        {"&=?/%+", "%26%3d%3f%2f%25%2b"},
        {std::string("\x00\x7f", 2), "%00%7f"},
        {"\xc3\xa9\xff", "%c3%a9%ff"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, DepositModelAndroid::UrlEncodeValue(c.first)) << c.first;
}

} // namespace
