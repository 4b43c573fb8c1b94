// The host program as a user starts it: its command line, the checks before any
// frame runs, and its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "HostOptions.h"
#include "TestSupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Starts the built host executable through the shell and checks what a caller can observe: exit
// status, standard output and standard error. The fixture redirects both streams into files in its
// temporary folder, waits for the process, and hands status and texts back as one value for the
// assertions. The check of the accepted script forms calls CheckResourcesFolder directly, so it
// needs no process.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostProgramTest : public ::testing::Test {
protected:
    Outcome Run(const std::string& arguments)
    {
        const fs::path out = fs::path(folder.Path()) / "stdout";
        const fs::path err = fs::path(folder.Path()) / "stderr";
        // The arguments go into the shell command as they stand, so a caller quotes its own paths,
        // as Writable() does. Both redirections truncate their file, so a second Run in the same
        // test sees only its own output.
        const std::string command = std::string("\"") + HOST_PROGRAM + "\" " + arguments + " >\"" + out.string() +
                                    "\" 2>\"" + err.string() + "\"";
        const int raw = std::system(command.c_str());
        Outcome outcome;
        // WEXITSTATUS has a meaning only after a normal exit; otherwise the status is -1, which no
        // real exit status (0 to 255) can equal.
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = ReadAll(out);
        outcome.err = ReadAll(err);
        return outcome;
    }
    std::string Writable() { return "--writable \"" + (fs::path(folder.Path()) / "writable").string() + "\""; }
    fs::path MakeResources(const std::string& name, const std::string& script)
    {
        const fs::path root = fs::path(folder.Path()) / name;
        fs::create_directories(root / "ToveraLua");
        // Opening the stream is what creates the script, with zero bytes in it. An empty name
        // skips this and leaves ToveraLua without files.
        if (!script.empty()) std::ofstream(root / "ToveraLua" / script) << "";
        return root;
    }

    TestSupport::TempFolder folder;
};

TEST_F(HostProgramTest, HelpPrintsTheUsageOnceOnStandardOutput)
{
    const Outcome outcome = Run("--help");
    EXPECT_EQ(HOST_EXIT_OK, outcome.status);
    // Comparing the whole text, not searching it, is what catches a usage printed twice.
    EXPECT_EQ(std::string(HostUsage()) + "\n", outcome.out);
    EXPECT_EQ("", outcome.err);
}

TEST_F(HostProgramTest, ABadCommandLineIsAUsageError)
{
    for (const char* arguments : {"--frames", "--trace 9", "--resources", "--colour blue"}) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(HOST_EXIT_USAGE, outcome.status) << arguments;
        EXPECT_NE(std::string::npos, outcome.err.find(HostUsage())) << arguments;
        EXPECT_EQ("", outcome.out) << arguments;
    }
}

TEST_F(HostProgramTest, ResourcesWithoutTheStartUpScriptStopTheHostBeforeAnyFrame)
{
    const std::string missing = (fs::path(folder.Path()) / "nowhere").string();
    const std::string empty = MakeResources("empty", "").string();
    const std::string wrongName = MakeResources("other", "start.lua").string();
    const struct {
        std::string folder;
        const char* message;
    } cases[] = {
        {missing, " does not exist"},
        {empty, " holds no ToveraLua/main.lua"},
        {wrongName, " holds no ToveraLua/main.lua"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run("--resources \"" + c.folder + "\" --frames 1 --no-wait " + Writable());
        EXPECT_EQ(HOST_EXIT_NO_RESOURCES, outcome.status) << c.folder;
        const std::string expected = "orvantix-host: the resources folder " + c.folder + c.message;
        // Only the start of the error text is fixed. When the text is shorter than expected,
        // substr returns what there is and the comparison fails without throwing.
        EXPECT_EQ(expected, outcome.err.substr(0, expected.size())) << outcome.err;
        EXPECT_EQ(std::string::npos, outcome.out.find("frames run")) << c.folder;
    }
}

TEST_F(HostProgramTest, EveryScriptFormOfTheStartUpScriptPassesTheCheck)
{
    for (const char* form : {"main.lua", "main.luac", "main.dat"}) {
        // The form names both the folder and the script, so each folder holds exactly one form. An
        // empty answer means accepted.
        EXPECT_EQ("", CheckResourcesFolder(MakeResources(form, form).string())) << form;
    }
    EXPECT_NE("", CheckResourcesFolder(MakeResources("none", "").string()));
}

TEST_F(HostProgramTest, TheSampleAppRunsItsFramesThroughTheEngineLoop)
{
    const Outcome outcome = Run(std::string("--resources \"") + SAMPLE_APP + "\" --frames 5 --no-wait " + Writable());
    EXPECT_EQ(HOST_EXIT_OK, outcome.status) << outcome.err;
    EXPECT_NE(std::string::npos, outcome.out.find("host: 5 frames run")) << outcome.out;
}

TEST_F(HostProgramTest, AWritableFolderThatCannotBeMadeStopsTheHost)
{
    // A regular file as the parent makes "file/below" impossible to create whatever the user's
    // permissions. The temporary stream closes at the end of this statement, before the host
    // starts.
    std::ofstream(fs::path(folder.Path()) / "file") << "not a folder";
    const Outcome outcome = Run(std::string("--resources \"") + SAMPLE_APP + "\" --frames 1 --no-wait --writable \"" +
                                (fs::path(folder.Path()) / "file" / "below").string() + "\"");
    EXPECT_EQ(HOST_EXIT_NO_WRITABLE, outcome.status);
    EXPECT_NE(std::string::npos, outcome.err.find("cannot make the writable folder")) << outcome.err;
}

} // namespace
