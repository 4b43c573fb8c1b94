// The store component driven from Lua, frame by frame: list reports one
// frame after the state that makes them, purchases through a fake Java side
// and the PurchaseAdapter results (called here on the test's thread; the
// JVM tests call them from Java threads).
#include <gtest/gtest.h>

#include "Tovera/components/DepositComp.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "support/DepositRun.h"

using namespace Tovera;
using namespace TestSupport;

namespace {

const char* const kCallbacks = R"(
    local function describe(list)
        local parts = {}
        for i, p in ipairs(list) do
            local keys = 0
            for _ in pairs(p) do keys = keys + 1 end
            parts[#parts + 1] = string.format("%s/%s/%s/%s/%d/%d/%d/%d/[%s][%s]", p.productName, p.currencyId,
                p.prizeId, tostring(p.amount), p.point, p.prizeKind, p.reserved, keys,
                p.description, p.bonusDesc)
        end
        return table.concat(parts, " ")
    end
    store = Tovera.GetDepositComp()
    store:SetCallback({
        OnProductList = function(self, ok, list) TestLog("list " .. tostring(ok) .. " " .. describe(list)) end,
        OnPurchaseResult = function(self, ok, index, name, prizeType)
            TestLog(string.format("bought %s %d [%s] %d", tostring(ok), index, name, prizeType))
        end,
    })
)";

class DepositCompTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.content.server.Route(DepositRun::LIST_PATH, {WebReply{200, DepositRun::ThreeProducts()}});
        store.Start();
        Baal::GetInstance()->GetCompMgr()->AddComp(COMP_ID_DEPOSIT);
        ASSERT_TRUE(
            store.content.FramesUntil([] { return Baal::GetInstance()->GetCompMgr()->IsStartUp(COMP_ID_DEPOSIT); }));
        comp = std::dynamic_pointer_cast<DepositComp>(Baal::GetInstance()->GetCompMgr()->GetComp(COMP_ID_DEPOSIT));
        ASSERT_TRUE(comp);
        ASSERT_TRUE(store.content.framework.Lua(kCallbacks));
        Log().Clear();
    }
    CallLog& Log() { return *store.content.framework.log; }
    std::vector<std::string> Lines() { return Log().With("lua "); }
    void Frame() { store.content.framework.Frame(); }
    bool FramesUntilLine()
    {
        return store.content.FramesUntil([this] { return !Lines().empty(); });
    }
    // Lists the products and waits in state 4.
    void ListProducts()
    {
        ASSERT_TRUE(store.content.framework.Lua("store:RequestProductList(true)"));
        ASSERT_TRUE(FramesUntilLine());
        Frame();
        ASSERT_EQ(DEPOSIT_IDLE, comp->GetState());
        Log().Clear();
    }
    bool Lua(const std::string& code) { return store.content.framework.Lua(code); }

    DepositRun store;
    std::shared_ptr<DepositComp> comp;
};

TEST_F(DepositCompTest, ProductTablesHaveNineKeysAndACachedListComesOneFrameAfterStateOne)
{
    ASSERT_TRUE(Lua("store:RequestProductList(true)"));
    ASSERT_TRUE(FramesUntilLine());
    EXPECT_EQ(std::vector<std::string>{"lua list true Small/TWD/P1/100/10/9/0/9/[][] Middle/named/P2/0/20/9/0/9/[][] "
                                       "Large/TWD/P3/1000000/50/9/0/9/[][]"},
              Lines());
    Frame();
    EXPECT_EQ(DEPOSIT_IDLE, comp->GetState());

    // Fresh list: 1, then 3 without a request, and the report on the frame after.
    Log().Clear();
    ASSERT_TRUE(Lua("store:RequestProductList(false)"));
    Frame();
    EXPECT_EQ(DEPOSIT_LIST_REQUESTED, comp->GetState());
    EXPECT_TRUE(Lines().empty());
    Frame();
    EXPECT_EQ(1u, Lines().size());
    EXPECT_EQ(1u, store.content.server.RequestsFor(DepositRun::LIST_PATH).size());
}

TEST_F(DepositCompTest, ALuaAmountIsRoundedToTheCentHalvesAwayFromZero)
{
    const std::pair<float, double> cases[] = {
        {100.0f, 100.0},          {0.0f, 0.0}, {-3.0f, -3.0}, {1.005f, 1.0}, {2.125f, 2.13}, {-2.125f, -2.13},
        {16777216.0f, 16777216.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.second, DepositComp::LuaAmount(c.first)) << c.first;
}

TEST_F(DepositCompTest, BuyingNeedsAListAndAnIndexInRange)
{
    ASSERT_TRUE(Lua("TestLog('early ' .. tostring(store:BuyProductWithIndex(1, '', 1))) store:OpenPurchaseWeb('p')"));
    Frame();
    EXPECT_EQ(DEPOSIT_NONE, comp->GetState());
    EXPECT_EQ(0u, store.WaitingLoginCodes());
    Log().Clear();
    ListProducts();
    ASSERT_TRUE(
        Lua("TestLog(tostring(store:BuyProductWithIndex(0, '', 1)) .. tostring(store:BuyProductWithIndex(4, '', 1)))"));
    EXPECT_EQ(std::vector<std::string>{"lua falsefalse"}, Lines());
    Log().Clear();
    ASSERT_TRUE(Lua("TestLog(tostring(store:BuyProductWithIndex(3, '&q_from=lobby', 7)) .. "
                    "tostring(store:BuyProductWithIndex(3, '', 7)))"));
    EXPECT_EQ(std::vector<std::string>{"lua truefalse"}, Lines());
    Log().Clear();
    store.AnswerLoginCodes("lc");
    ASSERT_EQ(1u, store.java.size());
    EXPECT_NE(std::string::npos,
              store.java[0].url.find("%26amount%3d1000000%26point%3d50%26prize%3dP3%26q_nPrizeType%3d7&q_from=lobby"));
    Frame();
    EXPECT_EQ(DEPOSIT_BUYING, comp->GetState());
    comp->OnBuyResult(true, "receipt");
    Frame();
    EXPECT_EQ(std::vector<std::string>{"lua bought true 3 [Large] 7"}, Lines());
    Frame();
    EXPECT_EQ(DEPOSIT_IDLE, comp->GetState());
}

TEST_F(DepositCompTest, EachPurchaseGetsExactlyOneResult)
{
    struct Case {
        const char* natives; // in order: o ok, f fail, c closed
        const char* line;
    };
    const Case cases[] = {
        {"o", "lua bought true 0 [] 0"}, // the payment page without a product
        {"f", "lua bought false -1 [] 0"}, {"c", "lua bought false -1 [] 0"}, {"co", "lua bought false -1 [] 0"},
        {"oc", "lua bought true 0 [] 0"},  {"oo", "lua bought true 0 [] 0"},
    };
    ListProducts();
    for (const Case& c : cases) {
        ASSERT_TRUE(Lua("store:OpenPurchaseWeb('page')"));
        store.AnswerLoginCodes("lc");
        Frame();
        ASSERT_EQ(DEPOSIT_BUYING, comp->GetState());
        for (const char* n = c.natives; *n; ++n) {
            if (*n == 'c') {
                comp->WebViewClosed();
            } else {
                comp->OnBuyResult(*n == 'o', "");
            }
        }
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(std::vector<std::string>{c.line}, Lines()) << c.natives;
        EXPECT_EQ(DEPOSIT_IDLE, comp->GetState());
        Log().Clear();
    }
    // No purchase under way: a result reports nothing, and register calls change nothing.
    comp->OnBuyResult(true, "");
    comp->WebViewClosed();
    comp->CancelRegister();
    comp->SuccessRegister("text");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(DEPOSIT_IDLE, comp->GetState());
}

TEST_F(DepositCompTest, APageTheJavaSideRefusesReportsAFailedList)
{
    ListProducts();
    store.javaFound = false;
    ASSERT_TRUE(Lua("store:BuyProductWithIndex(1, '', 1)"));
    store.AnswerLoginCodes("lc");
    ASSERT_TRUE(FramesUntilLine());
    EXPECT_EQ(std::vector<std::string>{"lua list false "}, Lines());
    EXPECT_EQ(DEPOSIT_LIST_FAILED, comp->GetState());
}

TEST_F(DepositCompTest, ALuaErrorInACallbackLeavesTheStoreUsable)
{
    ASSERT_TRUE(Lua("store:SetCallback({OnProductList = function() error('broken list') end, "
                    "OnPurchaseResult = function() end})"));
    ASSERT_TRUE(Lua("store:RequestProductList(true)"));
    // The frame step raises the Lua error; the framework traces it and goes on.
    ASSERT_TRUE(store.content.FramesUntil([this] { return store.TraceMentions("broken list"); }));
    Frame();
    EXPECT_EQ(DEPOSIT_IDLE, comp->GetState());
}

TEST_F(DepositCompTest, StoppingInStateFiveKeepsTheStateAndStartsWithAnEmptyModel)
{
    ListProducts();
    ASSERT_TRUE(Lua("store:BuyProductWithIndex(2, '', 1)"));
    Frame();
    std::shared_ptr<DepositModelAndroid> first = comp->GetModel();
    comp->OnStop();
    EXPECT_FALSE(comp->GetModel());
    comp->OnBuyResult(true, ""); // no model: the purchase failed
    Frame();
    comp->OnStart();
    Frame();
    EXPECT_EQ(DEPOSIT_IDLE, comp->GetState());
    comp->OnStop();
    comp->OnStart();
    std::vector<Qv2::ProductInfo> products;
    EXPECT_NE(first, comp->GetModel());
    EXPECT_FALSE(comp->GetModel()->GetProductList(Qv2::PrizeKind(9, 0), products));
}

} // namespace
