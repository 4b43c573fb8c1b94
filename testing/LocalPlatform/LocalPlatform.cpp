// The local test platform: the platform's account-login, login and base servers with a
// mahjong game room, and the web, content and settings server over HTTPS, all on loopback
// ports chosen at start, with the data the sample app's main road needs.
//
//   LocalPlatform --data DIR [--fault NAME]... [-- COMMAND ARGS...]
//
// It writes DIR/platform.ini (what the host's --platform reads) and, at the end,
// DIR/requests.log (every web request, "METHOD path?query host") and DIR/platform.log
// (connection and logout counts, the command's peak resident memory). With a command it runs the command, stops and
// exits with the command's status; without one it serves until SIGINT, SIGTERM or the end of stdin. Faults:
// content-stall (the patch pauses half-way once), settings-500 (the settings address answers 500 until the back-up
// domain is asked), base-close (the first base connection closes after its first login-code answer), bad-command (the
// game server sends one command that cannot be decoded).
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "LocalPlatform/MahjongTable.h"
#include "PlatformServer/SessionServer.h"
#include "TestSupport/ZipFixture.h"
#include "WebServer/TestWebServer.h"

namespace {

using TestSupport::WebReply;

// A guest login code: kind 04 and 32 bytes.
const char* const kGuestCode = "04C0FFEE00112233445566778899AABBCCDDEEFF0102030405060708090A0B0C0D";
// In main these join to /patch/android/lobby/lobby/, so kPatchLocal has to keep its closing slash
// while kPatchRemote has none.
const char* const kPatchRemote = "lobby";
const char* const kPatchLocal = "lobby/";
const char* const kPatchArchive = "lobby.zip";

// Read only by the loop that waits on stdin; while a command runs, a signal sets it without ending
// the wait for that command.
std::atomic<bool> g_stop{false};

// Stores the flag and nothing more, since a signal handler may call very little; the stdin loop in
// main does the actual stopping.
void OnSignal(int)
{
    g_stop = true;
}

// A file that cannot be opened reads as an empty string, with no error reported.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives lower-case hex, two digits for each digest byte, so an MD5 comes out as 32 characters.
std::string Md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: a byte of 0xA7 adds "a", then "7".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// The token goes into the JSON unescaped, so it must not hold quotes or backslashes. The bind
// route passes an empty token, the token route a real one.
std::string UuidReply(const std::string& token)
{
    return "{\"status\":\"success\",\"data\":{\"deviceID\":\"local-dev-1\",\"appStorageInstallationID\":"
           "\"local-app-1\",\"deviceStorageInstallationID\":\"local-disk-1\",\"sessionToken\":\"" +
           token + "\"}}";
}

// An empty command means serving until told to stop; otherwise its first entry is the program to
// run and the rest are its arguments.
struct Options {
    std::string data;
    std::set<std::string> faults;
    std::vector<std::string> command;
};

// Returns false with the error set at the first bad argument. A repeated --data keeps the last
// value, and a repeated fault counts once.
bool Parse(int argc, char** argv, Options& options, std::string& error)
{
    static const std::set<std::string> known = {"content-stall", "settings-500", "base-close", "bad-command"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // All that follows goes to the command unread, so it may have a --data of its own. A "--"
        // with nothing after it leaves the command empty, which means serving.
        if (arg == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        // Either option as the last argument, with no value after it, falls through to the
        // unknown-option error.
        if ((arg == "--data" || arg == "--fault") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--data") {
                options.data = value;
            } else if (known.count(value) == 0) {
                error = "unknown fault " + value;
                return false;
            } else {
                options.faults.insert(value);
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Checked after the loop, so the options may come in any order; an empty DIR fails here too.
    if (options.data.empty()) error = "--data DIR is missing";
    return error.empty();
}

// Escapes only the ampersand, which the query strings in the settings need: "dsi=%s&gd=%s" would
// otherwise be malformed XML. A value must therefore not contain "<".
std::string Tag(const std::string& name, const std::string& value)
{
    std::string escaped;
    for (char c : value) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
    return "<" + name + ">" + escaped + "</" + name + ">";
}

// The platform's servers: account login -> login hop -> base server with the game room.
class PlatformServers {
public:
    // The servers depend on one another: hop is built with the port of base, and the account
    // script reads the port of hop when it serves a connection. The two flags are set before base
    // exists, because its script reads them.
    explicit PlatformServers(const Options& options)
        : m_closeFirst(options.faults.count("base-close") != 0), m_badCommand(options.faults.count("bad-command") != 0),
          base([this](PlatformTest::Peer& peer) { ServeBase(peer); }), hop(PlatformTest::LoginHop(base.Port())),
          account([this](PlatformTest::Peer& peer) {
              PlatformTest::AccountLoginOptions login;
              login.targetPort = hop.Port();
              login.nameInReply = "guest-1019";
              login.passwordInReply = "";
              PlatformTest::AccountLogin(login)(peer);
          })
    {
    }

    // The script of one base connection. The table and its mutex live in this frame, so each
    // connection plays at its own table, and lobby.game refers to them and must not be called
    // after this returns.
    void ServeBase(PlatformTest::Peer& peer)
    {
        PlatformTest::UserInfoSpec info;
        info.userName = "guest-1019";
        info.nickname = "Guest";
        if (!PlatformTest::AcceptRegistration(peer, info)) return;
        PlatformTest::LobbySpec lobby;
        lobby.themes = {PlatformTest::ThemeSpec{"Mahjong", 2}, PlatformTest::ThemeSpec{"MahjongPractice", 1}};
        lobby.loginCode = kGuestCode;
        // Only the connection with index 0 is cut short, so a client that connects again gets
        // through.
        if (m_closeFirst && peer.Index() == 0) lobby.closeAfterLcQueries = 1;
        std::mutex tableMutex;
        std::unique_ptr<PlatformTest::MahjongTable> table;
        lobby.game = [&](uint8_t type, const PlatformTest::Bytes& content) {
            std::lock_guard<std::mutex> lock(tableMutex);
            // Each start is a new hand at the table.
            if (type == PlatformTest::MahjongTable::START) {
                // The first argument is fixed, so each start builds its table from the same
                // number. With the fault on, exchange returns false once and true from then on:
                // the first start gets the bad command, later ones do not.
                table =
                    std::make_unique<PlatformTest::MahjongTable>(20261229, m_badCommand && !m_badSent.exchange(true));
            }
            // Game messages that come before the first start get no reply.
            if (!table) return std::vector<PlatformTest::MahjongTable::Reply>{};
            return table->OnCommand(type, content);
        };
        PlatformTest::ServeLobby(peer, lobby, 3600 * 1000);
    }

    bool m_closeFirst;
    bool m_badCommand;
    // Belongs to the object, not to a connection, so the bad command is handed out once for the
    // whole run, even after a reconnect.
    std::atomic<bool> m_badSent{false};
    // Members are initialised in the order declared here, whatever the constructor's list says;
    // base must stay ahead of hop, which takes its port.
    PlatformTest::Server base;
    PlatformTest::Server hop;
    PlatformTest::Server account;
};

} // namespace

// Exits with 2 on bad arguments, 1 when the archive cannot be written, and otherwise with the
// command's status, or 0 without a command. The servers come up first because their ports go into
// the settings and platform.ini, and both are ready before the command starts.
int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!Parse(argc, argv, options, error)) {
        std::fprintf(stderr,
                     "LocalPlatform: %s\nusage: LocalPlatform --data DIR [--fault NAME]... [-- COMMAND ARGS...]\n",
                     error.c_str());
        return 2;
    }
    // Creates DIR along with its content folder. The error is dropped here; a folder that could
    // not be made shows when the archive is written.
    std::error_code ignored;
    std::filesystem::create_directories(options.data + "/content", ignored);
    // A write to a connection the client has closed then fails with an error instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);

    // The first scene's patch: a real zip archive and its digest.
    const std::string archive = options.data + "/content/" + kPatchArchive;
    if (!TestSupport::MakeZip(archive, {{"welcome.txt", "Welcome to the lobby of the local platform."},
                                        {"rules/table.json", "{\"seats\":2,\"hand\":13}"}})) {
        std::fprintf(stderr, "LocalPlatform: cannot write %s\n", archive.c_str());
        return 1;
    }
    // Read back from disk, so the digest and size in Version.json describe the same file that the
    // archive route serves.
    const std::string archiveBytes = ReadAll(archive);
    const std::string digest = Md5Hex(archiveBytes);

    PlatformServers platform(options);
    TestSupport::TestWebServer web;
    const std::string cdn = "127.0.0.1:" + std::to_string(web.Port(true));
    // The same port under another host name, so the Host column of requests.log tells the back-up
    // domain's requests from the first address's.
    const std::string backup = "localhost:" + std::to_string(web.Port(true));
    const std::string https = "https://" + cdn;

    std::string tags;
    tags += Tag("gameId", "7") + Tag("initGameName", "Mahjong");
    tags += Tag("loginIP", "127.0.0.1") + Tag("loginPort", std::to_string(platform.account.Port()));
    // The %s marks stay in the text for the client to fill. With "android" and "lobby" filled in
    // and "lobby/" appended, the address matches patchBase below.
    tags += Tag("patchWithCDN", https + "/patch/%s/%s/");
    tags += Tag("guestDeviceUrl", https + "/guest/device");
    tags += Tag("sessionTokenUrl", https + "/guest/token?dsi=%s&gd=%s");
    tags += Tag("guestBindIDUrl", https + "/guest/bind");
    tags += Tag("guestLcUrl", https + "/guest/lc");
    tags += Tag("areaAndIp", https + "/area");
    tags += Tag("androidProductArgUrl", https + "/store/list?vip=%d&pkg=%s&uid=%u");
    tags += Tag("androidPrizeIdList", "9001,9002");
    tags += Tag("androidBuyProductReferUrl", https + "/store/refer?pkg=%s&amount=%d&point=%d&prize=%s");
    tags += Tag("androidBuyProductUrl", https + "/store/buy?lc=%s&q=%s");
    const std::string settings = "<?xml version=\"1.0\"?>\n<Setting><production>" + tags + "</production></Setting>";
    const std::string settingsPath = "/kv2/pvx_mobile/data/android/Tovera/ToveraLua/Setting.xml";

    std::vector<WebReply> settingReplies;
    if (options.faults.count("settings-500") != 0) {
        // The first try and its three retries fail; the back-up domain's answer is good.
        settingReplies.assign(4, WebReply{500, "<html>down</html>"});
    }
    // Comes last in the list: the first answer normally, the fifth with settings-500.
    settingReplies.push_back(WebReply{200, settings});
    web.Route(settingsPath, settingReplies);
    web.Route("/kv2/backup_domain.xml",
              {WebReply{200, "<BackupDomain><domain>" + backup + "</domain></BackupDomain>"}});

    const std::string patchBase = std::string("/patch/android/") + kPatchRemote + "/" + kPatchLocal;
    web.Route(patchBase + "Version.json",
              {WebReply{200, std::string("{\"") + kPatchArchive + "\": \"" + digest +
                                 "\", \"totalSize\": " + std::to_string(archiveBytes.size()) + "}"}});
    WebReply whole{200};
    whole.bodyFile = archive;
    std::vector<WebReply> patchReplies;
    if (options.faults.count("content-stall") != 0) {
        WebReply stalled = whole;
        // Just over half, so the body takes two chunks with one pause between: 501 bytes go as 251
        // and 250, where a plain half of 250 would need a third chunk.
        stalled.chunkBytes = static_cast<int>(archiveBytes.size() / 2 + 1);
        stalled.chunkDelayMs = 1500;
        patchReplies.push_back(stalled);
    }
    // Follows the stalled reply, so a repeated download gets the archive without the pause.
    patchReplies.push_back(whole);
    web.Route(patchBase + kPatchArchive, patchReplies);

    web.Route("/area", {WebReply{200, "TW,127.0.0.1,local"}});
    web.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":1019})"}}, "POST");
    web.Route("/guest/bind", {WebReply{200, UuidReply("")}});
    web.Route("/guest/token", {WebReply{200, UuidReply("local-token-1")}});
    // Hands out the same code that ServeBase gives the lobby as its login code; the two must stay
    // equal.
    web.Route("/guest/lc", {WebReply{200, std::string(R"({"WI":"Succeed","RD":")") + kGuestCode + "\"}"}}, "POST");
    // The PRIZE_ID values repeat the androidPrizeIdList setting above, so change them together.
    web.Route(
        "/store/list",
        {WebReply{200, R"({"GameServerGroupNo":1,"PlatformNo":2,"TransOptionNo":3,"VIPLevel":3,"GroupID":"g",)"
                       R"("AppID":"local","DATA":[)"
                       R"({"CurrencyID":"TWD","Amount":30,"Point":300,"ShortName":"Pouch","PRIZE_ID":"9001"},)"
                       R"({"CurrencyID":"TWD","Amount":150,"Point":1600,"ShortName":"Chest","PRIZE_ID":"9002"}]})"}});

    {
        // The enclosing block closes the file, and so flushes it, before the command can start and
        // read it.
        std::ofstream ini(options.data + "/platform.ini");
        ini << "cdn=" << cdn << "\n"
            << "backup=https://" << cdn << "/kv2/backup_domain.xml\n"
            << "ca=" << TestSupport::TestWebServer::CaFile() << "\n"
            << "account=" << platform.account.Port() << "\n"
            << "login=" << platform.hop.Port() << "\n"
            << "base=" << platform.base.Port() << "\n";
    }
    std::printf("local platform: web https://%s, account login %u, login %u, base %u (%s)\n", cdn.c_str(),
                platform.account.Port(), platform.hop.Port(), platform.base.Port(),
                (options.data + "/platform.ini").c_str());
    // Stdout into a pipe is held back until its buffer fills, so without this a reader would not
    // see the ports while the servers run.
    std::fflush(stdout);

    int status = 0;
    long commandPeakKb = 0;
    if (!options.command.empty()) {
        const pid_t child = fork();
        if (child == 0) {
            // The pointers refer to the strings in options.command, which stay in place until
            // execvp replaces the process; execvp needs the closing null.
            std::vector<char*> args;
            for (std::string& arg : options.command) args.push_back(arg.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            std::fprintf(stderr, "LocalPlatform: cannot run %s\n", args[0]);
            // Skips the exit handlers and stream buffers copied from the parent, which are the
            // parent's to run and flush. 127 is the shell's status for a command that cannot be
            // run.
            _exit(127);
        }
        int raw = 0;
        rusage usage{};
        // SIGINT and SIGTERM have handlers here, so they can interrupt the wait; it is taken up
        // again until the command has ended.
        while (wait4(child, &raw, 0, &usage) < 0 && errno == EINTR) {
        }
        // A command killed by a signal reports as in a shell: signal 9 gives 137.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        commandPeakKb = usage.ru_maxrss;
    } else {
        pollfd in{0, POLLIN, 0};
        char buffer[256];
        while (!g_stop) {
            // The 200 ms limit lets the loop notice g_stop even when stdin stays silent. Typed
            // bytes are read and thrown away; a read of 0 is the end of stdin and stops the
            // platform.
            if (poll(&in, 1, 200) > 0 && read(0, buffer, sizeof(buffer)) <= 0) break;
        }
    }

    std::ofstream requests(options.data + "/requests.log");
    for (const TestSupport::WebRequest& r : web.Requests()) {
        const auto host = r.headers.find("Host");
        // The question mark appears only when there is a query, and a request without a Host
        // header gets a dash, so the host column is never blank.
        requests << r.method << " " << r.path << (r.query.empty() ? "" : "?" + r.query) << " "
                 << (host == r.headers.end() ? "-" : host->second) << "\n";
    }
    std::ofstream counts(options.data + "/platform.log");
    // The peak memory stays 0 when no command was run.
    counts << "account-connections " << platform.account.Connections() << "\n"
           << "base-connections " << platform.base.Connections() << "\n"
           << "logouts " << platform.base.CountReceived(0x15) << "\n"
           << "command-peak-rss-kb " << commandPeakKb << "\n";
    platform.base.Stop();
    platform.hop.Stop();
    platform.account.Stop();
    std::printf("local platform: stopped\n");
    return status;
}
