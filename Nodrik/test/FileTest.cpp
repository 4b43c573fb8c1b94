#include "Nodrik/File.h"

#include "Nodrik/Exception.h"
#include "TestSupport/TempFolder.h"
#include "TestSupport/ThrownText.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <vector>

namespace {

using TestSupport::ThrownText;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;
namespace fs = boost::filesystem;

class FileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_folder.Path(name); }
    void Put(const std::string& name, const std::string& content) const { m_folder.Write(name, content); }
    std::string Get(const std::string& name) const { return m_folder.Read(name); }

    TestSupport::TempFolder m_folder;
};

TEST_F(FileTest, MissingRelativeFileReportsTheCurrentFolder)
{
    TraceCapture capture;
    EXPECT_EQ("Open: Function failed",
              ThrownText([] { Nodrik::InputFile file("no-such-file.txt", Nodrik::File::MODE_READ_TEXT); }));
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: Open"},
                                    {1, "  fileName: no-such-file.txt, currentDir: " + fs::current_path().string()}}),
              capture.Messages());

    capture.Clear();
    const std::string absolute = Path("missing.txt");
    EXPECT_EQ("Open: Function failed",
              ThrownText([&] { Nodrik::InputFile file(absolute, Nodrik::File::MODE_READ_BINARY); }));
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: Open"}, {1, "  fileName: " + absolute}}), capture.Messages());
}

TEST_F(FileTest, UnsupportedModesAreNotReachedWithoutAReport)
{
    Put("x.txt", "x");
    TraceCapture capture;
    const Nodrik::File::Mode inputRefused[] = {7, 6, 0, 22, 1};
    for (Nodrik::File::Mode mode : inputRefused) {
        EXPECT_EQ("Open: Not reached", ThrownText([&] { Nodrik::InputFile file(Path("x.txt"), mode); })) << mode;
    }
    const Nodrik::File::Mode outputRefused[] = {7, 5, 9, 2, 18};
    for (Nodrik::File::Mode mode : outputRefused) {
        EXPECT_EQ("Open: Not reached", ThrownText([&] { Nodrik::OutputFile file(Path("y.txt"), mode); })) << mode;
    }
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(FileTest, ReadLineGivesTheLastLineAndThenEmptyText)
{
    struct Case {
        const char* content;
        std::vector<std::string> lines; // successive ReadLine results
    };
    const Case cases[] = {
        {"a\nb", {"a", "b", ""}},
        {"a\n", {"a", ""}},
        {"", {""}},
        {"\n\nc", {"", "", "c", ""}},
    };
    for (const Case& c : cases) {
        Put("lines.txt", c.content);
        Nodrik::InputFile file(Path("lines.txt"), Nodrik::File::MODE_READ_TEXT);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            lines.push_back(file.ReadLine('\n'));
        }
        EXPECT_EQ(c.lines, lines) << c.content;
        EXPECT_TRUE(file.IsEof());
        EXPECT_EQ("", file.ReadLine('\n')); // stays at the end, no failure
    }
}

TEST_F(FileTest, BinaryReadsSeeksAndTells)
{
    Put("data.bin", std::string("\x01\x02\x03\x04\x05\x06", 6));
    Nodrik::InputFile file(Path("data.bin"), Nodrik::File::MODE_READ_BINARY);
    char head[2] = {};
    file.Read(head, 2);
    EXPECT_EQ(2u, file.Tell());
    file.SeekForward(2);
    unsigned char tail[2] = {};
    file.Read(static_cast<void*>(tail), 2);
    EXPECT_EQ(0x05, tail[0]);
    EXPECT_EQ(0x06, tail[1]);

    TraceCapture capture;
    char more[1];
    EXPECT_EQ("Read: Function failed", ThrownText([&] { file.Read(more, 1); }));
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: Read"}, {1, "  fileName: " + Path("data.bin")}}), capture.Messages());
}

TEST_F(FileTest, OutputModesTruncateOrAppend)
{
    {
        Nodrik::OutputFile file(Path("out.txt"), Nodrik::File::MODE_WRITE_TEXT);
        file.WriteText("one");
        file.WriteLine(" line");
        file.Write("xy", 2);
        EXPECT_EQ(Path("out.txt"), Nodrik::NarrowString(file.GetFileName()));
    }
    EXPECT_EQ("one line\nxy", Get("out.txt"));
    {
        Nodrik::OutputFile file(Path("out.txt"), Nodrik::File::MODE_APPEND_TEXT);
        file.WriteLine("z");
    }
    EXPECT_EQ("one line\nxyz\n", Get("out.txt"));
    {
        Nodrik::OutputFile file(Path("out.txt"), Nodrik::File::MODE_WRITE_BINARY);
        file.Write(static_cast<const void*>("\x00\x01"), 2);
        EXPECT_EQ(2u, file.Tell());
        file.Flush();
        file.Close();
        EXPECT_TRUE(file.GetFileName().empty());
    }
    EXPECT_EQ(std::string("\x00\x01", 2), Get("out.txt"));
}

TEST_F(FileTest, WideNamesOpenTheirUtf8Form)
{
    const std::wstring name = Nodrik::WidenString(Path("\xE4\xB8\xAD.txt"));
    {
        Nodrik::OutputFile file(name, Nodrik::File::MODE_WRITE_TEXT);
        file.WriteLine("wide");
        EXPECT_EQ(name, file.GetFileName());
    }
    Nodrik::InputFile file(name, Nodrik::File::MODE_READ_TEXT);
    EXPECT_EQ("wide", file.ReadLine('\n'));
}

TEST_F(FileTest, ClosingAClosedFileFails)
{
    Put("c.txt", "c");
    Nodrik::InputFile file(Path("c.txt"), Nodrik::File::MODE_READ_TEXT);
    file.Close();
    TraceCapture capture;
    EXPECT_EQ("Close: Function failed", ThrownText([&] { file.Close(); }));
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: Close"}, {1, "  fileName: "}}), capture.Messages());

    Nodrik::InputFile reopened;
    reopened.Open(Path("c.txt"), Nodrik::File::MODE_READ_TEXT);
    EXPECT_EQ("c", reopened.ReadLine('\n'));
}

TEST_F(FileTest, WritingToAFullDeviceFailsWithoutAReport)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    Nodrik::OutputFile file("/dev/full", Nodrik::File::MODE_WRITE_TEXT);
    TraceCapture capture;
    EXPECT_EQ("WriteLine: Check failed \"!m_file.fail()\"", ThrownText([&] { file.WriteLine("x"); }));
    EXPECT_TRUE(capture.Messages().empty());
}

} // namespace
