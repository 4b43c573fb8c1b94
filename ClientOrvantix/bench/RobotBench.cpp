// Times the robot's decisions over a fixed set of positions and prints a
// signature of every answer, which changes only when a decision changes.
//
//   RobotBench            all positions
//   RobotBench --smoke    a small subset (what ctest runs)
//   RobotBench --plain    the discard search in its plain order, for comparison
//   RobotBench --only N   time only the decision named N (for profiling)
//   RobotBench --position I   only position I (for profiling)
//   RobotBench --expect FILE  fails when the signature differs from the one
//                         FILE records for this run ("full" or "smoke"); the
//                         smoke run under ctest checks RobotBench.signature
#include "AI/Core/RobotCore.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Pelanbo;

// Seeds of the random deals, and one-suit hands that make the deepest
// groupings and the longest wait lists (13 tiles, then the drawn tile).
const std::uint32_t kDealSeeds[] = {20261226u, 4101u, 4105u};
// The full run has 3 * 3200 dealt positions plus 8 fixed and 600 random one-suit hands, 10208 in
// all; the smoke run has 3 * 60 + 8 + 30 = 218.
const int kDealsPerSeed = 3200;
const int kRandomOneSuitDeals = 600;

// MakePositions takes these codes out of a full wall one copy at a time, so a row may hold no code
// more than four times and none that FullWall does not produce; std::find would return end(),
// which erase must not be given.
const unsigned char kOneSuitHands[][14] = {
    {0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x08, 0x08, 0x04},
    {0x10, 0x11, 0x11, 0x12, 0x12, 0x13, 0x13, 0x14, 0x14, 0x15, 0x15, 0x16, 0x16, 0x17},
    {0x21, 0x21, 0x22, 0x22, 0x23, 0x23, 0x24, 0x24, 0x25, 0x25, 0x26, 0x26, 0x27, 0x28},
    {0x00, 0x01, 0x01, 0x02, 0x02, 0x02, 0x03, 0x03, 0x03, 0x04, 0x04, 0x05, 0x06, 0x07},
    {0x12, 0x12, 0x12, 0x13, 0x13, 0x13, 0x14, 0x14, 0x14, 0x15, 0x15, 0x15, 0x16, 0x16},
    {0x20, 0x21, 0x22, 0x22, 0x23, 0x23, 0x24, 0x24, 0x24, 0x25, 0x26, 0x26, 0x27, 0x28},
    {0x01, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0x07, 0x07, 0x08, 0x08},
    {0x10, 0x10, 0x11, 0x11, 0x12, 0x12, 0x14, 0x14, 0x15, 0x15, 0x16, 0x16, 0x18, 0x18},
};

// The values index kDecisionNames, times and slowest, and main runs the decisions in this order.
// The answers enter the signature in that order too, so moving or inserting an entry changes the
// signature even when the robot decides as before.
enum Decision { DESERT1, DESERT2, SO_CARD, TIN, TAKE, DECISION_COUNT };
const char* const kDecisionNames[DECISION_COUNT] = {"CountPlayerDesert1MJ", "CountPlayerDesert2MJ", "CountPlayerSoCard",
                                                    "GetPlayerTinMJ", "CountPlayerTakeMJ"};

// Opens the robot's inherited state to the bench, so a position can be set up directly instead of
// being played out. Positions are held as plain values: main assigns one to a working robot before
// each run, and the stored one stays as dealt.
class BenchRobot : public RobotCore {
public:
    void UsePlainSearch() { m_bPruneBeforeSave = false; }
    void SetClaims(bool chi, bool pon, bool kan, bool listen, bool win)
    {
        m_bPlayerCanChi = chi;
        m_bPlayerCanPon = pon;
        m_bPlayerCanGun = kan;
        m_bPlayerCanListen = listen;
        m_bPlayerCanWho = win;
    }
    void AddDiscard(USER seat, unsigned char tile)
    {
        UserCard& card = m_aUserCard[seat];
        if (card.m_ucSeaCardPoint < kSeaSlots) card.m_aucSeaCard[card.m_ucSeaCardPoint++] = tile;
    }
};

// A draw from the generator that does not depend on the library's distributions.
std::uint32_t Below(std::mt19937& rng, std::uint32_t n)
{
    // The standard fixes the number sequence of mt19937 for a seed, but not how distributions or
    // std::shuffle use it, so the modulo keeps the draws repeatable. A raw value of 10 with n = 4
    // gives 2; n must not be 0.
    return static_cast<std::uint32_t>(rng() % n);
}

void Shuffle(std::vector<unsigned char>& tiles, std::mt19937& rng)
{
    // Walks from the back and swaps each place with one at or before it. It uses size - 1 draws,
    // 135 for a full wall, so a changed loop shifts the later draws of the same generator and with
    // them the positions that follow.
    for (std::size_t i = tiles.size(); i > 1; --i)
        std::swap(tiles[i - 1], tiles[Below(rng, static_cast<std::uint32_t>(i))]);
}

std::vector<unsigned char> FullWall()
{
    std::vector<unsigned char> wall;
    for (int k = 0; k < kKindCount; ++k)
        for (int i = 0; i < 4; ++i) wall.push_back(KindToCode(k));
    return wall;
}

// Turns 14 tiles for seat 0 and the remaining wall into a complete position. At most 13 + 13 + 14
// + 3 = 43 tiles come off rest, which holds 122 for all three callers, so next stays in range. An
// extra draw from rng here alters the later positions of the same generator.
void Deal(BenchRobot& robot, const unsigned char* seat0, std::vector<unsigned char> rest, std::mt19937& rng)
{
    robot.InitVariable();
    robot.SetWhoOnMySelf(Below(rng, 4) == 0);
    robot.SetComputerDesertPlayerCanDo(Below(rng, 5) != 0);
    unsigned char hand[14];
    std::memcpy(hand, seat0, 14);
    robot.SetUserHandCard(PLAYER, hand);
    Shuffle(rest, rng);
    std::size_t next = 0;
    unsigned char other[14];
    for (int i = 0; i < 13; ++i) other[i] = rest[next++];
    other[13] = kNoTile;
    robot.SetUserHandCard(COMPUTER, other);
    const int discards = static_cast<int>(Below(rng, 14));
    for (int i = 0; i < discards; ++i) robot.AddDiscard(PLAYER, rest[next++]);
    for (int i = 0; i < discards + 1; ++i) robot.AddDiscard(COMPUTER, rest[next++]);
    const int dora = 1 + static_cast<int>(Below(rng, 3));
    for (int i = 0; i < dora; ++i) robot.SetDolaCard(rest[next++]);
    unsigned char canSo[kKindCount];
    for (unsigned char& allowed : canSo) allowed = Below(rng, 3) == 0 ? 1 : 0;
    robot.SetPlayerCanSo(canSo);
    robot.SetClaims(Below(rng, 2) != 0, Below(rng, 2) != 0, Below(rng, 4) == 0, Below(rng, 3) == 0, Below(rng, 6) == 0);
    robot.SetUserTakeCard(static_cast<int>(Below(rng, 2)), hand[13]);
    robot.SetUserHandCard(PLAYER, hand);
}

// The index in the returned vector is what --position takes and the slowest column prints. In a
// full run the seeded deals start at 0, the fixed hands at 9600 and the random one-suit hands at
// 9608; in a smoke run at 0, 180 and 188. Take an index from the same kind of run it is used in.
std::vector<BenchRobot> MakePositions(bool smoke)
{
    std::vector<BenchRobot> positions;
    positions.reserve(sizeof(kDealSeeds) / sizeof(kDealSeeds[0]) * kDealsPerSeed + 8 + kRandomOneSuitDeals);
    const int perSeed = smoke ? 60 : kDealsPerSeed;
    for (std::uint32_t seed : kDealSeeds) {
        std::mt19937 rng(seed);
        for (int i = 0; i < perSeed; ++i) {
            std::vector<unsigned char> wall = FullWall();
            Shuffle(wall, rng);
            BenchRobot robot;
            Deal(robot, wall.data(), std::vector<unsigned char>(wall.begin() + 14, wall.end()), rng);
            positions.push_back(robot);
        }
    }
    // One generator serves the fixed hands and the one-suit deals after them, so a row added to
    // kOneSuitHands changes the random one-suit positions as well.
    std::mt19937 rng(4103u);
    for (const auto& fixed : kOneSuitHands) {
        std::vector<unsigned char> rest = FullWall();
        for (unsigned char t : fixed) rest.erase(std::find(rest.begin(), rest.end(), t));
        BenchRobot robot;
        Deal(robot, fixed, rest, rng);
        positions.push_back(robot);
    }
    const int oneSuit = smoke ? 30 : kRandomOneSuitDeals;
    for (int i = 0; i < oneSuit; ++i) {
        const unsigned char suit = static_cast<unsigned char>(Below(rng, 3));
        std::vector<unsigned char> suitWall;
        std::vector<unsigned char> rest;
        // The high four bits of a code are its suit. With suit limited to 0-2 this splits the wall
        // 36 to 100; 14 of the 36 become the hand and the other 22 go back, leaving rest with 122
        // tiles.
        for (unsigned char t : FullWall()) ((t >> 4) == suit ? suitWall : rest).push_back(t);
        Shuffle(suitWall, rng);
        unsigned char hand[14];
        std::copy(suitWall.begin(), suitWall.begin() + 14, hand);
        rest.insert(rest.end(), suitWall.begin() + 14, suitWall.end());
        BenchRobot robot;
        Deal(robot, hand, rest, rng);
        positions.push_back(robot);
    }
    return positions;
}

// Folds values in byte by byte, xor first and then multiply, as FNV-1a does. Shifting out the low
// byte first makes the result independent of the machine's byte order, and the order of the Add
// calls counts.
struct Signature {
    std::uint64_t hash = 1469598103934665603ull;
    void Add(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
};

const int kRuns = 3;

// Runs one decision and appends what it chose to answer, starting at index answers, which the
// caller resets. TIN writes the most, 14 values, so the caller's array needs at least that many.
void Decide(BenchRobot& robot, Decision decision, std::uint32_t* answer, int& answers)
{
    switch (decision) {
    case DESERT1: {
        PB_DESERT_MJ_OR_ACTION act = {0, 13};
        robot.CountPlayerDesert1MJ(&act);
        answer[answers++] = static_cast<std::uint32_t>(act.iPlayerAction);
        answer[answers++] = act.play;
        break;
    }
    case DESERT2: {
        PB_DESERT2_MJ act = {0};
        robot.CountPlayerDesert2MJ(&act);
        answer[answers++] = act.play;
        break;
    }
    case SO_CARD: {
        PB_SO_MJ act = {kNoTile};
        robot.CountPlayerSoCard(&act);
        answer[answers++] = act.play;
        break;
    }
    case TIN: {
        unsigned char out[14];
        robot.WhichOneCanListen(robot.GetUserCard(0).m_aucHandCard[13], out);
        for (unsigned char o : out) answer[answers++] = o;
        break;
    }
    case TAKE: {
        PB_TAKE_MJ_OR_ACTION act = {0};
        robot.CountPlayerTakeMJ(&act);
        answer[answers++] = static_cast<std::uint32_t>(act.iPlayerAction);
        answer[answers++] = robot.GetCheaForm();
        break;
    }
    default:
        break;
    }
}

double Percentile(std::vector<double>& times, double p)
{
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    // Nearest rank: for 218 times and p = 0.99 this is 0.99 * 217 + 0.5 = 215.33, cut to index
    // 215, the third largest.
    const std::size_t index = static_cast<std::size_t>(p * static_cast<double>(times.size() - 1) + 0.5);
    return times[std::min(index, times.size() - 1)];
}

// The signature a file records for a run ("full" or "smoke"), from lines
// "<run> <hex>"; lines starting with "#" are comments. Empty when absent.
std::string RecordedSignature(const std::string& path, const std::string& run)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, value;
        // The first line with a matching name wins, and fields after the second are ignored. A
        // file that cannot be opened yields no lines, so it also ends in the empty result.
        if (fields >> name >> value && name == run) return value;
    }
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    bool plain = false;
    std::string only;
    long onlyPosition = -1;
    std::string expectFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The build's generic smoke flag for benchmarks means the same here.
        if (arg == "--smoke" || arg.rfind("--benchmark_min_time", 0) == 0)
            smoke = true;
        else if (arg == "--plain")
            plain = true;
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--position" && i + 1 < argc)
            onlyPosition = std::atol(argv[++i]);
        else if (arg == "--expect" && i + 1 < argc)
            expectFile = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--smoke] [--plain] [--only decision] [--position index] [--expect file]\n",
                         argv[0]);
            return 2;
        }
    }
    // A subset of the decisions or positions has a signature of its own.
    if (!expectFile.empty() && (!only.empty() || onlyPosition >= 0)) {
        std::fprintf(stderr, "--expect checks whole runs only, not with --only or --position\n");
        return 2;
    }
    std::srand(1); // the choice step draws from rand(); the robot never seeds it
    std::vector<BenchRobot> positions = MakePositions(smoke);
    std::vector<double> times[DECISION_COUNT];
    for (auto& t : times) t.reserve(positions.size());
    std::size_t slowest[DECISION_COUNT] = {};
    double slowestTime[DECISION_COUNT] = {};
    Signature signature;
    using Clock = std::chrono::steady_clock;
    auto micros = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::micro>(b - a).count();
    };

    BenchRobot robot;
    for (const BenchRobot& position : positions) {
        // The index comes from the element's address, so position has to stay a reference into the
        // vector.
        if (onlyPosition >= 0 && &position - positions.data() != onlyPosition) continue;
        for (int d = 0; d < DECISION_COUNT; ++d) {
            if (!only.empty() && only != kDecisionNames[d]) continue;
            // The best of a few runs: the machine's other work only ever adds time.
            // Each run starts from the same position and the same rand() state.
            double best = 0;
            std::uint32_t answer[15] = {};
            int answers = 0;
            // Drawn from whatever state the previous decision left in rand(), so with --only or
            // --position a decision can start from another seed than in a whole run.
            const unsigned int randSeed = static_cast<unsigned int>(std::rand());
            for (int run = 0; run < kRuns; ++run) {
                // The copy, the search switch and the seeding are done before the clock starts, so
                // the time covers Decide alone.
                robot = position;
                if (plain) robot.UsePlainSearch();
                std::srand(randSeed);
                answers = 0;
                const Clock::time_point start = Clock::now();
                Decide(robot, static_cast<Decision>(d), answer, answers);
                const double took = micros(start, Clock::now());
                if (run == 0 || took < best) best = took;
            }
            times[d].push_back(best);
            if (best > slowestTime[d]) {
                slowestTime[d] = best;
                slowest[d] = static_cast<std::size_t>(&position - positions.data());
            }
            for (int i = 0; i < answers; ++i) signature.Add(answer[i]);
        }
    }

    std::printf("positions %zu%s%s\n", positions.size(), smoke ? " (smoke)" : "", plain ? " (plain search)" : "");
    std::printf("%-22s %10s %10s %10s %10s\n", "decision", "median us", "p99 us", "max us", "slowest");
    for (int d = 0; d < DECISION_COUNT; ++d) {
        const double median = Percentile(times[d], 0.5);
        const double p99 = Percentile(times[d], 0.99);
        // back() is the maximum because Percentile has just sorted this vector in place; the two
        // calls above must stay first.
        const double max = times[d].empty() ? 0 : times[d].back();
        if (times[d].empty()) continue;
        std::printf("%-22s %10.2f %10.2f %10.2f %10zu\n", kDecisionNames[d], median, p99, max, slowest[d]);
    }
    char printed[17];
    // Sixteen digits and the terminator fill the 17 bytes. Zero padding and lower case matter
    // because the recorded value is compared as text: 0xab prints as 00000000000000ab.
    std::snprintf(printed, sizeof printed, "%016llx", static_cast<unsigned long long>(signature.hash));
    std::printf("signature %s\n", printed);
    if (!expectFile.empty()) {
        // The --plain switch does not enter the name, so a plain run is held to the same record as
        // the pruned one, which shows whether both searches decide alike.
        const char* run = smoke ? "smoke" : "full";
        const std::string recorded = RecordedSignature(expectFile, run);
        if (recorded.empty()) {
            std::fprintf(stderr, "no %s signature recorded in %s\n", run, expectFile.c_str());
            return 1;
        }
        if (recorded != printed) {
            std::fprintf(stderr,
                         "the robot's answers changed: %s signature %s, recorded %s in %s\n"
                         "(a change of the answers updates the file in the same commit)\n",
                         run, printed, recorded.c_str(), expectFile.c_str());
            return 1;
        }
        std::printf("signature matches %s\n", expectFile.c_str());
    }
    return 0;
}
