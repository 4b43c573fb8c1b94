#include "Nodrik/Logger.h"

#include "TestSupport/TempFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = boost::filesystem;

class LoggerTest : public ::testing::Test {
protected:
    LoggerTest() : m_dir(m_folder.Path()) {}

    std::string Name(const std::string& name) const { return (m_dir / name).string(); }

    std::vector<fs::path> Files() const
    {
        std::vector<fs::path> files;
        for (fs::directory_iterator it(m_dir), end; it != end; ++it) {
            files.push_back(it->path());
        }
        return files;
    }

    static std::vector<std::string> Lines(const fs::path& path)
    {
        std::ifstream in(path.string());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    TestSupport::TempFolder m_folder;
    fs::path m_dir;
};

TEST(LoggerFileNameTest, StampGoesBeforeTheExtension)
{
    std::tm time = {};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 21;
    time.tm_hour = 0;
    time.tm_min = 11;
    time.tm_sec = 22;
    const std::pair<const char*, const char*> cases[] = {
        {"cmd", "cmd_261221-001122.log"}, {"logs/game.txt", "logs/game_261221-001122.txt"},
        {"a.b.c", "a.b_261221-001122.c"}, {"logs.d/cmd", "logs.d/cmd_261221-001122.log"},
        {"name.", "name_261221-001122."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, Nodrik::LoggerImpl::MakeFileName(c.first, time)) << c.first;
    }
}

TEST_F(LoggerTest, LoggersOfOneNameShareOneFileOfStampedLines)
{
    Nodrik::Logger first(Name("shared"));
    Nodrik::Logger second(Name("shared"));
    first.Write("one");
    second.Write("two");
    std::vector<fs::path> files = Files();
    ASSERT_EQ(1u, files.size());
    EXPECT_TRUE(boost::regex_match(files[0].filename().string(), boost::regex("shared_\\d{6}-\\d{6}\\.log")))
        << files[0];
    std::vector<std::string> lines = Lines(files[0]);
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(boost::regex_match(lines[0], boost::regex("\\[\\d\\d:\\d\\d:\\d\\d\\] one"))) << lines[0];
    EXPECT_TRUE(boost::regex_match(lines[1], boost::regex("\\[\\d\\d:\\d\\d:\\d\\d\\] two"))) << lines[1];
}

TEST_F(LoggerTest, ALinkedLoggerStartsWritingWhenItsNameIsOpened)
{
    Nodrik::Logger linked;
    linked.Link(Name("later"));
    EXPECT_FALSE(linked.IsEnabled());
    linked.Write("lost");
    EXPECT_TRUE(Files().empty());

    Nodrik::Logger opener;
    opener.OpenFile(Name("later"));
    EXPECT_TRUE(linked.IsEnabled());
    linked.Write("kept");

    Nodrik::Logger lateLink;
    lateLink.Link(Name("later")); // already open: bound at once
    EXPECT_TRUE(lateLink.IsEnabled());
    lateLink.Write("also");

    std::vector<fs::path> files = Files();
    ASSERT_EQ(1u, files.size());
    std::vector<std::string> lines = Lines(files[0]);
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("] kept"));
    EXPECT_NE(std::string::npos, lines[1].find("] also"));
}

TEST_F(LoggerTest, AnUnboundLoggerWritesNothingAndCreatesNoFile)
{
    Nodrik::Logger silent;
    silent.Write("nothing");
    silent.Link(Name("never-opened"));
    silent.Write("nothing");
    EXPECT_TRUE(Files().empty());
}

TEST_F(LoggerTest, TwoNamesOfOneFileInTheSameSecondKeepEachOthersLines)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string base = Name("same" + std::to_string(attempt));
        const std::time_t before = std::time(nullptr);
        Nodrik::Logger plain(base);
        plain.Write("from plain");
        Nodrik::Logger withExtension(base + ".log");
        withExtension.Write("from extension");
        if (std::time(nullptr) != before) {
            continue; // crossed a second: the names rightly gave two files
        }
        std::vector<fs::path> files;
        for (const fs::path& file : Files()) {
            if (file.filename().string().find("same" + std::to_string(attempt) + "_") == 0) {
                files.push_back(file);
            }
        }
        ASSERT_EQ(1u, files.size());
        std::vector<std::string> lines = Lines(files[0]);
        ASSERT_EQ(2u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("from plain"));
        EXPECT_NE(std::string::npos, lines[1].find("from extension"));
        return;
    }
    GTEST_SKIP() << "every attempt crossed a second";
}

TEST_F(LoggerTest, WritingWhileAnotherThreadRebindsIsSafe)
{
    Nodrik::Logger logger(Name("race-a"));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) {
            logger.Write("line");
        }
    });
    for (int i = 0; i < 50; ++i) {
        logger.OpenFile(Name(i % 2 ? "race-a" : "race-b"));
        Nodrik::Logger other;
        other.Link(Name("race-b"));
        other.Write("other");
    }
    stop = true;
    writer.join();
    for (const fs::path& file : Files()) {
        for (const std::string& line : Lines(file)) {
            EXPECT_TRUE(boost::regex_match(line, boost::regex("\\[\\d\\d:\\d\\d:\\d\\d\\] (line|other)"))) << line;
        }
    }
}

} // namespace
