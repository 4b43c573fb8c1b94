/*
 * Plays the finance service towards FinanceComp and checks what the component sends back and what
 * it tells the scripts. Deliver hands a command to the fake client, and the next comp->Process
 * handles it and sends whatever follows. Prizes arrive in command 12, are claimed with 13,
 * confirmed by 14 and reported with 16, while money notices in 19 go straight to the Lua callback.
 * Tests usually call Open first, then compare TakeSent with the expected pairs of type and
 * content, and LuaLines with the callback's output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Tovera/components/FinanceComp.h"
#include "Tovera/components/OnlineSession.h"
#include "support/FakeSession.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Tovera::FinanceComp;

namespace {

typedef std::vector<std::string> Lines;
typedef std::vector<uint8_t> Bytes;

// The text that the callback gets when a result covers several prizes, and with money notices; a
// result with a single prize gives that prize's name instead. Written as bytes so that the source
// file's encoding cannot change it.
const std::string kBig5AutoClaim = "\xA6\xDB\xB0\xCA\xBB\xE2\xA8\xFA";

// Builds received contents in the service's little-endian layouts.
class Content {
public:
    Content() : m_buffer(2056), m_writer(m_buffer.data(), static_cast<uint32_t>(m_buffer.size())) {}
    Content& U8(uint8_t v) { return m_writer.WriteUint8(v), *this; }
    Content& U16(uint16_t v) { return m_writer.WriteUint16(v), *this; }
    Content& U32(uint32_t v) { return m_writer.WriteUint32(v), *this; }
    Content& Text(const std::string& s) { return m_writer.WriteString(s), *this; }
    Content& Wide(const std::wstring& s) { return m_writer.WriteWstring(s), *this; }
    // Seven bytes: a two-byte year, then month, day, hour, minute and second. This one is 2
    // January 2024, 03:04:05.
    Content& Date() { return U16(2024).U8(1).U8(2).U8(3).U8(4).U8(5); }
    Content& Prize(uint32_t id, const std::string& code, uint32_t amount, bool skip = false,
                   const std::wstring& name = L"prize")
    {
        // The fields have no separators, so their order is the format: one missing or out of place
        // shifts all that follow, including the prizes after it.
        U32(id).Text(code).U32(amount).U8(skip ? 1 : 0).Wide(name);
        return Date().Date().Date().U8(0);
    }
    // Copies only the part written so far. The rest of the buffer would otherwise lengthen the
    // command with zeros.
    Bytes Take() const { return Bytes(m_buffer.begin(), m_buffer.begin() + m_writer.GetWrittenSize()); }

private:
    // Must stay declared before m_writer, which is given this buffer's address during
    // construction. For the same reason a copied Content would not be usable: its writer would
    // still refer to the first one's buffer.
    Bytes m_buffer;
    Nodrik::MemoryWriter m_writer;
};

// Always seven slots of one flag byte and a four-byte id, 35 bytes in all. Unused slots carry id
// 0, and ids past the seventh are ignored.
Bytes ClaimResult(const std::vector<uint32_t>& ids)
{
    Content c;
    for (size_t i = 0; i < 7; ++i) c.U8(1).U32(i < ids.size() ? ids[i] : 0);
    return c.Take();
}

// Seven four-byte ids without flags, 28 bytes. Claiming 108 to 112 fills five slots and leaves two
// zeros.
Bytes Claim(const std::vector<uint32_t>& ids)
{
    Content c;
    for (size_t i = 0; i < 7; ++i) c.U32(i < ids.size() ? ids[i] : 0);
    return c.Take();
}

// Eight amounts, of which only the last, at index 7, is filled: the one for currency type 7.
Bytes Report(uint32_t typeSeven)
{
    Content c;
    for (int i = 0; i < 7; ++i) c.U32(0);
    return c.U32(typeSeven).Take();
}

Bytes ContentOf(const Qv2::Command& command)
{
    return Bytes(command.GetContent(), command.GetContent() + command.GetContentLength());
}

Qv2::Currency MakeCurrency(uint32_t type, const std::string& code, const std::wstring& name)
{
    Qv2::Currency currency;
    currency.type = type;
    currency.name = code;
    currency.displayName = name;
    return currency;
}

// Knows one code as a currency code that its currency list lacks.
class InconsistentSession : public FakeSession {
public:
    bool IsCurrency(const std::string& name) const override
    {
        // For this code IsCurrency says yes while the currencies set by the fixture have no entry,
        // which leads the component into its failing lookup.
        return name == "00069999" || FakeSession::IsCurrency(name);
    }
};

class FinanceCompTest : public ::testing::Test {
protected:
    FinanceCompTest() : run("local")
    {
        run.Start();
        session = std::make_shared<InconsistentSession>();
        // Prizes count only in a currency of type 7. The two codes of that type allow a test to
        // show that claiming and confirming treat them differently.
        session->currencies = {MakeCurrency(2, "00020001", L"gold"), MakeCurrency(7, "00060005", L"points"),
                               MakeCurrency(7, "00060006", L"other points")};
        auto held = session;
        // Must be in place before the component is asked whether it can start, since without a
        // session the answer is no.
        Tovera::SetOnlineSessionForTest([held] { return held; });
        comp = std::make_shared<FinanceComp>();
        comp->RegisterLua();
        // Returns whatever comp points to at the time of the call. A test that replaces comp
        // reaches the new object through TestFinance(), while the Lua global "finance" still holds
        // the first one.
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("TestFinance", [this] {
            return comp;
        });
        EXPECT_TRUE(comp->IsReadyToStart());
        comp->OnStart();
        // Set after OnStart, because a start empties the callback.
        EXPECT_TRUE(
            run.Lua("finance = TestFinance()\n"
                    "finance:SetAutoGetPrizeCallback(function(t, a, s) TestLog(t .. ' ' .. a .. ' ' .. s) end)"));
        run.log->Clear(); // the fixture's own start-up lines
    }
    // The provider is global and would otherwise keep handing this test's session to later tests.
    ~FinanceCompTest() override { Tovera::SetOnlineSessionForTest(nullptr); }

    // at() throws when the entry does not exist, where operator[] would quietly add an empty one.
    FakeServiceClient& Service() { return *session->services.at(5); }
    Lines LuaLines() const { return run.log->With("lua "); }
    // Only hands the command over. Its effects show after the next comp->Process, so a test can
    // line up several commands before any is handled.
    void Deliver(uint8_t type, const Bytes& content = Bytes())
    {
        FakeServiceClient& client = Service();
        worker.Run([&client, type, content] {
            client.Deliver(Qv2::Command::FromBytes(type, content.data(), static_cast<uint32_t>(content.size())));
        });
    }
    // Sent commands since the last call, as (type, content).
    std::vector<std::pair<int, Bytes>> TakeSent()
    {
        std::vector<std::pair<int, Bytes>> sent;
        for (const Qv2::Command& command : Service().sent) sent.emplace_back(command.GetType(), ContentOf(command));
        Service().sent.clear();
        return sent;
    }
    // Available service, opening commands sent and taken.
    void Open()
    {
        // State 1 makes the service available. It has to be set before Process, which then sends
        // the opening commands that TakeSent throws away.
        Service().state = 1;
        comp->Process(0);
        TakeSent();
    }
    // Remembers prizes id, id+1, ... of code "00060005" and the given amounts.
    void Remember(uint32_t firstId, const std::vector<uint32_t>& amounts, const std::wstring& name = L"prize")
    {
        Content list;
        // The list number, the mark of the last part and the count of prizes. The number goes up
        // each time so that two lists are not taken for parts of one.
        list.U32(next++).U8(1).U16(static_cast<uint16_t>(amounts.size()));
        for (size_t i = 0; i < amounts.size(); ++i)
            list.Prize(firstId + static_cast<uint32_t>(i), "00060005", amounts[i], false, name);
        Deliver(12, list.Take());
        comp->Process(0); // handles the list and sends the first claim
    }

    FrameworkRun run;
    FakeWorker worker;
    std::shared_ptr<InconsistentSession> session;
    std::shared_ptr<FinanceComp> comp;
    uint32_t next = 1;
};

typedef std::vector<std::pair<int, Bytes>> Sent;

TEST_F(FinanceCompTest, OpeningCommandsWaitForTheServiceThenGoOnce)
{
    EXPECT_EQ(Service().Keys(), std::vector<std::string>({"FinanceClient"}));
    comp->Process(0);
    comp->Process(0);
    Service().state = 1;
    EXPECT_TRUE(TakeSent().empty()); // state 0: nothing sent, nothing lost
    comp->Process(0);
    // The content of command 17 is the number 18 in four bytes, low byte first.
    EXPECT_EQ(TakeSent(), Sent({{11, {}}, {17, {18, 0, 0, 0}}}));
    comp->Process(0);
    EXPECT_TRUE(TakeSent().empty());

    // A later start of the same object opens a client again but no opening commands.
    comp->OnStop();
    EXPECT_TRUE(Service().Keys().empty());
    comp->OnStart();
    comp->Process(0);
    EXPECT_TRUE(TakeSent().empty());
}

// Kinds 1 and 5 ask for the list at once and pass their own number along, and kind 2 asks for
// nothing. Command 16 asks as well, with the kind received before it or 0 if there was none. After
// 1, 1, 5 and a command 16 there is still one request, carrying the first kind.
TEST_F(FinanceCompTest, PrizeKindsDecideWhenTheListIsRequested)
{
    struct Case {
        std::vector<uint8_t> kinds; // replies 11 in order
        bool listAvailable;         // then a command 16
        Sent sent;
    };
    const Case cases[] = {
        {{1}, false, {{12, {1}}}},      {{5}, false, {{12, {5}}}}, {{2}, false, {}},
        {{3}, true, {{12, {3}}}},       {{4}, true, {{12, {4}}}},  {{}, true, {{12, {0}}}},
        {{1, 1, 5}, true, {{12, {1}}}}, // at most once
    };
    for (const Case& c : cases) {
        comp->OnStop();
        // A new component for each case, so that a request made in the last one does not count;
        // the old one is stopped first.
        comp = std::make_shared<FinanceComp>();
        comp->OnStart();
        Open();
        for (uint8_t kind : c.kinds) Deliver(11, {kind});
        if (c.listAvailable) Deliver(16);
        comp->Process(0);
        EXPECT_EQ(TakeSent(), c.sent) << "case " << (&c - cases);
    }
}

// Seventeen prizes arrive out of order in two parts and five do not qualify, which leaves twelve.
// Claims go out in ascending order of id, seven at most: 101 to 107, then 108 to 112 with two
// empty slots.
TEST_F(FinanceCompTest, TwelvePrizesAreClaimedSevenThenFive)
{
    Open();
    // Two parts of one list; prizes that do not qualify mixed in.
    Content first, second;
    // The count includes the two prizes that do not qualify: six and two here, six and three in
    // the second part.
    first.U32(1).U8(0).U16(8);
    for (uint32_t id : {112u, 103u, 111u, 101u, 110u, 105u}) first.Prize(id, "00060005", 10);
    first.Prize(50, "00020001", 10);       // currency of type 2
    first.Prize(51, "00060005", 10, true); // skip flag
    second.U32(1).U8(1).U16(9);
    for (uint32_t id : {104u, 102u, 109u, 107u, 108u, 106u}) second.Prize(id, "00060005", 10);
    second.Prize(52, "00060005", 0);  // no amount
    second.Prize(53, "00090001", 10); // not a currency
    second.Prize(54, "00069999", 10); // a currency code without a currency
    Deliver(12, first.Take());
    comp->Process(0);
    EXPECT_TRUE(TakeSent().empty()); // the list is not complete yet
    // Empties the trace, so that the lines searched below come from the second part alone.
    run.TakeTrace();
    Deliver(12, second.Take());
    comp->Process(0);
    EXPECT_EQ(comp->GetRememberedCount(), 12u);
    const Lines trace = run.TakeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "FAIL: Find - CurrencyType does not exist"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "  PrizeCode: 00069999"), trace.end());
    EXPECT_EQ(TakeSent(), Sent({{13, Claim({101, 102, 103, 104, 105, 106, 107})}}));
    comp->Process(0);
    EXPECT_TRUE(TakeSent().empty()); // one claim at a time

    Deliver(14, ClaimResult({101, 102, 103, 104, 105, 106, 107}));
    comp->Process(0); // the result, then the next claim in the same pass
    // Seven prizes of 10 make 70. The report on the finished claim goes out before the next claim.
    EXPECT_EQ(TakeSent(), Sent({{16, Report(70)}, {13, Claim({108, 109, 110, 111, 112})}}));
    EXPECT_EQ(LuaLines(), Lines({"lua 7 70 " + kBig5AutoClaim}));
}

// Amounts are summed over the prizes that the result names and that are still remembered. With 100
// and 50 remembered and a result of 0 and 2, only prize 2 matches: the sum is 50, its own name is
// passed on, and prize 1 is claimed again at once.
TEST_F(FinanceCompTest, ClaimResultsSumTheirMatchesAndNameASingleOne)
{
    struct Case {
        std::vector<uint32_t> amounts; // prizes 1, 2, ...
        std::vector<uint32_t> result;
        uint32_t sum;
        std::string text;
        std::vector<uint32_t> left; // claimed again in the same pass
    };
    const std::string name = "\xE7\x8D\x8E\xE9\x87\x91"; // the UTF-8 of the wide name below
    const Case cases[] = {
        {{250}, {1}, 250, name, {}},
        {{250}, {1, 1}, 250, name, {}}, // the same id twice counts once
        {{100, 50}, {2, 1}, 150, kBig5AutoClaim, {}},
        {{100, 50}, {0, 2}, 50, name, {1}},
    };
    for (const Case& c : cases) {
        comp->OnStop();
        comp = std::make_shared<FinanceComp>();
        comp->OnStart();
        // Goes through TestFinance() because the global "finance" still means the fixture's first
        // component.
        ASSERT_TRUE(
            run.Lua("TestFinance():SetAutoGetPrizeCallback(function(t, a, s) TestLog(t .. ' ' .. a .. ' ' .. s) end)"));
        run.log->Clear();
        Open();
        Remember(1, c.amounts, L"\u734E\u91D1");
        TakeSent();
        Deliver(14, ClaimResult(c.result));
        comp->Process(0);
        Sent sent = {{16, Report(c.sum)}};
        if (!c.left.empty()) sent.push_back({13, Claim(c.left)});
        EXPECT_EQ(TakeSent(), sent) << "case " << (&c - cases);
        EXPECT_EQ(LuaLines(), Lines({"lua 7 " + std::to_string(c.sum) + " " + c.text})) << "case " << (&c - cases);
        EXPECT_EQ(comp->IsClaimOutstanding(), !c.left.empty());
    }
}

TEST_F(FinanceCompTest, AClaimWithoutAMatchOrWithoutAResultIsMadeAgainAfterThePause)
{
    Open();
    Remember(1, {10, 20});
    EXPECT_EQ(TakeSent(), Sent({{13, Claim({1, 2})}}));

    // A result that confirms none of them: nothing sent, nothing called, and
    // the same claim again once the pause is over.
    Deliver(14, ClaimResult({9}));
    comp->Process(0);
    EXPECT_FALSE(comp->IsClaimOutstanding());
    // Process takes the seconds that have passed. The two halves must add up to the full time, so
    // if the constant is a whole number it has to be even.
    comp->Process(FinanceComp::CLAIM_TIMEOUT_SECONDS / 2);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(LuaLines().empty());
    comp->Process(FinanceComp::CLAIM_TIMEOUT_SECONDS / 2);
    EXPECT_EQ(TakeSent(), Sent({{13, Claim({1, 2})}}));

    // No result at all: claimed again after the time-out.
    comp->Process(FinanceComp::CLAIM_TIMEOUT_SECONDS - 1);
    EXPECT_TRUE(TakeSent().empty());
    comp->Process(1);
    EXPECT_EQ(TakeSent(), Sent({{13, Claim({1, 2})}}));

    Deliver(14, ClaimResult({1, 2}));
    comp->Process(0);
    EXPECT_EQ(TakeSent(), Sent({{16, Report(30)}}));
    EXPECT_EQ(comp->GetRememberedCount(), 0u);
}

// Both currencies are of type 7, so both prizes are claimed together, but a result is counted only
// for code 00060005. The sum is 60 and not 100, and prize 1 stays remembered and is claimed again.
TEST_F(FinanceCompTest, ResultsPassOverPrizesOfAnotherCode)
{
    Open();
    Content list;
    list.U32(1).U8(1).U16(2).Prize(1, "00060006", 40).Prize(2, "00060005", 60);
    Deliver(12, list.Take());
    comp->Process(0);
    EXPECT_EQ(TakeSent(), Sent({{13, Claim({1, 2})}}));
    Deliver(14, ClaimResult({1, 2}));
    comp->Process(0);
    EXPECT_EQ(TakeSent(), Sent({{16, Report(60)}, {13, Claim({1})}}));
    EXPECT_EQ(comp->GetRememberedCount(), 1u);
}

TEST_F(FinanceCompTest, MoneyAttainedNoticesReachTheScriptsForTypeSevenFivePerFrame)
{
    Content notice;
    // Four numbers lead the notice, then come the count, three numbers for each entry starting
    // with type and amount, and two closing numbers. Only the entries of type 7 reach the
    // callback, so the 11 of type 2 does not appear.
    notice.U32(1).U32(2).U32(3).U32(4).U16(3);
    notice.U32(2).U32(11).U32(0).U32(7).U32(22).U32(0).U32(7).U32(33).U32(0);
    notice.U32(5).U32(6);
    Deliver(19, notice.Take());
    comp->Process(0);
    EXPECT_EQ(LuaLines(), Lines({"lua 7 22 " + kBig5AutoClaim, "lua 7 33 " + kBig5AutoClaim}));

    run.log->Clear();
    // Eight notices against a limit of five for one Process: five lines after the first call and
    // eight after the second. The amounts run from 0 to 7, so the last line shows that the order
    // was kept.
    for (uint32_t i = 0; i < 8; ++i) {
        Content one;
        one.U32(0).U32(0).U32(0).U32(0).U16(1).U32(7).U32(i).U32(0).U32(0).U32(0);
        Deliver(19, one.Take());
    }
    comp->Process(0);
    EXPECT_EQ(LuaLines().size(), 5u);
    comp->Process(0);
    EXPECT_EQ(LuaLines().size(), 8u);
    EXPECT_EQ(LuaLines().back(), "lua 7 7 " + kBig5AutoClaim);
}

TEST_F(FinanceCompTest, ShortIgnoredAndFailingCommandsCostOnlyThemselves)
{
    Open();
    Content notice;
    notice.U32(0).U32(0).U32(0).U32(0).U16(1).U32(7).U32(5).U32(0).U32(0).U32(0);
    const Bytes good = notice.Take();
    // One byte less than the 35 of a full result, so the whole result must be dropped even though
    // its first slot is complete.
    Bytes shortResult = ClaimResult({1});
    shortResult.pop_back();
    Content hugeCount;
    // Announces 65535 entries but holds only the start of one, so the count must not be believed
    // without the bytes to match.
    hugeCount.U32(0).U32(0).U32(0).U32(0).U16(0xFFFF).U32(7);
    Bytes badDate = Content().U32(1).U8(1).U16(1).U32(1).Text("00060005").U32(5).U8(0).Wide(L"x").Take();
    // Year 2024 as E8 07, low byte first, and then a month of 13. The prize is sound up to this
    // date, yet nothing of the list may be remembered.
    const Bytes month13 = {0xE8, 0x07, 13, 1, 0, 0, 0};
    badDate.insert(badDate.end(), month13.begin(), month13.end());

    ASSERT_TRUE(run.Lua("finance:SetAutoGetPrizeCallback(function(t, a, s) error('script fault ' .. a) end)"));
    Deliver(19, good); // the script fails: traced, the next task still runs
    comp->Process(0);
    const Lines failure = run.TakeTrace();
    EXPECT_TRUE(std::any_of(failure.begin(), failure.end(),
                            [](const std::string& line) { return line.find("script fault 5") != std::string::npos; }));
    ASSERT_TRUE(run.Lua("finance:SetAutoGetPrizeCallback(function(t, a, s) TestLog(t .. ' ' .. a) end)"));
    // The content is a valid claim result, so a component that mistook one of these types for a 14
    // would have something to act on.
    for (uint8_t type : {13, 15, 17, 18}) Deliver(type, ClaimResult({1}));
    Deliver(14, shortResult);
    Deliver(19, hugeCount.Take());
    Deliver(12, badDate);
    Deliver(11, {});
    Deliver(19, good);
    // Nine commands are waiting and one pass handles five, so two passes are enough.
    for (int i = 0; i < 2; ++i) comp->Process(0);
    // One line only, from the good notice delivered last: the commands before it neither reached
    // the script nor held it up.
    EXPECT_EQ(LuaLines(), Lines({"lua 7 5"}));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(comp->GetRememberedCount(), 0u);
    EXPECT_FALSE(run.TakeTrace().empty());
}

TEST_F(FinanceCompTest, TheStartEmptiesTheCallbackAndStopCutsTheService)
{
    comp->OnStop();
    comp->OnStart();
    // Without a callback the notice must pass without any effect; the one set by the fixture did
    // not outlive the restart.
    Deliver(19, Content().U32(0).U32(0).U32(0).U32(0).U16(1).U32(7).U32(5).U32(0).U32(0).U32(0).Take());
    comp->Process(0);
    EXPECT_TRUE(LuaLines().empty());

    ASSERT_TRUE(run.Lua("finance:SetAutoGetPrizeCallback(function(t, a, s) TestLog('late ' .. a) end)"));
    comp->OnStop();
    EXPECT_TRUE(Service().Keys().empty());
    comp->Process(0);
    // The opening commands have never been sent in this test. A client still held after the stop
    // would send them now that the service is available.
    Service().state = 1;
    comp->Process(0);
    EXPECT_TRUE(TakeSent().empty()); // no service client held: nothing sent
    EXPECT_TRUE(LuaLines().empty());
}

TEST_F(FinanceCompTest, NoSessionNoStart)
{
    // A provider that returns null stands for having no session. The component has to report that
    // it is not ready and must not use the pointer.
    Tovera::SetOnlineSessionForTest([] { return std::shared_ptr<Qv2::IUserClient>(); });
    EXPECT_FALSE(std::make_shared<FinanceComp>()->IsReadyToStart());
}

} // namespace
