// Throughput of framed, scrambled commands over loopback against a plain TCP echo that
// does the same work around them: its packets are grouped into send() calls exactly as the
// transport batches its elements, and it waits for input the same way (a non-blocking
// recv until the socket would block, again and again). Both framed paths are measured,
// the bare Connector and the Transmitter state machine; the ratios to the plain echo come
// from batches run in turn, so a slow spell of a shared machine falls on all alike. One
// more figure shows a connection with its real defaults: stepped every polling interval
// with one command per step and flow control on, which caps it by design. All of them
// talk to one byte echo server, so the server's cost is the same everywhere.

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

// A plain client socket with the transport's options, so that only framing and
// scrambling differ.
class PlainClient {
public:
    explicit PlainClient(uint16_t payloadLength)
        : m_groups(SendGroups(payloadLength + QvLegacy::kPacketHeaderSize, kPacketsPerBatch)),
          m_batch(static_cast<std::size_t>(BatchBytes(payloadLength)), 0x5A), m_back(kPlainReceiveBytes)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(Echo().Port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        const int bufferBytes = 0x7FFF;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~PlainClient() { close(m_fd); }
    bool IsConnected() const { return m_connected; }

    // One batch out and back; false when the echo closed.
    bool Batch()
    {
        std::size_t group = 0;
        std::size_t groupSent = 0;
        std::size_t offset = 0;
        std::size_t got = 0;
        while (got < m_batch.size()) {
            // Flush: one send() per group; a partial send waits for the next round.
            while (group < m_groups.size()) {
                const ssize_t n =
                    send(m_fd, m_batch.data() + offset + groupSent, m_groups[group] - groupSent, MSG_NOSIGNAL);
                if (n < 0) {
                    break;
                }
                groupSent += static_cast<std::size_t>(n);
                if (groupSent < m_groups[group]) {
                    break;
                }
                offset += m_groups[group];
                ++group;
                groupSent = 0;
            }
            // Receive: drain until the socket would block, as the transport does.
            for (;;) {
                const ssize_t n = recv(m_fd, m_back.data(), m_back.size(), 0);
                if (n > 0) {
                    got += static_cast<std::size_t>(n);
                    continue;
                }
                if (n == 0) {
                    return false;
                }
                break;
            }
        }
        benchmark::DoNotOptimize(m_back[0]);
        return true;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::vector<std::size_t> m_groups;
    std::vector<char> m_batch;
    std::vector<char> m_back;
};

// Framed and scrambled through the bare Connector.
class ConnectorClient {
public:
    explicit ConnectorClient(uint16_t payloadLength) : m_payload(payloadLength, 0x5A)
    {
        m_connected =
            m_connector.Start("127.0.0.1", Echo().Port(), 30, true, true, 5000, false) == QvLegacy::WYN_STATUS_DONE;
        if (m_connected) {
            m_connector.SetFlowControl(false, 0);
        }
    }
    bool IsConnected() const { return m_connected; }

    bool Batch()
    {
        const uint16_t length = static_cast<uint16_t>(m_payload.size());
        for (int i = 0; i < kPacketsPerBatch; ++i) {
            m_connector.SendData(0x20, m_payload.data(), length);
        }
        int received = 0;
        while (received < kPacketsPerBatch) {
            m_connector.FlushData(true);
            if (m_connector.ReceivePacket() == QvLegacy::WYN_STATUS_NOTHING_DONE && m_connector.IsPeerClosed()) {
                return false;
            }
            while (m_connector.ReceiveCMD(m_packet) == QvLegacy::WYN_STATUS_DONE) {
                ++received;
            }
        }
        benchmark::DoNotOptimize(m_packet[3]);
        return true;
    }

private:
    QvLegacy::Connector m_connector;
    bool m_connected = false;
    std::vector<uint8_t> m_payload;
    char m_packet[QvLegacy::kReceiveBufferSize];
};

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

// Framed and scrambled through the Transmitter state machine, unthrottled and handling
// every waiting command in one step: its own per-packet cost, not its pacing.
class TransmitterClient {
public:
    explicit TransmitterClient(uint16_t payloadLength) : m_payload(payloadLength, 0x5A)
    {
        m_connected = m_connection.ConnectToEcho(Echo().Port());
        if (m_connected) {
            m_connection.GetConnector().SetFlowControl(false, 0);
            m_connection.SetCommandsPerStep(kPacketsPerBatch);
        }
    }
    bool IsConnected() const { return m_connected; }

    bool Batch()
    {
        const int expected = m_connection.replies + kPacketsPerBatch;
        for (int i = 0; i < kPacketsPerBatch; ++i) {
            m_connection.SendData(0x20, m_payload.data(), static_cast<uint16_t>(m_payload.size()));
        }
        while (m_connection.replies < expected) {
            if (m_connection.GetTransmitStatus() != QvLegacy::Transmitter::TS_CONNECTED) {
                return false;
            }
            m_connection.MainProcess();
        }
        return true;
    }

private:
    EchoConnection m_connection;
    bool m_connected = false;
    std::vector<uint8_t> m_payload;
};

template <typename Client>
void Throughput(benchmark::State& state)
{
    const uint16_t payloadLength = static_cast<uint16_t>(state.range(0));
    Client client(payloadLength);
    if (!client.IsConnected()) {
        state.SkipWithError("not connected");
        return;
    }
    for (auto _ : state) {
        if (!client.Batch()) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * BatchBytes(payloadLength));
}

void PlainEchoThroughput(benchmark::State& state)
{
    Throughput<PlainClient>(state);
}
void ConnectorThroughput(benchmark::State& state)
{
    Throughput<ConnectorClient>(state);
}
void TransmitterThroughput(benchmark::State& state)
{
    Throughput<TransmitterClient>(state);
}

template <typename Client>
double TimeBatch(Client& client, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = client.Batch() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The ratios: the three clients take turns batch by batch, so that a slow spell of the
// shared machine falls on all of them alike; each ratio compares median batch times.
void FramedToPlainRatio(benchmark::State& state)
{
    const uint16_t payloadLength = static_cast<uint16_t>(state.range(0));
    PlainClient plain(payloadLength);
    ConnectorClient connector(payloadLength);
    TransmitterClient transmitter(payloadLength);
    if (!plain.IsConnected() || !connector.IsConnected() || !transmitter.IsConnected()) {
        state.SkipWithError("not connected");
        return;
    }
    std::vector<double> plainTimes, connectorTimes, transmitterTimes;
    bool ok = true;
    for (auto _ : state) {
        plainTimes.push_back(TimeBatch(plain, ok));
        connectorTimes.push_back(TimeBatch(connector, ok));
        transmitterTimes.push_back(TimeBatch(transmitter, ok));
        if (!ok) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    const double plainMedian = Median(plainTimes);
    state.counters["connector_ratio"] = plainMedian / Median(connectorTimes);
    state.counters["transmitter_ratio"] = plainMedian / Median(transmitterTimes);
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

// Repeated and compared by their medians: the machine is shared, and one slow spell must
// not decide a ratio.
BENCHMARK(PlainEchoThroughput)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(ConnectorThroughput)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(TransmitterThroughput)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(FramedToPlainRatio)->Arg(64)->Arg(512)->Arg(2560);
BENCHMARK(TransmitterAtRealDefaults)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CommandRoundTripAtPollingInterval)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps the ratio counters and the capped throughput, so they can be printed last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            for (const auto& counter : run.counters) {
                m_counters[name + " " + counter.first] = counter.second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        for (const char* size : {"64", "512", "2560"}) {
            const std::string name = std::string("FramedToPlainRatio/") + size;
            const auto connector = m_counters.find(name + " connector_ratio");
            const auto transmitter = m_counters.find(name + " transmitter_ratio");
            if (connector != m_counters.end() && transmitter != m_counters.end()) {
                std::printf("payload %4s bytes: throughput ratio to the plain echo: Connector %.2f, Transmitter %.2f\n",
                            size, connector->second, transmitter->second);
            }
        }
        const auto capped = m_counters.find("TransmitterAtRealDefaults/512 bytes_per_second");
        if (capped != m_counters.end()) {
            std::printf("real defaults (capped by design: 20 ms steps, one command per step, 30720 B/s): %.0f B/s\n",
                        capped->second);
        }
    }

private:
    std::map<std::string, double> m_counters;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
