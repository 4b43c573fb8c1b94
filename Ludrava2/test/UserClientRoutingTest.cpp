// Where the base server's commands go once a session is up: join answers to the right
// game client, currency updates, exchanges, service clients and service events, and the
// replies the socket thread hands to the app directly.

#include <gtest/gtest.h>

#include <atomic>

#include "Nodrik/Exception.h"
#include "TestSupport/Eventually.h"
#include "support/SessionFixture.h"

using TestSupport::Eventually;

namespace {

Bytes ServiceEventBytes(uint8_t eventType, std::initializer_list<uint8_t> data, const Bytes& tail)
{
    Bytes b{eventType, 5};
    PlatformTest::PutU16(b, static_cast<uint16_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    PlatformTest::PutBytes(b, tail);
    return b;
}

} // namespace

TEST(UserClientRoutingTest, JoinAnswersReachTheClientThatAskedAndAnInvalidIndexFailsTheJoin)
{
    Session s(BaseServer([](Peer& peer) {
        Packet p;
        for (int i = 0; i < 3; ++i) {
            if (!peer.ReadType(0x12, p)) return;
        }
        // Answered out of order; the third names a slot the session does not have.
        peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 1, 20001, "Bravo", "B"));
        peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 0, 10001, "Alpha", "A"));
        peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 8, 30001, "Charlie", "C"));
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    GameRecorder alphaApp, bravoApp, charlieApp;
    auto alpha = s.session->CreateGameClient(&alphaApp);
    auto bravo = s.session->CreateGameClient(&bravoApp);
    auto charlie = s.session->CreateGameClient(&charlieApp);
    alpha->Join("Alpha", ReleaseVersion{});
    bravo->Join("Bravo", ReleaseVersion{});
    charlie->Join("Charlie", ReleaseVersion{});
    EXPECT_THROW(alpha->Join("Alpha", ReleaseVersion{}), Nodrik::Exception);

    ASSERT_TRUE(alphaApp.WaitFor("OnJoined"));
    ASSERT_TRUE(bravoApp.WaitFor("OnJoined"));
    ASSERT_TRUE(charlieApp.WaitFor("OnJoinFailed"));
    EXPECT_EQ(alpha->GetGameIndex(), 0u);
    EXPECT_EQ(alpha->GetThemeId(), 10001u);
    EXPECT_EQ(bravo->GetGameIndex(), 1u);
    EXPECT_EQ(bravo->GetThemeId(), 20001u);
    EXPECT_FALSE(charlie->IsJoined());
    EXPECT_TRUE(s.trace.Contains("WARNING: PermitJoinGame - Invalid game index"));
    EXPECT_EQ(charlieApp.ThreadOf("OnJoinFailed"), kWorkerThread);
}

TEST(UserClientRoutingTest, CurrencyUpdatesSkipUnknownCurrenciesAndAShortCommandClosesTheSession)
{
    Session s(BaseServer([](Peer& peer) {
        Packet p;
        if (!peer.ReadType(0x2a, p)) return;
        Bytes refill;
        PlatformTest::PutU32(refill, 900);
        PlatformTest::PutU16(refill, 2);
        PlatformTest::PutBytes(refill, PlatformTest::CurrencyPayload({7, "GLD", 1}));
        PlatformTest::PutBytes(refill, PlatformTest::CurrencyPayload({2, "DIA", 55}));
        peer.Send(0x19, refill);
        peer.Send(0x2a, Payload({42, 0, 0, 0}));
        if (!peer.ReadType(0x2a, p)) return;
        peer.Send(0x19, Payload({1, 2})); // cut short inside the money value
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    s.session->QueryDepositValue();
    ASSERT_TRUE(Eventually([&] { return s.session->GetMoney(CURRENCY_TYPE_MONEY) == 900; }));
    EXPECT_EQ(s.session->GetDiamond(), 55);
    EXPECT_TRUE(s.trace.Contains("WARNING: OnCurrencyRefill - CurrencyType does not exist"));
    EXPECT_TRUE(s.session->IsConnected());
    EXPECT_THROW(s.session->GetMoney(static_cast<CurrencyType>(7)), Nodrik::Exception);

    s.session->QueryDepositValue();
    ASSERT_TRUE(s.app.WaitFor("OnDisconnected"));
    EXPECT_TRUE(s.trace.Contains("WARNING: OnCommand - Callbacks process command failed"))
        << ::testing::PrintToString(s.trace.Texts());
    EXPECT_EQ(s.session->GetMoney(CURRENCY_TYPE_MONEY), 900);
    EXPECT_EQ(s.session->GetDisconnectReason(), 5u);
}

TEST(UserClientRoutingTest, ExchangeChecksTheAmountAndTheReplyComesBackByThemeId)
{
    std::atomic<bool> requestOk{false};
    Session s(BaseServer([&](Peer& peer) {
        Packet p;
        if (!peer.ReadType(0x12, p)) return;
        peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 3, 120001, "Mahjong", "M"));
        if (!peer.ReadType(0x17, p)) return;
        // [u32 source][u32 target][i32 amount][u32 theme id]
        requestOk = p.payload == Payload({2, 0, 0, 0, 1, 0, 0, 0, 30, 0, 0, 0, 0xC1, 0xD4, 0x01, 0});
        Bytes reply{0};
        for (uint32_t v : {0u, 2u, 1u, 30u, 300u, 120001u}) PlatformTest::PutU32(reply, v);
        peer.Send(0x1c, reply);
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    GameRecorder gameApp;
    auto game = s.session->CreateGameClient(&gameApp);
    game->Join("Mahjong", ReleaseVersion{});
    ASSERT_TRUE(gameApp.WaitFor("OnJoined"));

    struct Refused {
        int amount;
        const char* text;
    };
    for (const Refused r : {Refused{0, "Invalid argument"}, Refused{-5, "Invalid argument"},
                            Refused{41, "Check failed \"amount <= m_userClient->GetMoney( source )\""}}) {
        try {
            game->ExchangeCurrency(CURRENCY_TYPE_DIAMOND, CURRENCY_TYPE_MONEY, r.amount);
            ADD_FAILURE() << "accepted " << r.amount;
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ(e.GetText(), r.text) << r.amount;
        }
    }
    EXPECT_THROW(game->ExchangeCurrency(static_cast<CurrencyType>(9), CURRENCY_TYPE_MONEY, 1), Nodrik::Exception);
    game->ExchangeCurrency(CURRENCY_TYPE_DIAMOND, CURRENCY_TYPE_MONEY, 30);
    ASSERT_TRUE(gameApp.WaitFor("OnCurrencyExchanged"));
    EXPECT_EQ(gameApp.ThreadOf("OnCurrencyExchanged"), kWorkerThread);
    EXPECT_TRUE(requestOk);
    EXPECT_EQ(gameApp.LastReply().targetAmount, 300u);
    EXPECT_EQ(gameApp.LastReply().themeId, 120001u);
    EXPECT_EQ(s.baseServer.CountReceived(0x17), 1u);
}

TEST(UserClientRoutingTest, ServiceClientSendsWhileAvailableAndFansCommandsOutInKeyOrder)
{
    std::atomic<bool> envelopeOk{false};
    Session s(BaseServer([&](Peer& peer) {
        Packet p;
        if (!peer.ReadType(0x29, p)) return;
        peer.Send(0x15, Payload({5, 1}));
        if (!peer.ReadType(0xA8, p)) return;
        envelopeOk = p.payload == PlatformTest::Envelope(5, 0x60, Payload({7}));
        peer.Send(0xA0, PlatformTest::Envelope(5, 0x61, Payload({1, 2})));
        peer.Send(0x15, Payload({5, 2})); // never taken over
        // Three events: a roulette event, an unknown type that stops the list, and one more.
        Bytes events;
        PlatformTest::PutU16(events, 3);
        PlatformTest::PutBytes(events, ServiceEventBytes(2, {9}, Payload({0x34, 0x12})));
        PlatformTest::PutBytes(events, ServiceEventBytes(3, {}, {}));
        PlatformTest::PutBytes(events, ServiceEventBytes(8, {}, {}));
        peer.Send(0xA1, PlatformTest::Envelope(5, 0, events));
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    auto service = s.session->CreateServiceClient(SERVICE_TYPE_FINANCE);
    EXPECT_EQ(s.session->CreateServiceClient(SERVICE_TYPE_FINANCE), service);
    CallLog handlers;
    service->AddCommandHandler("b", [&](const Command&) { handlers.Add("b"); });
    service->AddCommandHandler("a", [&](const Command& c) { handlers.Add(c.GetType() == 0x61 ? "a" : "a?"); });
    EXPECT_THROW(service->AddCommandHandler("a", [](const Command&) {}), Nodrik::Exception);
    std::atomic<uint32_t> stateChanges{0};
    service->SetChangeStateHandler([&](ServiceUserState state) { stateChanges += state; });

    service->SendCommand(Command(0x60, uint8_t(7)));
    EXPECT_TRUE(s.trace.Contains("WARNING: SendCommand - Service is not available!!!"));
    s.session->QueryTapjoyState();
    ASSERT_TRUE(Eventually([&] { return service->GetState() == 1; }));
    // The state handler runs on the worker thread, a moment after the state changed.
    ASSERT_TRUE(Eventually([&] { return stateChanges == 1u; }));
    service->SendCommand(Command(0x60, uint8_t(7)));
    ASSERT_TRUE(handlers.WaitFor("b"));
    EXPECT_EQ(handlers.Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(handlers.ThreadOf("a"), kWorkerThread);
    EXPECT_TRUE(envelopeOk);

    ASSERT_TRUE(s.app.WaitFor("OnServiceEvent"));
    EXPECT_EQ(s.app.ThreadOf("OnServiceEvent"), kWorkerThread);
    ASSERT_TRUE(Eventually([&] { return s.trace.ContainsFragment("Service event is NULL"); }));
    const auto events = s.app.Events();
    ASSERT_EQ(events.size(), 1u);
    auto roulette = std::dynamic_pointer_cast<RouletteEvent>(events[0]);
    ASSERT_TRUE(roulette);
    EXPECT_EQ(roulette->GetScore(), 0x1234);
    EXPECT_EQ(service->GetState(), 1u);
    EXPECT_EQ(stateChanges, 1u);

    s.session->ReleaseAllServiceClients();
    EXPECT_EQ(service->GetUserClient(), s.session);
}

TEST(UserClientRoutingTest, QuickRepliesReachTheAppOnTheSocketThread)
{
    Session s(BaseServer([](Peer& peer) {
        Packet p;
        if (!peer.ReadType(0x1d, p) || p.payload != Payload({1, 4})) return;
        Bytes page{0, 4};
        PlatformTest::PutString(page, "https://example.invalid/p");
        peer.Send(0x23, page);
        if (!peer.ReadType(0x28, p) || p.payload != Payload({1, 6, 1})) return;
        Bytes failed{3, 6, 1};
        PlatformTest::PutString(failed, "");
        peer.Send(0x28, failed); // a refused request reports nothing
        Bytes code{0, 6, 1};
        PlatformTest::PutString(code, "LC-1");
        peer.Send(0x28, code);
        if (!peer.ReadType(0x1a, p)) return;
        Bytes stats;
        PlatformTest::PutString(stats, "Mahjong");
        PlatformTest::PutU8(stats, 2);
        PlatformTest::PutU16(stats, 0);
        peer.Send(0x1f, stats);
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    s.session->LaunchWebPage(4, 1);
    ASSERT_TRUE(s.app.WaitFor("OnReplyWebPage"));
    EXPECT_EQ(s.app.ThreadOf("OnReplyWebPage"), kSocketThread);
    EXPECT_EQ(s.app.LastText(), "https://example.invalid/p:4:1");
    s.session->QueryLcEncode(6, true);
    ASSERT_TRUE(s.app.WaitFor("OnReplyLcEncode"));
    EXPECT_EQ(s.app.Count("OnReplyLcEncode"), 1u);
    EXPECT_EQ(s.app.ThreadOf("OnReplyLcEncode"), kSocketThread);
    EXPECT_EQ(s.app.LastText(), "LC-1:6:1");
    s.session->QueryCareerStats("Mahjong");
    ASSERT_TRUE(s.app.WaitFor("OnReplyCareerStats"));
    EXPECT_EQ(s.app.ThreadOf("OnReplyCareerStats"), kWorkerThread);
    EXPECT_EQ(s.app.LastText(), "Mahjong:3");
}
