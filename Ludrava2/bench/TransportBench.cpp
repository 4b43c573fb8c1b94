// Throughput of framed, scrambled commands through the transport over loopback, next to
// a plain TCP echo moving the same packet sizes in the same run (the ratio is printed at
// the end), and the round trip of a command through a connection stepped at the 20 ms
// polling interval of a user client's socket thread.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "PlatformServer/TestServer.h"
#include "UserClient/Transport/Connector.h"
#include "UserClient/Transport/Transmitter.h"

namespace {

constexpr int kPacketsPerBatch = 32;
constexpr int kPollingIntervalMs = 20;

// A byte echo on loopback: what it reads it writes back, unframed, for both clients.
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
        char buffer[65536];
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
                const ssize_t n = recv(fds[i].fd, buffer, sizeof(buffer), 0);
                if (n <= 0) {
                    close(fds[i].fd);
                    peers.erase(std::find(peers.begin(), peers.end(), fds[i].fd));
                    continue;
                }
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t m = send(fds[i].fd, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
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

void FramedThroughput(benchmark::State& state)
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
    state.SetBytesProcessed(state.iterations() * kPacketsPerBatch * (payloadLength + 3));
}

void PlainEchoThroughput(benchmark::State& state)
{
    const std::size_t packetSize = static_cast<std::size_t>(state.range(0)) + 3;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(Echo().Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // The transport's own socket buffer sizes, so only framing and scrambling differ.
    const int bufferBytes = 0x7FFF;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
        return;
    }
    std::vector<char> batch(packetSize * kPacketsPerBatch, 0x5A);
    std::vector<char> back(batch.size());
    for (auto _ : state) {
        // One send per packet, as the transport sends each queued element in one call.
        std::size_t got = 0;
        for (int i = 0; i < kPacketsPerBatch; ++i) {
            send(fd, batch.data() + i * packetSize, packetSize, MSG_NOSIGNAL);
        }
        while (got < batch.size()) {
            const ssize_t n = recv(fd, back.data() + got, back.size() - got, 0);
            if (n <= 0) {
                state.SkipWithError("echo closed");
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(back[0]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(batch.size()));
    close(fd);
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

BENCHMARK(FramedThroughput)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(PlainEchoThroughput)->Arg(64)->Arg(512)->Arg(2560);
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
            const auto framed = m_rates.find(std::string("FramedThroughput/") + size);
            const auto plain = m_rates.find(std::string("PlainEchoThroughput/") + size);
            if (framed != m_rates.end() && plain != m_rates.end() && plain->second > 0) {
                std::printf("payload %5s bytes: framed/plain throughput ratio %.2f\n", size,
                            framed->second / plain->second);
            }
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
