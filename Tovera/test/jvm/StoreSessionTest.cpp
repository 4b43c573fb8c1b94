// The store over a real login, on a real VM: the session component logs in
// against the platform test servers, the product list comes from the HTTP
// test server, the purchase page gets the session's own login code and goes
// to AppActivity's Purchase, and the purchase bridge's natives, called from a
// java.lang.Thread, end the purchase on the main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/JavaBridge.h"
#include "JvmSupport/JvmRun.h"
#include "Tovera/components/DepositComp.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "WebServer/TestWebServer.h"
#include "support/DepositRun.h"
#include "support/SessionRun.h"

using namespace Tovera;
using namespace TestSupport;

namespace {

const char* const kPassword = "pw-Beryl-42";
const char* const kListPath = "/store/list";
// Above 2^24: a float would make it 16777216.
const char* const kBigAmountProduct =
    R"({"DATA":[{"CurrencyID":"TWD","Amount":16777217,"Point":5,"ShortName":"Huge","PRIZE_ID":"P9"}]})";

class StoreSessionTest : public JvmTest {
protected:
    void SetUp() override
    {
        JvmTest::SetUp();
        // The VM, not the session run's stand-in, answers every Java call.
        Engine::JavaBridge::SetFake(nullptr);
        // Written into the settings file as they stand: '&' is spelled for XML.
        s.settings = {
            {"androidProductArgUrl", web.Url(kListPath) + "?vip=%d&amp;pkg=%s&amp;uid=%u"},
            {"androidPrizeIdList", "9001,9002"},
            {"androidBuyProductReferUrl", "https://pay.example/refer?pkg=%s&amp;amount=%d&amp;point=%d&amp;prize=%s"},
            {"androidBuyProductUrl", buyTemplate},
        };
        s.Start(platform.account.Port());
        ASSERT_TRUE(s.Lua(std::string("net:StartLoginByAccount('alice', '") + kPassword + "', '0')"));
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_LOGGED_IN; }));
        Baal::GetInstance()->GetCompMgr()->AddComp(COMP_ID_DEPOSIT);
        ASSERT_TRUE(s.FramesUntil([] { return Baal::GetInstance()->GetCompMgr()->IsStartUp(COMP_ID_DEPOSIT); }));
        store = std::dynamic_pointer_cast<DepositComp>(Baal::GetInstance()->GetCompMgr()->GetComp(COMP_ID_DEPOSIT));
        ASSERT_TRUE(store);
        TestSupport::DepositRun::RecordResults(*store, results);
    }
    void TearDown() override
    {
        for (const std::string& line : s.Trace()) {
            EXPECT_EQ(line.find(kPassword), std::string::npos) << "secret in trace: " << line;
            EXPECT_EQ(line.find(PlatformTest::LobbySpec().loginCode), std::string::npos) << "code in trace: " << line;
        }
        JvmTest::TearDown();
    }
    bool ListArrives()
    {
        store->RequestProductList(true);
        return s.FramesUntil([this] { return !results.empty(); });
    }
    // Frames until Java received Purchase calls (once the base server gave the
    // login code); answers them.
    Lines PurchasesArrive()
    {
        Lines found;
        s.FramesUntil([&] {
            for (const std::string& call : TakeJavaCalls())
                if (call.rfind("Purchase|", 0) == 0) found.push_back(call);
            return !found.empty();
        });
        return found;
    }

    std::string buyTemplate = "https://pay.example/buy?lc=%s&amp;q=%s";
    PlatformServers platform;
    TestWebServer web;
    SessionRun s;
    std::shared_ptr<DepositComp> store;
    std::vector<std::string> results;
};

TEST_F(StoreSessionTest, TheSessionsListAndLoginCodeLeadToAPurchaseThatJavaEnds)
{
    web.Route(kListPath, {WebReply{200, DepositRun::ThreeProducts()}});
    ASSERT_TRUE(ListArrives());
    EXPECT_EQ(Lines({"list true 3"}), results);
    results.clear();
    // The session's own facts fill the list address (the status's VIP level is 5).
    const std::vector<WebRequest> asked = web.RequestsFor(kListPath);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("POST", asked[0].method);
    EXPECT_EQ("vip=5&pkg=org.orvantix.test&uid=1001&rf=SIMPLE_JSON", asked[0].query);
    EXPECT_EQ("q_strPrizeIDs=9001,9002", asked[0].body);

    TakeJavaCalls();
    ASSERT_TRUE(store->BuyProductWithIndex(3, "&q_from=lobby", 7));
    // The login code comes from the base server, then the page goes to Java.
    const Lines purchases = PurchasesArrive();
    ASSERT_EQ(1u, purchases.size());
    EXPECT_EQ(0u, purchases[0].find("Purchase|https://pay.example/buy?lc=0412345678&q=https%3a%2f%2fpay.example"));
    EXPECT_NE(std::string::npos,
              purchases[0].find("&q_from=lobby|{\"amount\":1000000.0,\"lc\":\"0412345678\",\"prizeType\":7}"));
    s.Frames(1);
    EXPECT_EQ("", Drive("PurchaseResponse", "receipt-1", "", 0, 0, true));
    EXPECT_EQ("", Drive("WebViewClosed")); // after the result: no second one
    ASSERT_TRUE(s.FramesUntil([this] { return !results.empty(); }));
    s.Frames(3);
    EXPECT_EQ(Lines({"bought true 3 [Large] 7"}), results);
    EXPECT_EQ(DEPOSIT_IDLE, store->GetState());
}

TEST_F(StoreSessionTest, AmountsAboveTwoToThe24KeepEveryDigit)
{
    web.Route(kListPath, {WebReply{200, kBigAmountProduct}});
    ASSERT_TRUE(s.Lua("Tovera.GetDepositComp():SetCallback({\n"
                      "  OnProductList = function(self, ok, list)\n"
                      "    TestLog(string.format('list %s %.2f', tostring(ok), list[1].amount)) end,\n"
                      "  OnPurchaseResult = function(self, ok, index, name, prizeType)\n"
                      "    TestLog('bought ' .. tostring(ok) .. ' ' .. index) end })\n"
                      "Tovera.GetDepositComp():RequestProductList(true)"));
    ASSERT_TRUE(s.FramesUntil("lua list true 16777217.00"));

    TakeJavaCalls();
    ASSERT_TRUE(store->BuyProductWithIndex(1, "", 2));
    const Lines purchases = PurchasesArrive();
    ASSERT_EQ(1u, purchases.size());
    // The referer inside the address, and the amount handed to Java.
    EXPECT_NE(std::string::npos, purchases[0].find("amount%3d16777217%26"));
    EXPECT_NE(std::string::npos, purchases[0].find("{\"amount\":16777217.0,"));
    EXPECT_EQ("", Drive("CancelRegister"));
    EXPECT_EQ("", Drive("PurchaseResponse", "", "", 0, 0, false));
    ASSERT_TRUE(s.FramesUntil("lua bought false -1"));
}

// The purchase address template takes one value where two are given.
class StoreSessionBadTemplateTest : public StoreSessionTest {
protected:
    StoreSessionBadTemplateTest() { buyTemplate = "https://pay.example/buy?lc=%s"; }
};

TEST_F(StoreSessionBadTemplateTest, ABadPurchaseTemplateFailsThePurchaseAndTheOtherCodeWaitersStillHearTheCode)
{
    web.Route(kListPath, {WebReply{200, DepositRun::ThreeProducts()}});
    ASSERT_TRUE(ListArrives());
    results.clear();
    TakeJavaCalls();
    ASSERT_TRUE(store->BuyProductWithIndex(1, "", 2));
    ASSERT_TRUE(s.Lua("net:ReqLcCode(function(lc) TestLog('code ' .. #lc) end)"));
    ASSERT_TRUE(s.FramesUntil("lua code 10"));
    ASSERT_TRUE(s.FramesUntil([this] { return !results.empty(); }));
    EXPECT_EQ(Lines({"list false 0"}), results);
    for (const std::string& call : TakeJavaCalls()) EXPECT_NE(0u, call.rfind("Purchase|", 0)) << call;
    EXPECT_EQ(DEPOSIT_LIST_FAILED, store->GetState());
}

} // namespace
