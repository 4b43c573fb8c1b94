// The store model: what it sends to the finance service, the replies it keeps, its events
// and deadlines, receipts cut into pieces, and product groups; offline with byte fixtures
// and against the test server's finance service.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PlatformServer/FinanceService.h"
#include "Qv2/AppStoreModel.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/TraceCapture.h"
#include "UserClient/ModelClock.h"
#include "support/OfflineGame.h"
#include "support/SessionFixture.h"

using namespace Qv2;
using TestSupport::Eventually;

namespace Qv2 {

bool operator==(const AppStoreEvent& a, const AppStoreEvent& b)
{
    return a.kind == b.kind && a.result == b.result;
}

std::ostream& operator<<(std::ostream& out, const AppStoreEvent& e)
{
    return out << "{" << e.kind << ", " << e.result << "}";
}

} // namespace Qv2

namespace {

struct OfflineStore : OfflineGame {
    OfflineStore() : OfflineGame(false), store(session->RequireAppStoreModel()) {}
    // The model's handler, its service client and the session keep each other alive until then.
    ~OfflineStore() { session->ReleaseAllServiceClients(); }

    // The JSON texts of the store commands queued for the finance service.
    std::vector<std::pair<uint8_t, std::string>> TakeStoreCommands()
    {
        std::vector<std::pair<uint8_t, std::string>> commands;
        for (const auto& entry : TakeSent()) {
            EXPECT_EQ(entry.kind, UserClient::KIND_SERVICE);
            EXPECT_EQ(entry.serviceType, 5u);
            EXPECT_TRUE(entry.pass);
            const std::vector<uint8_t> content = ContentOf(entry.command);
            EXPECT_GE(content.size(), 2u);
            EXPECT_EQ(content[0] | (content[1] << 8), static_cast<int>(content.size()) - 2);
            commands.emplace_back(entry.command.GetType(), std::string(content.begin() + 2, content.end()));
        }
        return commands;
    }

    // A reply as the finance service's handler hands it on.
    void Reply(uint8_t type, const std::vector<uint8_t>& content) { store->OnCommand(CommandOf(type, content)); }

    std::vector<AppStoreEvent> TakeEvents()
    {
        std::vector<AppStoreEvent> events;
        AppStoreEvent event;
        while (store->GetIfHasEvent(event)) events.push_back(event);
        return events;
    }

    std::shared_ptr<AppStoreModel> store;
};

std::string Product(const std::string& name, int cents, const std::string& prizeCode = "",
                    const std::string& bonus = "")
{
    std::string json = R"({"reserved":0,"productName":")" + name + R"(","description":"\u5bf6\u77f3",)" +
                       R"("priceInCents":)" + std::to_string(cents) + R"(,"bonusJson":")" + bonus + "\"";
    if (!prizeCode.empty()) json += R"(,"prizeCode":")" + prizeCode + "\"";
    return json + "}";
}

const char* const kTitle = R"({"status":1,"remainingQuota":4,"renewTime":"2026-01-02 03:04:05"})";

} // namespace

TEST(AppStoreModelTest, TheKeyIsWrittenWithTheGameIdWidenedUnsigned)
{
    EXPECT_EQ(UserClientKey().ToJson().ToString(), "{\"gk\":4294967293,\"uct\":0,\"vr\":0}\n");
    UserClientKey key;
    key.gameId = 12;
    key.userClientType = 1057;
    key.registrationFlag = 1;
    EXPECT_EQ(key.ToJson().ToString(), "{\"gk\":12,\"uct\":1057,\"vr\":1}\n");
}

TEST(AppStoreModelTest, AListAskedForAndNeverAnsweredTimesOutOnce)
{
    OfflineStore s;
    AppStoreModel unshared; // its handler could not keep it alive
    EXPECT_THROW(unshared.Start(s.session.get(), UserClientKey()), Nodrik::Exception);
    for (int i = 0; i < 2; ++i) {
        const ProductListAndResult kept = s.store->GetProductList();
        EXPECT_EQ(kept.result, 0);
        EXPECT_TRUE(kept.list.products.empty());
    }
    const auto sent = s.TakeStoreCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], std::make_pair(uint8_t(0x61), std::string("{\"gk\":4294967293,\"uct\":0,\"vr\":0}\n")));
    EXPECT_TRUE(s.TakeEvents().empty());
    ModelClock::Advance(AppStoreModel::kReplyTimeoutMs + 1);
    EXPECT_EQ(s.TakeEvents(), (std::vector<AppStoreEvent>{{2, -2}}));
    ModelClock::Advance(AppStoreModel::kReplyTimeoutMs + 1);
    EXPECT_TRUE(s.TakeEvents().empty());
}

TEST(AppStoreModelTest, ReceiptsAreCutIntoPiecesOfFifteenHundredBytesUnderOneSerialNumber)
{
    struct Case {
        size_t length;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {10, {10}}, {1499, {1499}}, {1500, {1500}}, {1501, {1500, 1}}, {8000, {1500, 1500, 1500, 1500, 1500, 500}},
    };
    OfflineStore s;
    int32_t previousSerial = -1;
    for (const Case& c : cases) {
        std::string receipt(c.length, 'r');
        receipt[c.length - 1] = 'z';
        s.store->SendReceipt(receipt, "T-42");
        const auto sent = s.TakeStoreCommands();
        ASSERT_EQ(sent.size(), c.pieces.size()) << c.length;
        std::string joined;
        int32_t serial = -1;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].first, 0x64);
            JsonValue piece;
            ASSERT_TRUE(piece.TryParse(sent[i].second).first);
            std::string data, transaction;
            bool finished = false;
            int32_t pieceSerial = 0;
            ASSERT_TRUE(piece.QueryString("receiptData", data));
            ASSERT_TRUE(piece.QueryBool("isFinished", finished));
            ASSERT_TRUE(piece.QueryInt("serialNumber", pieceSerial));
            ASSERT_TRUE(piece.QueryString("transactionId", transaction));
            EXPECT_EQ(data.size(), c.pieces[i]) << c.length;
            EXPECT_EQ(finished, i + 1 == sent.size()) << c.length;
            EXPECT_EQ(transaction, "T-42");
            if (i == 0) serial = pieceSerial;
            EXPECT_EQ(pieceSerial, serial);
            joined += data;
        }
        EXPECT_EQ(joined, receipt);
        if (previousSerial >= 0) {
            EXPECT_EQ(serial, previousSerial + 1);
        }
        previousSerial = serial;
    }
    s.store->SendReceipt("abc", "T-43");
    EXPECT_EQ(s.TakeStoreCommands()[0].second,
              "{\"isFinished\":true,\"productType\":0,\"receiptData\":\"abc\",\"serialNumber\":" +
                  std::to_string(previousSerial + 1) + ",\"transactionId\":\"T-43\"}\n");
}

TEST(AppStoreModelTest, SerialNumbersStayUniqueAcrossThreads)
{
    std::vector<uint32_t> taken[4];
    std::vector<std::thread> threads;
    for (auto& list : taken) {
        threads.emplace_back([&list] {
            for (int i = 0; i < 1000; ++i) list.push_back(AppStoreModel::GetAndAddSerialNumber());
        });
    }
    for (auto& t : threads) t.join();
    std::vector<uint32_t> all;
    for (const auto& list : taken) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(AppStoreModelTest, AnOversizeReceiptFailsAtOnceWithItsOwnResult)
{
    OfflineStore s;
    TestSupport::TraceCapture trace;
    s.store->SendReceipt(std::string(8001, 'r'), "T-1");
    EXPECT_TRUE(s.TakeStoreCommands().empty());
    EXPECT_TRUE(trace.Contains("receiving error receipt data, length : 8001"));
    EXPECT_EQ(s.TakeEvents(), (std::vector<AppStoreEvent>{{1, AppStoreModel::kResultRefused}}));
    ModelClock::Advance(AppStoreModel::kReplyTimeoutMs + 1);
    EXPECT_TRUE(s.TakeEvents().empty());
}

TEST(AppStoreModelTest, RepliesAreKeptAndTheNewestEventComesFirst)
{
    OfflineStore s;
    TestSupport::TraceCapture trace;
    s.store->SendReceipt("receipt", "T-1");
    s.Reply(0x60, PlatformTest::JsonItem(R"({"result":3})"));
    EXPECT_TRUE(trace.Contains("FINANCE_S2U_APP_STORE_PERMIT_PURCHASE Query AppStorePurchasePermission Fail."));
    EXPECT_TRUE(trace.Contains("VERBOSE: TryParseJson - Value not exists"));
    EXPECT_TRUE(trace.Contains("  value name: transactionId"));
    EXPECT_EQ(s.store->GetPermission().result, 3);
    s.Reply(0x62, PlatformTest::JsonItem(R"({"productId":"gem.100","result":"soon"})"));
    EXPECT_TRUE(trace.Contains("WARNING: TryParseJson - Value convert failed"));
    s.Reply(0x62, PlatformTest::JsonItem(R"({"productId":"gem.100","result":2})"));
    EXPECT_TRUE(trace.Contains("產品 : gem.100 - 狀態 : 2"));
    s.Reply(0x64, PlatformTest::JsonItem(R"({"result":1,"transactionId":"T-1"})"));
    EXPECT_EQ(s.TakeEvents(), (std::vector<AppStoreEvent>{{1, 1}, {3, 1}, {3, -1}, {1, -1}}));
    EXPECT_EQ(s.store->GetPermission().transactionId, "T-1");
    EXPECT_EQ(s.store->GetQuotaResult().result, 2);

    // The permission deadline was met: no time-out later.
    ModelClock::Advance(AppStoreModel::kReplyTimeoutMs + 1);
    EXPECT_TRUE(s.TakeEvents().empty());

    s.Reply(0x59, {1, 2, 3});
    s.Reply(0x65, {1, 2, 3});
    EXPECT_TRUE(trace.Contains("WARNING: OnCommand - Unknown command"));
    EXPECT_TRUE(trace.Contains("  cmdType: 101, contentLength: 3"));
    EXPECT_EQ(trace.CountFragment("Unknown command"), 1u);
    EXPECT_TRUE(s.TakeEvents().empty());
}

TEST(AppStoreModelTest, AFirstFormListInTwoPartsKeepsEveryItemAndItsTitle)
{
    OfflineStore s;
    s.Reply(0x61, PlatformTest::ListPart(7, false, {Product("gems.10", 99)}));
    EXPECT_TRUE(s.TakeEvents().empty());
    s.Reply(0x61,
            PlatformTest::ListPart(7, true, {Product("gems.50", 399), R"({"reserved":0,"productName":"cut)"}, kTitle));
    EXPECT_EQ(s.TakeEvents(), (std::vector<AppStoreEvent>{{2, 1}}));
    const ProductListAndResult kept = s.store->GetProductList();
    EXPECT_TRUE(s.TakeSent().empty()); // kept: no new query
    EXPECT_EQ(kept.result, 1);
    ASSERT_EQ(kept.list.products.size(), 3u);
    EXPECT_EQ(kept.list.products[0].productName, "gems.10");
    EXPECT_EQ(kept.list.products[1].description, L"寶石");
    EXPECT_EQ(kept.list.products[1].priceInCents, 399);
    EXPECT_EQ(kept.list.products[2].productName, "");
    EXPECT_EQ(kept.list.title.remainingQuota, 4);
    EXPECT_EQ(kept.list.title.renewTime, Nodrik::DateTime::FromParts(2026, 1, 2, 3, 4, 5));
}

TEST(AppStoreModelTest, SecondFormProductsGroupByTheKindOfTheirPrize)
{
    OfflineStore s;
    const std::string bonus = R"({\"bonusScript\":{\"description\":\"+10%\"}})";
    auto item = [](const std::string& product) { return R"({"object":)" + product + "}"; };
    s.Reply(0x63, PlatformTest::ListPart(3, true,
                                         {item(Product("card.1", 199, "00050001", bonus)),
                                          item(Product("gold.1", 250, "00030001", "[1]")),
                                          item(Product("card.2", 500, "00050002"))},
                                         kTitle));
    EXPECT_EQ(s.TakeEvents(), (std::vector<AppStoreEvent>{{2, 1}}));
    Nodrik::ConcurrentMap<PrizeKind, std::vector<ProductInfo>> groups;
    groups.Insert(PrizeKind(9, 0), {});
    s.store->GetProductGroup(groups);
    ASSERT_EQ(groups.Size(), 2u);
    std::vector<ProductInfo> cards, gold;
    ASSERT_TRUE(groups.Find(PrizeKind(5, 0), cards));
    ASSERT_TRUE(groups.Find(PrizeKind(3, 0), gold));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].productName, "card.1");
    EXPECT_EQ(cards[1].productName, "card.2");
    EXPECT_FLOAT_EQ(cards[0].amount, 1.99f);
    EXPECT_EQ(cards[0].currencyId, "USD");
    EXPECT_EQ(cards[0].description, "寶石");
    EXPECT_EQ(cards[0].bonusDesc, "+10%");
    EXPECT_EQ(cards[1].bonusDesc, "");
    ASSERT_EQ(gold.size(), 1u);
    EXPECT_EQ(gold[0].prizeKind, 3);
    EXPECT_EQ(gold[0].bonusDesc, "");
    EXPECT_EQ(s.store->GetProductListV2().listV2.products.size(), 3u);
}

TEST(AppStoreModelTest, StoreFlowsAgainstTheFinanceService)
{
    std::atomic<bool> keyOk{false};
    std::atomic<int> receiptPieces{0};
    Session s(BaseServer([&](Peer& peer) {
        PlatformTest::SendServiceState(peer, 5, 1);
        PlatformTest::ServiceCommand ask;
        if (!PlatformTest::ReadServiceCommand(peer, 5, ask)) return;
        keyOk = ask.type == 0x61 && ask.json == "{\"gk\":12,\"uct\":66593,\"vr\":1}\n";
        PlatformTest::SendFromService(peer, 5, 0x61, PlatformTest::ListPart(1, false, {Product("a", 100)}));
        PlatformTest::SendFromService(peer, 5, 0x61, PlatformTest::ListPart(1, true, {Product("b", 200)}, kTitle));
        for (;;) {
            if (!PlatformTest::ReadServiceCommand(peer, 5, ask)) return;
            if (ask.type != 0x64) break;
            JsonValue piece;
            bool finished = false;
            piece.TryParse(ask.json);
            piece.QueryBool("isFinished", finished);
            ++receiptPieces;
            if (finished) {
                PlatformTest::SendFromService(peer, 5, 0x60,
                                              PlatformTest::JsonItem(R"({"result":1,"transactionId":"T-9"})"));
            }
        }
        // The quota check is answered with text that is not JSON at all.
        PlatformTest::SendFromService(peer, 5, 0x62, PlatformTest::JsonItem("{oops"));
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    auto store = s.session->RequireAppStoreModel();
    EXPECT_EQ(s.session->RequireAppStoreModel(), store);
    store->GetProductList();
    AppStoreEvent event;
    ASSERT_TRUE(Eventually([&] { return store->GetIfHasEvent(event); }));
    EXPECT_EQ(event, (AppStoreEvent{2, 1}));
    EXPECT_TRUE(keyOk);
    EXPECT_EQ(store->GetProductList().list.products.size(), 2u);

    store->SendReceipt(std::string(1501, 'q'), "T-9");
    ASSERT_TRUE(Eventually([&] { return store->GetIfHasEvent(event); }));
    EXPECT_EQ(event, (AppStoreEvent{1, 1}));
    EXPECT_EQ(receiptPieces, 2);
    EXPECT_EQ(store->GetPermission().transactionId, "T-9");

    store->VerifyQuotaCheck("gem.100");
    ASSERT_TRUE(Eventually([&] { return store->GetIfHasEvent(event); }));
    EXPECT_EQ(event, (AppStoreEvent{3, -1}));
    EXPECT_TRUE(s.trace.Contains("FINANCE_S2U_APP_STORE_APPROVE_QUOTA_CHECK Query ApproveQuotaResult Fail."));

    // Released with the service clients: the model no longer hears the service.
    s.session->ReleaseAllServiceClients();
    store->OnCommand(CommandOf(0x59, {}));
    EXPECT_FALSE(store->GetIfHasEvent(event));
    s.session->Disconnect();
    ASSERT_TRUE(s.app.WaitFor("OnDisconnected"));
}

TEST(AppStoreModelTest, TheAppPollsWhileTheWorkerFeeds)
{
    OfflineStore s;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) {
            s.Reply(0x61, PlatformTest::ListPart(i + 1, true, {Product("p", i)}, kTitle));
            s.Reply(0x60, PlatformTest::JsonItem(R"({"result":1,"transactionId":"T"})"));
        }
        done = true;
    });
    AppStoreEvent event;
    while (!done) {
        (void)s.store->GetProductList();
        (void)s.store->GetPermission();
        s.store->GetIfHasEvent(event);
        s.TakeSent();
    }
    worker.join();
    EXPECT_EQ(s.store->GetProductList().list.products.at(0).priceInCents, 999);
}
