// A platform session over loopback against the test server: login-to-connected time when
// the owner steps the session back to back (no polling intervals in it) next to the same
// login on the session's own socket thread at its configured interval, and the round trip
// of a game command through a joined session at a 20 ms and a 1 ms poll. Ratios are
// printed at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "Common/Configuration.h"
#include "Nodrik/ThreadPool.h"
#include "Nodrik/Trace.h"
#include "PlatformServer/SessionServer.h"
#include "Qv2/UserClient.h"
#include "UserClient/UserClientImpl.h"

namespace {

using Clock = std::chrono::steady_clock;
using PlatformTest::Peer;
using PlatformTest::Server;

// Signals the callbacks a measurement waits for.
class Waiter : public Qv2::IUserClientCallbacks, public Qv2::IGameClientCallbacks {
public:
    void OnConnectFailed(bool& retry, unsigned int&) override { retry = false; }
    void OnAccessDenied() override { Signal(); }
    void OnConnected() override { Signal(); }
    void OnDisconnected() override {}
    void OnServiceEvent(std::shared_ptr<Qv2::ServiceEvent>) override {}
    void OnFoundThemes(const std::vector<Qv2::ThemeInfo>&) override {}
    void OnReplyCareerStats(const Qv2::CareerStats&) override {}
    void OnReplyWebPage(const std::string&, Qv2::WebPageKind, bool) override {}
    void OnReplyLcEncode(const std::string&, unsigned char, bool) override {}
    void OnTapjoyState(bool) override {}
    void OnJoined() override { Signal(); }
    void OnJoinFailed() override { Signal(); }
    void OnLeft() override {}
    void OnCurrencyExchanged(const Qv2::ExchangeReply&) override {}
    void OnCommand(const Qv2::Command&) override { Signal(); }

    void Signal()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool Wait(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Registers every login and echoes every game command back as the game's own command.
Server::Script EchoingBase()
{
    return [](Peer& peer) {
        if (!PlatformTest::AcceptRegistration(peer, PlatformTest::UserInfoSpec())) return;
        PlatformTest::Packet p;
        while (peer.ReadCommand(p, 30000)) {
            if (p.type == 0x12) peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 1, 120001, "Mahjong", "M"));
            if (p.type == 0x88) peer.Send(0x80, p.payload);
            if (p.type == 0x15) return;
        }
    };
}

struct Servers {
    Server base{EchoingBase()};
    Server login{PlatformTest::LoginHop(base.Port())};

    Qv2::ConnectParameters Parameters() const
    {
        Qv2::ConnectParameters p;
        p.userName = "bench";
        p.password = "bench-pw";
        p.server = Nodrik::IpAddress("127.0.0.1");
        p.port = login.Port();
        p.initGameName = "Mahjong";
        return p;
    }
};

void SetPollingInterval(uint32_t ms)
{
    Qv2::Configuration::GetSection("UserClient").SetUintValue("SocketPollingInterval", ms);
}

void LoginSteppedBackToBack(benchmark::State& state)
{
    Servers servers;
    for (auto _ : state) {
        Waiter waiter;
        auto session = Qv2::IUserClient::Create(&waiter, true);
        auto* impl = dynamic_cast<Qv2::UserClient*>(session.get());
        const auto start = Clock::now();
        session->Connect(servers.Parameters());
        while (!session->IsConnected() && !session->IsDisconnected()) impl->Execute();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        session->Disconnect();
        while (!session->IsDisconnected()) impl->Execute();
    }
}

void LoginOnSocketThread(benchmark::State& state)
{
    SetPollingInterval(static_cast<uint32_t>(state.range(0)));
    Servers servers;
    for (auto _ : state) {
        Waiter waiter;
        auto session = Qv2::IUserClient::Create(&waiter, false);
        const auto start = Clock::now();
        session->Connect(servers.Parameters());
        if (!waiter.Wait(1)) state.SkipWithError("no connect");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        session->Disconnect();
    }
    SetPollingInterval(20);
}

void GameCommandRoundTrip(benchmark::State& state)
{
    SetPollingInterval(static_cast<uint32_t>(state.range(0)));
    Servers servers;
    Waiter waiter;
    auto session = Qv2::IUserClient::Create(&waiter, false);
    session->Connect(servers.Parameters());
    int expected = 1;
    if (!waiter.Wait(expected)) {
        state.SkipWithError("no connect");
        return;
    }
    auto game = session->CreateGameClient(&waiter);
    game->Join("Mahjong", Qv2::ReleaseVersion{});
    if (!waiter.Wait(++expected)) {
        state.SkipWithError("no join");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        game->SendCommand(Qv2::Command(0x20, uint32_t(7)));
        if (!waiter.Wait(++expected)) state.SkipWithError("no echo");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    session->Disconnect();
    SetPollingInterval(20);
}

BENCHMARK(LoginSteppedBackToBack)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoginOnSocketThread)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GameCommandRoundTrip)->Arg(20)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations > 0) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        Print("login on the socket thread at 20 ms / stepped back to back", "LoginOnSocketThread/20/manual_time",
              "LoginSteppedBackToBack/manual_time");
        Print("game command round trip, 20 ms / 1 ms poll", "GameCommandRoundTrip/20/manual_time",
              "GameCommandRoundTrip/1/manual_time");
    }

private:
    void Print(const char* what, const std::string& a, const std::string& b) const
    {
        const auto x = m_times.find(a);
        const auto y = m_times.find(b);
        if (x != m_times.end() && y != m_times.end() && y->second > 0) {
            std::printf("%s: %.2f\n", what, x->second / y->second);
        }
    }

    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Nodrik::ThreadPool::Startup(2);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    Nodrik::ThreadPool::Shutdown();
    benchmark::Shutdown();
    return 0;
}
