// The store against a Java side without AppActivity's Purchase: the page
// cannot open, and the scripts hear a failed list.
#include <gtest/gtest.h>

#include "JvmSupport/JvmRun.h"
#include "Tovera/components/DepositComp.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "support/DepositRun.h"

using namespace Tovera;

namespace {

// Loads a product list normally, then buys a product when Java has no method to open the page. The
// purchase is accepted at first, and the failure shows only after the login code is answered and
// frames have run. It comes through the list callback, so that is the one recorded.
class DepositStubsTest : public TestSupport::JvmTest {};

TEST_F(DepositStubsTest, AMissingPurchaseMethodGivesAFailedEmptyList)
{
    TestSupport::DepositRun store(false);
    store.content.server.Route(TestSupport::DepositRun::LIST_PATH,
                               {TestSupport::WebReply{200, TestSupport::DepositRun::ThreeProducts()}});
    store.Start();
    Baal::GetInstance()->GetCompMgr()->AddComp(COMP_ID_DEPOSIT);
    ASSERT_TRUE(
        store.content.FramesUntil([] { return Baal::GetInstance()->GetCompMgr()->IsStartUp(COMP_ID_DEPOSIT); }));
    auto comp = std::dynamic_pointer_cast<DepositComp>(Baal::GetInstance()->GetCompMgr()->GetComp(COMP_ID_DEPOSIT));
    ASSERT_TRUE(comp);
    std::vector<std::string> results;
    // No purchase callback is given, so a result reported that way would not appear in results.
    comp->SetCallbacks(
        [&](bool ok, const std::vector<Qv2::ProductInfo>& products) {
            results.push_back(std::string(ok ? "true " : "false ") + std::to_string(products.size()));
        },
        nullptr);
    comp->RequestProductList(true);
    ASSERT_TRUE(store.content.FramesUntil([&] { return !results.empty(); }));
    store.content.framework.Frame();
    ASSERT_TRUE(comp->BuyProductWithIndex(1, "", 2));
    store.AnswerLoginCodes("lc");
    store.content.framework.Frames(3);
    // "true 3" is the loaded list; "false 0" is the page that could not open.
    EXPECT_EQ((std::vector<std::string>{"true 3", "false 0"}), results);
    EXPECT_EQ(DEPOSIT_LIST_FAILED, comp->GetState());
    EXPECT_EQ(TestSupport::Lines(), TestSupport::TakeJavaCalls());
}

} // namespace
