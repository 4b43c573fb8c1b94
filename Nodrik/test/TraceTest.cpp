/*
 * Tests the trace hub: which messages reach which listener, what happens when a listener, a format
 * or a lock fails, and how trace files are opened and laid out. Listeners are registered for the
 * whole process, so a test must take its own out again, by a holder or by hand. Trouble inside
 * tracing is reported on stdout, which the tests capture; one capture has to be read before the
 * next can start. File contents are compared after the listener or file object has been destroyed,
 * when the text has been written out.
 */
#include "Nodrik/Trace.h"

#include "Nodrik/DateTime.h"

#include "TestSupport/TempFolder.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Nodrik::Trace;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

// A file that cannot be opened gives an empty string and no exception, so the caller's comparison
// fails and shows it.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Puts the built-in listener back to silence whatever a test did to it.
class BuiltInListenerLevel {
public:
    explicit BuiltInListenerLevel(Trace::Level level)
    {
        Trace::ChangeListenerMinLevel(Trace::GetDebuggerListener(), level);
    }
    // Runs even when a failed assertion leaves the test early, so the listener's lines do not end
    // up in the stdout captures of later tests.
    ~BuiltInListenerLevel() { Trace::ChangeListenerMinLevel(Trace::GetDebuggerListener(), Trace::LEVEL_OFF); }
};

TEST(TraceTest, LevelZeroReachesNoListenerEvenOneAtLevelZero)
{
    // With a minimum of 0, a plain "level at least minimum" check would let level 0 through, so it
    // has to be refused separately. The message at level 1 then shows that the capture does
    // listen.
    TraceCapture capture(0);
    Trace::Write(0, "x");
    Trace::WriteW(0, L"x");
    EXPECT_TRUE(capture.Messages().empty());
    Trace::Write(1, "y");
    EXPECT_EQ((std::vector<Message>{{1, "y"}}), capture.Messages());
}

TEST(TraceTest, ListenersReceiveMessagesAtOrAboveTheirMinimumLevel)
{
    TraceCapture capture(3);
    for (Trace::Level level = 1; level <= 5; ++level) {
        Trace::Write(level, "level " + std::to_string(level));
    }
    EXPECT_EQ((std::vector<std::string>{"level 3", "level 4", "level 5"}), capture.Texts());
}

TEST(TraceTest, BuiltInListenerIsSilentUntilItsLevelIsLowered)
{
    testing::internal::CaptureStdout();
    for (Trace::Level level = 1; level <= 4; ++level) {
        Trace::Write(level, "quiet");
    }
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    // With the minimum at info, level 1 stays silent while 2, 3 and 4 are printed, each followed
    // by a line break.
    BuiltInListenerLevel info(Trace::LEVEL_INFO);
    testing::internal::CaptureStdout();
    for (Trace::Level level = 1; level <= 4; ++level) {
        Trace::Write(level, "L" + std::to_string(level));
    }
    // Pushes buffered text out before the capture is read.
    std::fflush(stdout);
    EXPECT_EQ("L2\nL3\nL4\n", testing::internal::GetCapturedStdout());
}

class ThrowingListener : public Trace::Listener {
public:
    void Write(Trace::Level, const std::string& text) override
    {
        // Stored before the throw, so the list shows which messages were handed to this listener
        // although each write fails.
        received.push_back(text);
        throw std::runtime_error("listener broke");
    }
    std::vector<std::string> received;
};

TEST(TraceTest, AFailingListenerIsDisabledAndTheOthersGoOn)
{
    // One capture is registered before the failing listener and one after it, so a failure that
    // cut the delivery short would show in one of them.
    TraceCapture before;
    ThrowingListener* failing = new ThrowingListener;
    Trace::AddListener(failing, 1);
    TraceCapture after;

    testing::internal::CaptureStdout();
    // The first message triggers the exception and disables the listener. The second no longer
    // reaches it, so the error line is printed once and not twice.
    Trace::Write(3, "first");
    Trace::Write(3, "second");
    EXPECT_EQ("[FATAL ERROR] A trace listener failed when writing and disabled",
              testing::internal::GetCapturedStdout());

    EXPECT_EQ((std::vector<std::string>{"first"}), failing->received);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), before.Texts());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), after.Texts());

    Trace::ChangeListenerMinLevel(failing, 1); // a new level enables it again
    testing::internal::CaptureStdout();
    Trace::Write(3, "third");
    // The listener fails again on this message; the capture just keeps its error line out of the
    // test's output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2u, failing->received.size());
    // The test owns this listener: it must be unregistered before it is deleted, or the next
    // message would go to a dead object.
    Trace::RemoveListener(failing);
    delete failing;
}

TEST(TraceTest, RemovingAnUnknownListenerPrintsTheNotFoundLineAndChangesNothing)
{
    TraceCapture capture;
    Trace::StdoutListener stranger;
    testing::internal::CaptureStdout();
    Trace::RemoveListener(&stranger);
    EXPECT_EQ("[FATAL ERROR] Want to remove a trace listener but not found", testing::internal::GetCapturedStdout());
    // Called after the stdout capture has ended; what matters here is that the registered capture
    // still gets its messages.
    Trace::ChangeListenerMinLevel(&stranger, 1);
    Trace::Write(2, "still here");
    EXPECT_EQ((std::vector<std::string>{"still here"}), capture.Texts());
}

TEST(TraceTest, TestOnceIsTrueOncePerTagAndLine)
{
    struct Case {
        const char* tag;
        unsigned int line;
        bool expected;
    };
    // Tag and line form the key together: once-a at 7 is new once, and then both once-a at 8 and
    // once-b at 7 count as new again.
    const Case cases[] = {
        {"once-a", 7, true}, {"once-a", 7, false}, {"once-a", 8, true}, {"once-b", 7, true}, {"once-b", 7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Trace::TestOnce(c.tag, c.line)) << c.tag << ":" << c.line;
    }
}

TEST(TraceTest, TemplatesFormatAtTheirLevelsAndSwallowErrors)
{
    TraceCapture capture;
    Trace::WriteWarning("WARNING: %s - %s", "Open", "missing");
    Trace::WriteInfo("  size: %u, maxSize: %u", 5000u, 4096u);
    Trace::WriteVerbose("VERBOSE: %s - %s", "Step", "done");
    EXPECT_EQ((std::vector<Message>{
                  {3, "WARNING: Open - missing"}, {2, "  size: 5000, maxSize: 4096"}, {1, "VERBOSE: Step - done"}}),
              capture.Messages());

    // Removes the three good messages, so the final check covers the bad formats alone.
    capture.Clear();
    testing::internal::CaptureStdout();
    // One argument too few, one too many, and a lone percent sign: each is a format error that is
    // caught inside the call, reported on stdout by function name, and not passed to the
    // listeners.
    Trace::WriteWarning("%s %s", "one");
    Trace::WriteInfo("%u", 1, 2);
    Trace::WriteVerbose("%");
    EXPECT_EQ("Trace::WriteWarning( ... ) throws"
              "Trace::WriteInfo( ... ) throws"
              "Trace::WriteVerbose( ... ) throws",
              testing::internal::GetCapturedStdout());
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(TraceTest, WideTextIsWrittenAsUtf8)
{
    TraceCapture capture;
    // This code point needs three bytes in UTF-8: its bits split into 0100, 111000 and 101101,
    // which gives E4, B8 and AD.
    Trace::WriteW(2, L"\u4E2D");
    EXPECT_EQ((std::vector<std::string>{"\xE4\xB8\xAD"}), capture.Texts());
}

TEST(TraceTest, ReportsHeldUnderTheMutexAreNotInterleaved)
{
    TraceCapture capture;
    auto report = [](const std::string& name) {
        for (int i = 0; i < 200; ++i) {
            // Covers both lines, so no other thread can write between them. The writes below take
            // the same mutex, so it must let its owner lock it again.
            Nodrik::Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::WriteWarning("WARNING: %s - %s", name, "header");
            Trace::WriteInfo("  detail: %s", name);
        }
    };
    std::thread a(report, "a"), b(report, "b");
    a.join();
    b.join();
    std::vector<std::string> texts = capture.Texts();
    // Two threads, 200 rounds and two lines per round.
    ASSERT_EQ(800u, texts.size());
    for (std::size_t i = 0; i < texts.size(); i += 2) {
        // "WARNING: " is nine characters long, so the one-letter name is at index 9. The line
        // after it must carry the same name.
        const std::string name = texts[i].substr(9, 1);
        EXPECT_EQ("  detail: " + name, texts[i + 1]);
    }
}

TEST(TraceTest, BufferQueueListenerHandsOutItsMessagesOnce)
{
    // The holder takes ownership, so this pointer may be used only while the holder lives.
    Trace::BufferQueueListener* queue = new Trace::BufferQueueListener;
    Trace::ListenerHolder holder(queue, 2);
    Trace::Write(1, "dropped");
    Trace::Write(2, "one");
    Trace::Write(4, "two");

    Nodrik::ConstEnumerator<std::string> messages = queue->ReadMessages();
    std::vector<std::string> read;
    // The enumerator stands before the first message, so MoveNext comes before each Current.
    for (messages.Reset(); messages.MoveNext();) {
        read.push_back(messages.Current());
    }
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), read);
    // The first read emptied the queue, so nothing is handed out twice.
    EXPECT_TRUE(queue->ReadMessages().IsEmpty());
}

TEST(TraceTest, ListenerHolderRegistersWhileItLivesAndResetSwapsListeners)
{
    Trace::BufferQueueListener* first = new Trace::BufferQueueListener;
    Trace::BufferQueueListener* second = new Trace::BufferQueueListener;
    {
        Trace::ListenerHolder holder(first, 1);
        Trace::Write(2, "to first");
        EXPECT_FALSE(first->ReadMessages().IsEmpty());
        holder.Reset(second, 1); // deletes the first
        Trace::Write(2, "to second");
        EXPECT_FALSE(second->ReadMessages().IsEmpty());
    }
    testing::internal::CaptureStdout();
    // The holder has gone and has deleted its listener. It must have unregistered it as well, or
    // this write would reach a dead object.
    Trace::Write(2, "nobody");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(TraceTest, HeaderLinesAreSeventyNineCharactersWide)
{
    EXPECT_EQ(std::string(79, '=') + "\n", Trace::TextFile::MakeStandardHeader());
    EXPECT_EQ("* " + std::string(75, ' ') + " *", Trace::TextFile::MakeHeaderLine(""));
    // Two characters of frame on either side leave 75 for the text. Longer text is cut, here from
    // 80 to 75, and shorter text is padded with spaces: abc gets 72.
    const std::string eighty(80, 'x');
    EXPECT_EQ("* " + std::string(75, 'x') + " *", Trace::TextFile::MakeHeaderLine(eighty));
    EXPECT_EQ("* abc" + std::string(72, ' ') + " *", Trace::TextFile::MakeHeaderLine("abc"));
}

TEST(TraceTest, TraceFileKeepsTheLastSixteenEarlyMessagesUntilItOpens)
{
    TestSupport::TempFolder dir;
    const std::string path = dir.Path("early.txt");
    // The last argument is the level that opens the file, apart from the holder's minimum level,
    // which decides what the listener receives at all.
    Trace::TextFileListener* listener = new Trace::TextFileListener(path, 0, 3);
    {
        Trace::ListenerHolder holder(listener, 1);
        // Level 2 is below the opening level 3, so these messages wait in memory. Of 20 only the
        // last 16 are kept, so early 1 to early 4 are lost and the file starts with early 5.
        for (int i = 1; i <= 20; ++i) {
            Trace::Write(2, "early " + std::to_string(i));
        }
        EXPECT_FALSE(boost::filesystem::exists(path));
        // Opens the file: the header, the overflow note and the kept messages are written before
        // this message. After that even level 1 goes straight to the file.
        Trace::Write(3, "opening");
        Trace::Write(1, "after");
    }
    std::string expected = std::string(79, '=') + "\n\n(messages more than 16 are ignored)\n";
    for (int i = 5; i <= 20; ++i) {
        expected += "early " + std::to_string(i) + "\n";
    }
    expected += "opening\nafter\n";
    EXPECT_EQ(expected, ReadFile(path));
}

TEST(TraceTest, TraceFileWithFewEarlyMessagesHasNoOverflowLine)
{
    TestSupport::TempFolder dir;
    const std::string path = dir.Path("few.txt");
    {
        Trace::ListenerHolder holder(new Trace::TextFileListener(path, 0, 3), 1);
        // A single waiting message is within the limit, so it follows the header directly.
        Trace::Write(2, "early");
        Trace::Write(4, "open");
    }
    EXPECT_EQ(std::string(79, '=') + "\n\nearly\nopen\n", ReadFile(path));
}

TEST(TraceTest, TimestampedTraceFileStampsEachPieceAndKeepsLineBreaks)
{
    TestSupport::TempFolder dir;
    const std::string path = dir.Path("stamped.txt");
    {
        Trace::ListenerHolder holder(new Trace::TextFileListener(path, Trace::TextFile::FLAG_TIMESTAMPS | 2, 3), 1);
        EXPECT_TRUE(boost::filesystem::exists(path)); // opened at once
        // The text is split at its line break and each piece gets its own stamp. The break itself
        // is kept too, which leaves an empty line between the two pieces.
        Trace::Write(3, "one\ntwo");
    }
    // The stamps come from the current time, so they are matched by their shape.
    const boost::regex expected("={79}\n\n\\[\\d\\d:\\d\\d:\\d\\d\\] one\n\n\\[\\d\\d:\\d\\d:\\d\\d\\] two\n");
    const std::string content = ReadFile(path);
    EXPECT_TRUE(boost::regex_match(content, expected)) << content;
}

TEST(TraceTest, DateTimeStampsShowFractionsOnlyWhenNotZero)
{
    TestSupport::TempFolder dir;
    const std::string path = dir.Path("fraction.txt");
    {
        // Uses the file class directly, so the test can pass fixed times and compare the stamps
        // exactly.
        Trace::TextFile file(path, Trace::TextFile::FLAG_TIMESTAMPS | Trace::TextFile::FLAG_OPEN_AT_ONCE, 3);
        const boost::posix_time::ptime day(boost::gregorian::date(2026, 12, 21));
        file.WriteWithTimestamp("whole", Nodrik::DateTime(day + boost::posix_time::time_duration(0, 11, 22)));
        file.WriteWithTimestamp("part", Nodrik::DateTime(day + boost::posix_time::time_duration(9, 8, 7) +
                                                         boost::posix_time::microseconds(250000)));
    }
    EXPECT_EQ(std::string(79, '=') + "\n\n[00:11:22] whole\n[09:08:07.250000] part\n", ReadFile(path));
}

TEST(TraceTest, TraceFileNameChangesOnlyWhileClosed)
{
    TestSupport::TempFolder dir;
    Trace::TextFileListener* listener = new Trace::TextFileListener(dir.Path("a.txt"), 0, 3);
    Trace::ListenerHolder holder(listener, 1);
    // Nothing has opened the file yet, so the new name takes effect and a.txt is never created.
    listener->ChangeFileName(dir.Path("b.txt"));
    Trace::Write(3, "go");
    EXPECT_TRUE(boost::filesystem::exists(dir.Path("b.txt")));
    EXPECT_FALSE(boost::filesystem::exists(dir.Path("a.txt")));

    TraceCapture capture;
    // The message at level 3 has opened b.txt, so this request is answered with a trace line that
    // names both paths.
    listener->ChangeFileName(dir.Path("c.txt"));
    EXPECT_TRUE(capture.Contains("Cannot change trace file name, current: " + dir.Path("b.txt") +
                                 ", to-change: " + dir.Path("c.txt")));
}

TEST(TraceTest, ATraceFileThatCannotOpenDisablesItsListener)
{
    TraceCapture capture;
    Trace::ListenerHolder holder(new Trace::TextFileListener("/nonexistent-dir/x/trace.txt", 0, 1), 1);
    testing::internal::CaptureStdout();
    // The file is opened on this message, and the failure is treated like a throwing listener: one
    // error line, then the listener is off. The second message no longer tries to open the file.
    Trace::Write(2, "first");
    Trace::Write(2, "second");
    EXPECT_EQ("[FATAL ERROR] A trace listener failed when writing and disabled",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), capture.Texts());
}

// Holding the trace mutex past the 10-second limit makes other writers give
// up; the fallback line only appears for a message some listener wants.
TEST(TraceTest, LockTimeoutFallbackRespectsTheMessageLevel)
{
    // With a minimum of 4, the capture wants the level 4 message but not the level 1 message, so
    // just one of the two discarded messages is reported.
    TraceCapture capture(4);
    testing::internal::CaptureStdout();
    {
        Nodrik::Mutex::scoped_lock lock(*Trace::GetMutex());
        std::thread verbose([] { Trace::Write(1, "unwanted"); });
        std::thread error([] { Trace::Write(4, "wanted"); });
        // Both joins must happen while the mutex is held, so that both writers run into the limit.
        // They wait at the same time, so the test lasts about one limit and not two.
        verbose.join();
        error.join();
    }
    std::fflush(stdout);
    EXPECT_EQ("[FATAL ERROR] The tracer is locked for too long. Deadlock suspected. Discard message: wanted",
              testing::internal::GetCapturedStdout());
    // The message is given up for good and not delivered once the mutex is free.
    EXPECT_TRUE(capture.Messages().empty());
}

} // namespace
