// Throughput of framed, scrambled commands over loopback against a plain TCP echo that
// does the same work around them: its packets are grouped into send() calls exactly as the
// transport batches its elements, and it waits for input the same way (a zero-time poll,
// then recv until the socket would block). Both framed paths are measured, the bare
// Connector and the Transmitter state machine, and printed as ratios to the plain echo.
// One more figure shows a connection with its real defaults: stepped every polling
// interval with one command per step and flow control on, which caps it by design.
// All of them talk to one byte echo server, so the server's cost is the same everywhere.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "PlatformServer/TestServer.h"
#include "UserClient/Transport/Connector.h"
#include "UserClient/Transport/LoginBlock.h"
#include "UserClient/Transport/Transmitter.h"

namespace {

constexpr int kPacketsPerBatch = 32;
constexpr int kPollingIntervalMs = 20;
constexpr int kPlainReceiveBytes = 65536;

// A byte echo on loopback: what it reads it writes back, unframed, for every client.
class EchoServer {
public:
    EchoServer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(m_listen, 8) != 0) {
            throw std::runtime_error("echo server");
        }
        socklen_t n = sizeof(a);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~EchoServer()
    {
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    void Run()
    {
        std::vector<int> peers;
        std::vector<char> buffer(65536);
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (int fd : peers) {
                fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 10) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                const int fd = accept(m_listen, nullptr, nullptr);
                const int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                peers.push_back(fd);
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                const ssize_t n = recv(fds[i].fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    close(fds[i].fd);
                    peers.erase(std::find(peers.begin(), peers.end(), fds[i].fd));
                    continue;
                }
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t m =
                        send(fds[i].fd, buffer.data() + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                    if (m <= 0) {
                        break;
                    }
                    sent += m;
                }
            }
        }
        for (int fd : peers) {
            close(fd);
        }
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

EchoServer& Echo()
{
    static EchoServer server;
    return server;
}

int64_t BatchBytes(uint16_t payloadLength)
{
    return static_cast<int64_t>(kPacketsPerBatch) * (payloadLength + static_cast<int64_t>(QvLegacy::kPacketHeaderSize));
}

// ---------------------------------------------------------------------------------------
// The plain echo

// The transport's batching: packets share one send() call until the next would take the
// pending bytes past the largest payload; a packet always goes into an empty batch.
std::vector<std::size_t> SendGroups(std::size_t packetSize, int packets)
{
    std::vector<std::size_t> groups;
    std::size_t pending = 0;
    for (int i = 0; i < packets; ++i) {
        if (pending > 0 && pending + packetSize > QvLegacy::kMaxPayloadLength) {
            groups.push_back(pending);
            pending = 0;
        }
        pending += packetSize;
    }
    if (pending > 0) {
        groups.push_back(pending);
    }
    return groups;
}

void PlainEchoThroughput(benchmark::State& state)
{
    const uint16_t payloadLength = static_cast<uint16_t>(state.range(0));
    const std::size_t packetSize = payloadLength + QvLegacy::kPacketHeaderSize;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(Echo().Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The transport's socket options, so that only framing and scrambling differ.
    const int one = 1;
    const int bufferBytes = 0x7FFF;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const std::vector<std::size_t> groups = SendGroups(packetSize, kPacketsPerBatch);
    const std::vector<char> batch(packetSize * kPacketsPerBatch, 0x5A);
    std::vector<char> back(kPlainReceiveBytes);
    for (auto _ : state) {
        std::size_t group = 0;
        std::size_t groupSent = 0;
        std::size_t offset = 0;
        std::size_t got = 0;
        while (got < batch.size()) {
            // Flush: one send() per group; a partial send waits for the next round.
            while (group < groups.size()) {
                const ssize_t n =
                    send(fd, batch.data() + offset + groupSent, groups[group] - groupSent, MSG_NOSIGNAL);
                if (n < 0) {
                    break;
                }
                groupSent += static_cast<std::size_t>(n);
                if (groupSent < groups[group]) {
                    break;
                }
                offset += groups[group];
                ++group;
                groupSent = 0;
            }
            // Receive: a zero-time poll, then drain until the socket would block.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) {
                continue;
            }
            for (;;) {
                const ssize_t n = recv(fd, back.data(), back.size(), 0);
                if (n > 0) {
                    got += static_cast<std::size_t>(n);
                    continue;
                }
                if (n == 0) {
                    state.SkipWithError("echo closed");
                    got = batch.size();
                }
                break;
            }
        }
        benchmark::DoNotOptimize(back[0]);
    }
    state.SetBytesProcessed(state.iterations() * BatchBytes(payloadLength));
    close(fd);
}

// ---------------------------------------------------------------------------------------
// Framed and scrambled through the Connector

void ConnectorThroughput(benchmark::State& state)
{
    const uint16_t payloadLength = static_cast<uint16_t>(state.range(0));
    QvLegacy::Connector connector;
    if (connector.Start("127.0.0.1", Echo().Port(), 30, true, true, 5000, false) != QvLegacy::WYN_STATUS_DONE) {
        state.SkipWithError("connect failed");
        return;
    }
    connector.SetFlowControl(false, 0);
    std::vector<uint8_t> payload(payloadLength, 0x5A);
    char packet[QvLegacy::kReceiveBufferSize];
    for (auto _ : state) {
        for (int i = 0; i < kPacketsPerBatch; ++i) {
            connector.SendData(0x20, payload.data(), payloadLength);
        }
        int received = 0;
        while (received < kPacketsPerBatch) {
            connector.FlushData(true);
            connector.ReceivePacket();
            while (connector.ReceiveCMD(packet) == QvLegacy::WYN_STATUS_DONE) {
                ++received;
            }
        }
        benchmark::DoNotOptimize(packet[3]);
    }
    state.SetBytesProcessed(state.iterations() * BatchBytes(payloadLength));
}

// ---------------------------------------------------------------------------------------
// Framed and scrambled through the Transmitter state machine

// A connection to the byte echo: its login comes back as its own permission (the block
// carries 1 where the permission goes) and it sends no ready command, which the echo
// would return as a logout.
class EchoConnection : public QvLegacy::Transmitter {
public:
    ~EchoConnection() = default;
    int replies = 0;

    bool ConnectToEcho(uint16_t port)
    {
        SetRemoteAddress("127.0.0.1", port);
        if (Connect(true, 1, true, 30, 5000) != QvLegacy::WYN_STATUS_DONE) {
            return false;
        }
        for (int i = 0; i < 5000 && GetTransmitStatus() != TS_CONNECTED; ++i) {
            MainProcess();
            if (GetTransmitStatus() != TS_CONNECTED) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return GetTransmitStatus() == TS_CONNECTED;
    }

protected:
    void LoginInformation() override { m_loginBlock.SetUserName("bench", "LoginInformation"); }
    void OnConnect() override {}
    void OnDisconnect() override {}
    void OnAccessDenied(QvLegacy::PERMISSION_TYPE) override {}
    bool IsSendReadyToRemote() override { return false; }
    bool OnCommand(uint8_t, const void*, uint16_t) override
    {
        ++replies;
        return true;
    }
};

void TransmitterThroughput(benchmark::State& state)
{
    const uint16_t payloadLength = static_cast<uint16_t>(state.range(0));
    EchoConnection connection;
    if (!connection.ConnectToEcho(Echo().Port())) {
        state.SkipWithError("not connected");
        return;
    }
    // Unthrottled, and every waiting command handled in one step: the state machine's own
    // per-packet cost, not its pacing, is what is measured here.
    connection.GetConnector().SetFlowControl(false, 0);
    connection.SetCommandsPerStep(kPacketsPerBatch);
    std::vector<uint8_t> payload(payloadLength, 0x5A);
    for (auto _ : state) {
        const int expected = connection.replies + kPacketsPerBatch;
        for (int i = 0; i < kPacketsPerBatch; ++i) {
            connection.SendData(0x20, payload.data(), payloadLength);
        }
        while (connection.replies < expected && connection.GetTransmitStatus() == QvLegacy::Transmitter::TS_CONNECTED) {
            connection.MainProcess();
        }
    }
    if (connection.GetTransmitStatus() != QvLegacy::Transmitter::TS_CONNECTED) {
        state.SkipWithError("connection lost");
    }
    state.SetBytesProcessed(state.iterations() * BatchBytes(payloadLength));
}

// The client's real defaults: a step every polling interval, one command per step and the
// flow-control limit on. Capped by design, so it is reported on its own, not as a ratio.
void TransmitterAtRealDefaults(benchmark::State& state)
{
    const uint16_t payloadLength = static_cast<uint16_t>(state.range(0));
    constexpr int kPackets = 8;
    EchoConnection connection;
    if (!connection.ConnectToEcho(Echo().Port())) {
        state.SkipWithError("not connected");
        return;
    }
    std::vector<uint8_t> payload(payloadLength, 0x5A);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int expected = connection.replies + kPackets;
        for (int i = 0; i < kPackets; ++i) {
            connection.SendData(0x20, payload.data(), payloadLength);
        }
        while (connection.replies < expected && connection.GetTransmitStatus() == QvLegacy::Transmitter::TS_CONNECTED) {
            connection.MainProcess();
            if (connection.replies < expected) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollingIntervalMs));
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * kPackets * (payloadLength + 3));
    state.SetLabel("capped by design: one command per 20 ms step, 30720 B/s flow limit");
}

// A connection that answers the round-trip probe.
class ProbeConnection : public QvLegacy::Transmitter {
public:
    ~ProbeConnection() = default;
    int replies = 0;

protected:
    void LoginInformation() override { m_loginBlock.SetUserName("bench", "LoginInformation"); }
    void OnConnect() override {}
    void OnDisconnect() override {}
    void OnAccessDenied(QvLegacy::PERMISSION_TYPE) override {}
    bool OnCommand(uint8_t, const void*, uint16_t) override
    {
        ++replies;
        return true;
    }
};

void CommandRoundTripAtPollingInterval(benchmark::State& state)
{
    PlatformTest::Server server([](PlatformTest::Peer& peer) {
        PlatformTest::LoginRecord login;
        if (!peer.ReadLogin(login) || !peer.Grant(login, 1)) {
            return;
        }
        PlatformTest::Packet packet;
        while (peer.ReadCommand(packet, 60000)) {
            peer.Send(packet.type, packet.payload);
        }
    });
    ProbeConnection connection;
    connection.SetRemoteAddress("127.0.0.1", server.Port());
    connection.Connect(true, 3, true, 2, 5000);
    for (int i = 0; i < 500 && connection.GetTransmitStatus() != QvLegacy::Transmitter::TS_CONNECTED; ++i) {
        connection.MainProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (connection.GetTransmitStatus() != QvLegacy::Transmitter::TS_CONNECTED) {
        state.SkipWithError("not connected");
        return;
    }
    const uint8_t probe[16] = {1, 2, 3};
    for (auto _ : state) {
        const int expected = connection.replies + 1;
        const auto start = std::chrono::steady_clock::now();
        connection.SendData(0x21, probe, sizeof(probe));
        while (connection.replies < expected) {
            connection.MainProcess();
            if (connection.replies < expected) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollingIntervalMs));
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(PlainEchoThroughput)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(ConnectorThroughput)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(TransmitterThroughput)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(TransmitterAtRealDefaults)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CommandRoundTripAtPollingInterval)->UseManualTime()->Unit(benchmark::kMillisecond);

// Collects bytes per second by benchmark name so the ratios can be printed last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) {
                m_rates[run.benchmark_name()] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        for (const char* size : {"64", "512", "2560"}) {
            const auto plain = m_rates.find(std::string("PlainEchoThroughput/") + size);
            if (plain == m_rates.end() || plain->second <= 0) {
                continue;
            }
            for (const char* framed : {"ConnectorThroughput", "TransmitterThroughput"}) {
                const auto it = m_rates.find(std::string(framed) + "/" + size);
                if (it != m_rates.end()) {
                    std::printf("payload %4s bytes: %-21s / plain echo throughput ratio %.2f\n", size, framed,
                                it->second / plain->second);
                }
            }
        }
        const auto capped = m_rates.find("TransmitterAtRealDefaults/512/manual_time");
        if (capped != m_rates.end()) {
            std::printf("real defaults (capped by design: 20 ms steps, one command per step, 30720 B/s): %.0f B/s\n",
                        capped->second);
        }
    }

private:
    std::map<std::string, double> m_rates;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
