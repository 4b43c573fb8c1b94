// The main road as a user runs it: the local test platform starts, the host
// walks the sample app's road against it and ends, and the platform stops.
// Each run is two real processes on loopback; faults are the platform's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TempFolder.h"

namespace {

// Runs the local platform and the host as real processes and judges them by their combined output,
// the platform's logs and the exit status. The fixture's Run builds the command, waits for it and
// collects these texts; Count and ExpectInOrder then check how often and in what order things
// happened. State passes from one run to the next only through the writable folder, so a test
// chooses between a fresh start and a repeated one by the folder it names. The last test starts
// the host alone, to see how it ends when the road cannot be walked.
struct Road {
    int status = -1;
    std::string out;
    std::string requests; // the platform's web requests, "METHOD path?query host" a line
    std::string platform; // its connection and logout counts
};

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Fails unless the lines appear in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        // A fatal assertion leaves only this helper; the calling test goes on with its next check.
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
        // Continuing behind the match means a text listed twice must occur twice. Other output may
        // stand between two entries.
        at = found + line.size();
    }
}

class MainRoadTest : public ::testing::Test {
protected:
    Road Run(const std::vector<std::string>& faults = {}, const std::string& writable = "writable", int trace = 3)
    {
        // The number rises before use, so the first run gets platform-1 and the second platform-2,
        // and their logs never mix. The reads below use the same number, so it must not change in
        // between.
        const std::string data = folder.Path("platform-" + std::to_string(++runs));
        std::string command = std::string("\"") + LOCAL_PLATFORM + "\" --data \"" + data + "\"";
        for (const std::string& fault : faults) command += " --fault " + fault;
        // What follows "--" is the host's command line. Its platform.ini path lies inside the data
        // folder given to the platform, so both sides must be built from the same data value.
        command += std::string(" -- \"") + HOST_PROGRAM + "\" --resources \"" + SAMPLE_APP + "\" --writable \"" +
                   folder.Path(writable) + "\" --platform \"" + data + "/platform.ini\" --seconds 60 --trace " +
                   std::to_string(trace);
        // Both output streams go into one file, which keeps messages from either stream in one
        // text for ExpectInOrder. The next run overwrites the file, so it is read into the Road
        // before returning.
        command += " > \"" + folder.Path("out") + "\" 2>&1";
        const int raw = std::system(command.c_str());
        Road road;
        road.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        road.out = folder.Read("out");
        road.requests = folder.Read("platform-" + std::to_string(runs) + "/requests.log");
        road.platform = folder.Read("platform-" + std::to_string(runs) + "/platform.log");
        return road;
    }

    TestSupport::TempFolder folder;
    int runs = 0;
};

// Ends at "md5=" so that counting downloads does not depend on the archive's checksum.
const char* const kZip = "GET /patch/android/lobby/lobby/lobby.zip?md5=";

TEST_F(MainRoadTest, TheRoadRunsWholeAndASecondRunReusesThePatchAndTheIdentity)
{
    // Names the same folder that Run() uses by default further down, so the second run finds the
    // patch and the identity this one stored.
    const Road first = Run({}, "writable", 2);
    ASSERT_EQ(first.status, 0) << first.out;
    // Each queued component starts once; the environment once the HTTP queue and
    // the files are up, and what needs the settings after it.
    std::vector<int> started;
    std::istringstream lines(first.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string mark = "INFO: CompMgr::StartComp - component ";
        // rfind with position 0 is a starts-with test. stoi stops at the first character that is
        // not a digit, so a rest of "12 ..." gives 12.
        if (line.rfind(mark, 0) == 0) started.push_back(std::stoi(line.substr(mark.size())));
    }
    // Checks that the component started exactly once and answers its place. A component that never
    // started gets started.size(), behind all the others. The check is an EXPECT because a fatal
    // assertion cannot be used in a lambda that returns a value.
    auto position = [&](int id) {
        EXPECT_EQ(std::count(started.begin(), started.end(), id), 1) << "component " << id;
        return std::find(started.begin(), started.end(), id) - started.begin();
    };
    // The positions are thrown away here; the calls are made for the exactly-once check inside.
    for (int id : {1, 3, 6, 4, 7, 2, 8, 9, 5, 10, 17, 18, 12}) position(id);
    EXPECT_LT(position(3), position(4));
    EXPECT_LT(position(6), position(4));
    for (int id : {2, 5, 10}) EXPECT_LT(position(4), position(id)) << "component " << id;
    // Entries break off where a port, a duration or a count varies, and the following entry picks
    // the text up again, as with "downloaded in " and " ms, MD5 checked and unpacked".
    ExpectInOrder(first.out, {
                                 "local platform: web https://127.0.0.1:",
                                 "[road] start-up: components 1 3 6 4 7 2 8 9 5 10 17 18 12 queued and started",
                                 "[road] settings: environment v from 127.0.0.1:",
                                 "[road] patch: scene 1 downloaded in ",
                                 " ms, MD5 checked and unpacked",
                                 "[road] login: guest identity registered; guest-1019 logged in",
                                 "[road] lobby: themes Mahjong, MahjongPractice",
                                 "[road] room: joined Mahjong",
                                 "[road] table: dealt ",
                                 "[road] app: to the background in the middle of the hand",
                                 "[road] app: back to the foreground",
                                 "[road] table: hand over after ",
                                 "[road] room: left Mahjong",
                                 "[road] store: Pouch TWD 30 for 300; Chest TWD 150 for 1600",
                                 "[road] end: the session ends with the app (1 login)",
                                 "host: the app is shut down",
                                 "local platform: stopped",
                             });
    EXPECT_EQ(Count(first.requests, kZip), 1u) << first.requests;
    EXPECT_EQ(Count(first.requests, "POST /guest/bind"), 1u) << first.requests;
    EXPECT_NE(first.platform.find("logouts 1"), std::string::npos) << first.platform;
    EXPECT_EQ(first.out.find("FAIL:"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("Command dropped"), std::string::npos) << first.out;
    // The guest's login code and session token reach no output.
    for (const char* secret : {"C0FFEE0011223344", "local-token-1"}) {
        EXPECT_EQ(first.out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(first.requests.find(secret), std::string::npos) << secret;
    }
    // The session is logged out before it goes, not destroyed connected.
    EXPECT_EQ(first.out.find("WARNING: WaitToStop"), std::string::npos) << first.out;

    const Road second = Run();
    ASSERT_EQ(second.status, 0) << second.out;
    ExpectInOrder(second.out, {"[road] patch: scene 1 is already installed, nothing downloaded",
                               "[road] login: guest identity kept", "[road] end: the session ends"});
    // The output alone could claim a reuse; the request log shows that neither the archive nor the
    // binding was asked for again.
    EXPECT_EQ(Count(second.requests, kZip), 0u) << second.requests;
    EXPECT_EQ(Count(second.requests, "POST /guest/bind"), 0u) << second.requests;
    EXPECT_EQ(Count(second.requests, "POST /guest/device"), 1u) << "a session token still comes from the server";
}

TEST_F(MainRoadTest, TheRoadSurvivesThePlatformsFaults)
{
    struct Case {
        std::string fault;
        std::vector<std::string> inOrder;                          // in the account, in this order
        std::vector<std::pair<std::string, std::size_t>> requests; // request line parts and their counts
        std::string platform;                                      // a count the platform must report
    };
    // With settings-500 the expected road is five Setting.xml requests, one for the backup domain,
    // and settings from localhost instead of 127.0.0.1. With base-close the identity is registered
    // at the first login and kept at the second, over two connections. An empty platform text
    // skips that check.
    const Case cases[] = {
        {"content-stall", {"[road] patch: scene 1 downloaded in ", " ms, MD5 checked and unpacked"}, {{kZip, 1}}, ""},
        {"settings-500",
         {"[road] settings: environment v from localhost:", "[road] end:"},
         {{"Setting.xml?", 5}, {"GET /kv2/backup_domain.xml", 1}},
         ""},
        {"base-close",
         {"[road] login: guest identity registered", "[road] session: down (reason 5), logging in again",
          "[road] login: guest identity kept", "[road] end: the session ends with the app (2 logins)"},
         {},
         "base-connections 2"},
        {"bad-command",
         {"[road] room: joined Mahjong", "WARNING: HandleCommand - Command dropped", "[road] table: hand over after ",
          "[road] room: left Mahjong", "[road] end:"},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A writable folder for each fault makes every case a first run. With a shared one the
        // patch would already be installed and the "downloaded" and "registered" lines would be
        // missing.
        const Road road = Run({c.fault}, "writable-" + c.fault);
        ASSERT_EQ(road.status, 0) << road.out;
        ExpectInOrder(road.out, c.inOrder);
        for (const auto& [part, count] : c.requests) {
            EXPECT_EQ(Count(road.requests, part), count) << part << "\n" << road.requests;
        }
        if (c.fault == "content-stall") {
            // The archive paused half-way for 1.5 s and the same download went on.
            const std::string mark = "patch: scene 1 downloaded in ";
            const std::size_t at = road.out.find(mark);
            // Must end the test before the substr below: npos plus the 29 characters of mark wraps
            // round to 28, and stoi would read unrelated text.
            ASSERT_NE(at, std::string::npos);
            // The bound lies 100 ms under the pause, which leaves room for differences in how the
            // time is measured.
            EXPECT_GE(std::stoi(road.out.substr(at + mark.size())), 1400);
        }
        if (!c.platform.empty()) {
            EXPECT_NE(road.platform.find(c.platform), std::string::npos) << road.platform;
        }
    }
}

TEST_F(MainRoadTest, AFailedStepOrABadPlatformFileEndsWithItsMessage)
{
    // A platform file naming servers that are not there: the settings never load.
    folder.Write("nowhere.ini", "cdn=127.0.0.1:1\nbackup=https://127.0.0.1:1/kv2/backup_domain.xml\nca=" +
                                    folder.Path("none.pem") + "\n");
    // This file exists without entries, while missing.ini is never written, so an incomplete file
    // and an unreadable one are told apart by their messages.
    folder.Write("empty.ini", "");
    // The first case gets as far as running the app, so its shutdown line must come before the
    // host's closing message. The other two end with status 2 because of the platform file itself.
    const struct {
        std::string file;
        int status;
        std::vector<std::string> inOrder;
    } cases[] = {
        {"nowhere.ini",
         6,
         {"[road] FAILED (the remote settings did not load)", "host: the app is shut down",
          "orvantix-host: the road failed at remote settings: the remote settings did not load"}},
        {"empty.ini", 2, {"orvantix-host: the platform file " + folder.Path("empty.ini") + " names no cdn or no ca"}},
        {"missing.ini", 2, {"orvantix-host: cannot read the platform file " + folder.Path("missing.ini")}},
    };
    for (const auto& c : cases) {
        // The host is started directly, without the local platform around it, so the exit status
        // tested is the host's own.
        const std::string command = std::string("\"") + HOST_PROGRAM + "\" --resources \"" + SAMPLE_APP +
                                    "\" --writable \"" + folder.Path("w") + "\" --platform \"" + folder.Path(c.file) +
                                    "\" --seconds 60 > \"" + folder.Path("out") + "\" 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.file;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.file;
        ExpectInOrder(folder.Read("out"), c.inOrder);
    }
}

} // namespace
