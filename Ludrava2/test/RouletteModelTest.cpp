// The roulette model: its requests, what it keeps of the game's answers and the events it
// gives the controller, read by the app while the worker feeds it.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Qv2/RouletteModel.h"
#include "TestSupport/TraceCapture.h"
#include "support/OfflineGame.h"

using namespace Qv2;
using PlatformTest::PutU16;
using PlatformTest::PutU32;
using PlatformTest::PutWide;

namespace {

// The mutex lets one thread report events while another reads the list.
class EventLog : public RouletteController {
public:
    void OnRouletteEvent(uint32_t event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    // Returns a copy, so the caller compares it without holding the lock.
    std::vector<uint32_t> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<uint32_t> events;
};

// Three scores, then four records of three numbers, a text and a number. The records start with 13
// to 16, so points[3].value1 has to read 16.
std::vector<uint8_t> PlayerInfoBytes(uint32_t a, uint32_t b, uint32_t c)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : {a, b, c}) PutU32(bytes, v);
    for (uint32_t first : {13u, 14u, 15u, 16u}) {
        for (uint32_t v : {first, 1u, 2u}) PutU32(bytes, v);
        PutWide(bytes, "p");
        PutU32(bytes, 3);
    }
    return bytes;
}

// One prize record. The records have no length of their own, so each field must be written for the
// next record to start at the right byte.
std::vector<uint8_t> PrizeBytes(uint32_t id)
{
    std::vector<uint8_t> b;
    PutU32(b, id);
    PutU32(b, 0);
    PutWide(b, "prize");
    PutWide(b, "desc");
    for (int i = 0; i < 5; ++i) PutU32(b, i);
    PlatformTest::PutU8(b, 1);
    PutU32(b, 9);
    return b;
}

} // namespace

TEST(RouletteModelTest, RequestsTravelInPassTypeElevenWithEmptyContents)
{
    OfflineGame g;
    auto roulette = g.game->RequireRouletteModel();
    EXPECT_EQ(g.game->RequireRouletteModel(), roulette);
    roulette->RequestRouletteInfo();
    roulette->RequestRoulettePlate();
    roulette->SendRoulettePlateAck();
    roulette->RequestLeave();
    roulette->RequestNextRound();
    roulette->RequestDouble();
    roulette->SendGotICoinsAck();
    const auto sent = g.TakeSent();
    ASSERT_EQ(sent.size(), 7u);
    // The calls above are made in the order of their types, so request i has type 0x41 + i: the
    // seventh, SendGotICoinsAck, is 0x47. The two zeros after it are the length of the empty
    // contents.
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].kind, UserClient::KIND_GAME);
        EXPECT_TRUE(sent[i].pass);
        EXPECT_EQ(sent[i].gameIndex, OfflineGame::kGameIndex);
        EXPECT_EQ(sent[i].command.GetType(), 11);
        EXPECT_EQ(ContentOf(sent[i].command), (std::vector<uint8_t>{static_cast<uint8_t>(0x41 + i), 0, 0}));
    }
}

TEST(RouletteModelTest, AnswersAreKeptAndReportedToTheController)
{
    OfflineGame g;
    auto roulette = g.game->RequireRouletteModel();
    auto log = std::make_shared<EventLog>();
    roulette->SetController(log);
    TestSupport::TraceCapture trace;

    // The zero in third place is enough to make the scores invalid; with 3 there the same answer
    // is valid.
    roulette->OnCommand(CommandOf(0x41, PlayerInfoBytes(1, 2, 0)));
    EXPECT_FALSE(roulette->IsRouletteScoreValid());
    roulette->OnCommand(CommandOf(0x41, PlayerInfoBytes(1, 2, 3)));
    EXPECT_TRUE(roulette->IsRouletteScoreValid());
    EXPECT_EQ(roulette->GetPlayerInfo().points[3].value1, 16u);

    std::vector<uint8_t> plate;
    PutU32(plate, 5);
    PutU32(plate, 6);
    // The count covers the plate only. Of the three records that follow, 100 and 200 fill the
    // plate and the third, 300, becomes the separate prize.
    PutU16(plate, 2);
    PlatformTest::PutBytes(plate, PrizeBytes(100));
    PlatformTest::PutBytes(plate, PrizeBytes(200));
    PlatformTest::PutBytes(plate, PrizeBytes(300));
    roulette->OnCommand(CommandOf(0x42, plate));
    const RouletteBeginInfo begin = roulette->GetBeginInfo();
    ASSERT_EQ(begin.plate.size(), 2u);
    EXPECT_EQ(begin.plate[1].value1, 200u);
    EXPECT_TRUE(begin.plate[1].flag);
    EXPECT_EQ(begin.prize.value1, 300u);

    std::vector<uint8_t> answer;
    PutU32(answer, 7);
    PutU32(answer, 8);
    roulette->OnCommand(CommandOf(0x43, answer));
    std::vector<uint8_t> next;
    PutU32(next, 4);
    roulette->OnCommand(CommandOf(0x45, next));
    // Two bytes, low one first: 0x34, 0x12 is 0x1234.
    roulette->OnCommand(CommandOf(0x46, {0x34, 0x12}));
    roulette->OnCommand(CommandOf(0x47, {0x10, 0}));
    roulette->OnCommand(CommandOf(0x5F, {}));
    EXPECT_EQ(roulette->GetPlateAnswer().value2, 8u);
    EXPECT_EQ(roulette->GetNextRound(), 4u);
    EXPECT_EQ(roulette->GetDoubleResult(), 0x1234u);
    EXPECT_EQ(roulette->GetGotCoins(), 16u);

    // This command clears the double result and the coins, so both had to be checked before it is
    // fed.
    roulette->OnCommand(CommandOf(0x44, {}));
    EXPECT_EQ(roulette->GetDoubleResult(), 0u);
    EXPECT_EQ(roulette->GetGotCoins(), 0u);
    roulette->OnCommand(CommandOf(0x50, {1, 2, 3}));
    EXPECT_TRUE(trace.Contains("WARNING: OnCommand - Unknown Roulette Command Type "));
    EXPECT_TRUE(trace.Contains(" Command Type : 80"));
    // Events 1 to 7 match the command type minus 0x40, as 0x46 gives 6. The repeated 0x41 is
    // reported twice, and 0x44 adds no 4.
    EXPECT_EQ(log->Events(), (std::vector<uint32_t>{1, 1, 2, 3, 5, 6, 7, 8}));

    // A short answer throws and keeps the earlier one whole.
    EXPECT_THROW(roulette->OnCommand(CommandOf(0x43, {1, 0, 0, 0})), Nodrik::Exception);
    // The four bytes sent would have made value1 a 1. It is still 7, so the answer is read
    // completely before it replaces the stored one.
    EXPECT_EQ(roulette->GetPlateAnswer().value1, 7u);

    // Routed by the session from the game's pass command.
    std::vector<uint8_t> pass{0x45};
    PutU16(pass, 4);
    PutU32(pass, 11);
    // The outer type 11 picks the roulette model; the inner command is 0x45 with a length of 4.
    // The 11 inside is the round number and has nothing to do with the type.
    g.Impl().OnPassCommandFromGame(OfflineGame::kGameIndex, CommandOf(11, pass));
    EXPECT_EQ(roulette->GetNextRound(), 11u);
}

TEST(RouletteModelTest, TheAppReadsWhileTheWorkerFeeds)
{
    OfflineGame g;
    auto roulette = g.game->RequireRouletteModel();
    roulette->SetController(std::make_shared<EventLog>());
    // Filled before the worker starts and only read afterwards, so it needs no lock.
    std::vector<uint8_t> plate;
    PutU32(plate, 5);
    PutU32(plate, 6);
    PutU16(plate, 3);
    // Three records for the plate and a fourth for the prize.
    for (uint32_t id : {1u, 2u, 3u, 4u}) PlatformTest::PutBytes(plate, PrizeBytes(id));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (uint32_t i = 1; i <= 2000; ++i) {
            roulette->OnCommand(CommandOf(0x41, PlayerInfoBytes(i, i, i)));
            roulette->OnCommand(CommandOf(0x42, plate));
            roulette->OnCommand(CommandOf(0x46, {static_cast<uint8_t>(i), 0}));
            roulette->OnCommand(CommandOf(0x44, {}));
        }
        done = true;
    });
    while (!done) {
        const ClientRoulettePlayerInfo info = roulette->GetPlayerInfo();
        // The worker sends the same number for each score, so a copy taken halfway through an
        // update would show two different ones.
        EXPECT_TRUE(info.scores[0] == info.scores[2]);
        const RouletteBeginInfo begin = roulette->GetBeginInfo();
        // Either no plate has arrived yet or all three prizes are there; a size of 1 or 2 would
        // mean the list was seen while being filled.
        EXPECT_TRUE(begin.plate.empty() || begin.plate.size() == 3u);
        (void)roulette->GetDoubleResult();
        (void)roulette->IsRouletteScoreValid();
        // Sends from this thread while the worker feeds. The next line empties the list of sent
        // commands so that it does not grow with each pass.
        roulette->RequestDouble();
        g.TakeSent();
    }
    worker.join();
    // The worker counts from 1 to 2000 and has been joined, so the last answer is in place.
    EXPECT_EQ(roulette->GetPlayerInfo().scores[1], 2000u);
}
