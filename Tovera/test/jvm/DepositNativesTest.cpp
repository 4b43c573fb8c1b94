// The store's purchase bridge on a real VM: the page reaches AppActivity's
// Purchase, and the PurchaseAdapter natives, each called from a Java thread,
// lead to one result on the main thread.
#include <gtest/gtest.h>

#include "Engine/JavaBridge.h"
#include "JvmSupport/JvmRun.h"
#include "Tovera/components/DepositComp.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "support/DepositRun.h"

using namespace Tovera;
using TestSupport::Drive;
using TestSupport::Lines;
using TestSupport::TakeJavaCalls;

namespace {

// Takes the store component from a loaded product list through purchases whose page and answers
// pass through Java. SetUp leaves it idle with three products and empty records, so a test sees
// only its own results and calls. A purchase needs its login code answered before Java is asked to
// open the page; the natives then post their news, and frames must run before a result is
// recorded.
class DepositNativesTest : public TestSupport::JvmTest {
protected:
    void SetUp() override
    {
        TestSupport::JvmTest::SetUp();
        store.content.server.Route(TestSupport::DepositRun::LIST_PATH,
                                   {TestSupport::WebReply{200, TestSupport::DepositRun::ThreeProducts()}});
        store.Start();
        Baal::GetInstance()->GetCompMgr()->AddComp(COMP_ID_DEPOSIT);
        ASSERT_TRUE(
            store.content.FramesUntil([] { return Baal::GetInstance()->GetCompMgr()->IsStartUp(COMP_ID_DEPOSIT); }));
        comp = std::dynamic_pointer_cast<DepositComp>(Baal::GetInstance()->GetCompMgr()->GetComp(COMP_ID_DEPOSIT));
        ASSERT_TRUE(comp);
        TestSupport::DepositRun::RecordResults(*comp, results);
        // Buying by index needs a loaded list. The result may be recorded before the state
        // settles, hence the extra frame before the idle check.
        comp->RequestProductList(true);
        ASSERT_TRUE(store.content.FramesUntil([this] { return !results.empty(); }));
        store.content.framework.Frame();
        ASSERT_EQ(DEPOSIT_IDLE, comp->GetState());
        results.clear();
        TakeJavaCalls();
    }
    void TearDown() override
    {
        // The switch is a static on the Java side and outlives a test, so the refusal set by one
        // test is undone here.
        Engine::JavaBridge::CallStaticVoidMethod("org/orvantix/cpp/AppActivity", "setPurchaseTaken", "(Z)V", true);
        TestSupport::JvmTest::TearDown();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) store.content.framework.Frame();
    }

    TestSupport::DepositRun store{false};
    std::shared_ptr<DepositComp> comp;
    std::vector<std::string> results;
};

TEST_F(DepositNativesTest, ThePageReachesJavaAndItsAnswerFromAJavaThreadIsReported)
{
    ASSERT_TRUE(comp->BuyProductWithIndex(3, "&q_from=lobby", 7));
    store.AnswerLoginCodes("lc-1");
    const Lines calls = TakeJavaCalls();
    ASSERT_EQ(1u, calls.size());
    // Position 0 makes this a prefix check; the end of the address and the JSON argument are
    // checked separately below.
    EXPECT_EQ(0u, calls[0].find("Purchase|https://pay.example/buy?lc=lc-1&q=https%3a%2f%2fpay.example"));
    EXPECT_NE(std::string::npos, calls[0].find("&q_from=lobby|{\"amount\":1000000.0,\"lc\":\"lc-1\",\"prizeType\":7}"));
    Frames(1);
    // The receipt holds a character that takes four bytes in UTF-8, so the text conversion from
    // Java is exercised too.
    EXPECT_EQ("", Drive("PurchaseResponse", "receipt \xF0\x9F\x98\x80", "", 0, 0, true));
    EXPECT_TRUE(results.empty()); // nothing on the Java thread
    Frames(3);
    EXPECT_EQ(Lines({"bought true 3 [Large] 7"}), results);
    EXPECT_EQ(DEPOSIT_IDLE, comp->GetState());
}

TEST_F(DepositNativesTest, EachNativeSequenceFromJavaThreadsGivesOneResult)
{
    struct Case {
        std::vector<std::pair<std::string, bool>> natives;
        std::string result;
    };
    // The first native that ends the purchase decides: closing the page before a good response
    // gives a failure with index -1, the reverse order a success. The two register natives do not
    // end it.
    const Case cases[] = {
        {{{"WebViewClosed", false}, {"PurchaseResponse", true}}, "bought false -1 [] 0"},
        {{{"PurchaseResponseNull", false}}, "bought false -1 [] 0"},
        {{{"PurchaseResponse", true}, {"WebViewClosed", false}}, "bought true 1 [Small] 2"},
        {{{"CancelRegister", false}, {"SuccessRegister", false}, {"PurchaseResponse", true}},
         "bought true 1 [Small] 2"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(comp->BuyProductWithIndex(1, "", 2));
        store.AnswerLoginCodes("lc");
        Frames(1);
        // No frame runs between these calls, so the main thread meets the whole sequence at once
        // and must still report a single result.
        for (const auto& native : c.natives) EXPECT_EQ("", Drive(native.first, "text", "", 0, 0, native.second));
        Frames(3);
        EXPECT_EQ(Lines({c.result}), results) << c.natives[0].first;
        results.clear();
    }
    // No purchase under way: nothing is reported.
    Drive("PurchaseResponse", "", "", 0, 0, true);
    Drive("WebViewClosed");
    Frames(3);
    EXPECT_TRUE(results.empty());
}

TEST_F(DepositNativesTest, APageTheJavaSideDeclinesReportsAFailedList)
{
    Engine::JavaBridge::CallStaticVoidMethod("org/orvantix/cpp/AppActivity", "setPurchaseTaken", "(Z)V", false);
    ASSERT_TRUE(comp->BuyProductWithIndex(1, "", 2));
    store.AnswerLoginCodes("lc");
    Frames(3);
    // The refusal arrives as a failed list with no products, not as a failed purchase.
    EXPECT_EQ(Lines({"list false 0"}), results);
    EXPECT_EQ(DEPOSIT_LIST_FAILED, comp->GetState());
}

TEST_F(DepositNativesTest, NativesWithTheStoreGoneDoNothing)
{
    // The login code is left unanswered, so the purchase is still pending when the component is
    // removed.
    ASSERT_TRUE(comp->BuyProductWithIndex(1, "", 2));
    Baal::GetInstance()->GetCompMgr()->RemoveComp(COMP_ID_DEPOSIT);
    // The fixture's comp still holds the object; what is tested is its absence from the manager.
    ASSERT_TRUE(store.content.FramesUntil([] { return !Baal::GetInstance()->GetCompMgr()->GetComp(COMP_ID_DEPOSIT); }));
    for (const char* native : {"PurchaseResponse", "WebViewClosed", "CancelRegister", "SuccessRegister"})
        EXPECT_EQ("", Drive(native, "x", "", 0, 0, true));
    store.AnswerLoginCodes("lc"); // the model is gone: no page
    EXPECT_EQ(Lines(), TakeJavaCalls());
}

} // namespace
