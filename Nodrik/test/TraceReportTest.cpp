/*
 * Tests the report object, which writes a header line when it is constructed, adds detail lines on
 * request, and holds the trace mutex until it is destroyed. Where output is compared, a
 * TraceCapture is created first, so that it is already listening when the header goes out. Inner
 * blocks limit the life of a report, so that results are checked after it has ended.
 */
#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "Nodrik/TraceReport.h"
#include "TestSupport/TraceCapture.h"

namespace {

using Nodrik::Trace;
using Nodrik::TraceReport;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(TraceReportTest, HeadersCarryTheirKindAndLevel)
{
    struct Case {
        TraceReport::Kind kind;
        bool withText;
        Message expected;
    };
    // Warning and fail share one trace level and differ only in the word at the start. Without a
    // text, the dash is left out as well.
    const Case cases[] = {
        {TraceReport::WARNING, true, {Trace::LEVEL_WARNING, "WARNING: Open - File missing"}},
        {TraceReport::FAIL, true, {Trace::LEVEL_WARNING, "FAIL: Open - File missing"}},
        {TraceReport::INFO, true, {Trace::LEVEL_INFO, "INFO: Open - File missing"}},
        {TraceReport::VERBOSE, true, {Trace::LEVEL_VERBOSE, "VERBOSE: Open - File missing"}},
        {TraceReport::WARNING, false, {Trace::LEVEL_WARNING, "WARNING: Open"}},
        {TraceReport::FAIL, false, {Trace::LEVEL_WARNING, "FAIL: Open"}},
        {TraceReport::INFO, false, {Trace::LEVEL_INFO, "INFO: Open"}},
        {TraceReport::VERBOSE, false, {Trace::LEVEL_VERBOSE, "VERBOSE: Open"}},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so the comparison sees that row's header and nothing from
        // earlier rows.
        TraceCapture capture;
        if (c.withText) {
            TraceReport report(c.kind, "Open", std::string("File missing"));
        } else {
            TraceReport report(c.kind, "Open");
        }
        EXPECT_EQ(capture.Messages(), std::vector<Message>{c.expected}) << c.expected.text;
    }
}

TEST(TraceReportTest, DetailsFollowTheHeaderAtTheirOwnLevel)
{
    TraceCapture capture;
    {
        TraceReport report(TraceReport::FAIL, std::string("GetSection"), "Section not found");
        // Details go out at info level and verbose details at verbose level, although this header
        // was written at warning level.
        report.Detail("  sectionName: %s, count: %u", std::string("Lobby"), 3u);
        report.VerboseDetail("  fileName: %s", "a.ini");
    }
    const std::vector<Message> expected = {
        {Trace::LEVEL_WARNING, "FAIL: GetSection - Section not found"},
        {Trace::LEVEL_INFO, "  sectionName: Lobby, count: 3"},
        {Trace::LEVEL_VERBOSE, "  fileName: a.ini"},
    };
    EXPECT_EQ(capture.Messages(), expected);
}

TEST(TraceReportTest, HoldsTheTraceMutexWhileItLives)
{
    // Asks from a new thread, because trying the lock on the thread that holds it would not show
    // whether others are kept out. The call waits for the answer, and a successful try is unlocked
    // at once so that the probe leaves nothing locked.
    auto otherThreadCanLock = [] {
        return std::async(std::launch::async,
                          [] {
                              Nodrik::Mutex& mutex = *Trace::GetMutex();
                              if (!mutex.try_lock()) {
                                  return false;
                              }
                              mutex.unlock();
                              return true;
                          })
            .get();
    };
    {
        TraceReport report(TraceReport::WARNING, "Send", "Not connected");
        EXPECT_FALSE(otherThreadCanLock());
    }
    EXPECT_TRUE(otherThreadCanLock());
}

// Counts how often it is formatted.
struct Counted {
    // A pointer, so that copies of the value add to the same total.
    int* formatted;
};
std::ostream& operator<<(std::ostream& out, const Counted& value)
{
    ++*value.formatted;
    return out << "counted";
}

TEST(TraceReportTest, FormatsNoLineThatNoListenerTakes)
{
    int formatted = 0;
    TraceCapture capture(Trace::LEVEL_WARNING);
    {
        TraceReport report(TraceReport::WARNING, "Op", Counted{&formatted});
        report.Detail("  value: %s", Counted{&formatted});
        report.VerboseDetail("  value: %s", Counted{&formatted});
        // Created while the first report still holds the mutex on this thread, so the owner must
        // be able to lock it again.
        TraceReport quiet(TraceReport::VERBOSE, "Op", Counted{&formatted});
    }
    // The capture takes warnings and above. Of the four values passed, only the one in the warning
    // header is formatted; the info detail, the verbose detail and the verbose header are skipped
    // before formatting.
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"WARNING: Op - counted"});
}

TEST(TraceReportTest, BadDetailFormatNeverReachesTheCaller)
{
    TraceCapture capture;
    {
        TraceReport report(TraceReport::WARNING, "Op", "text");
        // Two placeholders but one argument: this line is dropped without an exception, and the
        // next detail is still written.
        report.Detail("  missing: %s %s", "only one");
        report.Detail("  after: %u", 1u);
    }
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"WARNING: Op - text", "  after: 1"}));
}

} // namespace
