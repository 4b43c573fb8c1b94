#include "PlatformServer/TestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace PlatformTest {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

uint16_t BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("getsockname failed");
    }
    return ntohs(address.sin_port);
}

int ListenOnLoopback(int backlog, int receiveBufferBytes)
{
    const int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (receiveBufferBytes > 0) {
        // Set on the listener so accepted sockets start with it (window scaling is fixed then).
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof(receiveBufferBytes));
    }
    sockaddr_in address = LoopbackAddress(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        throw std::runtime_error("bind or listen failed");
    }
    return fd;
}

} // namespace

// ---------------------------------------------------------------------------------------

Peer::Peer(Server& server, int fd, int index, bool scramble)
    : m_server(server), m_fd(fd), m_index(index), m_scramble(scramble), m_decoder(scramble)
{
}

Peer::~Peer()
{
    Close();
}

bool Peer::Stopping() const
{
    return m_server.IsStopping();
}

bool Peer::Fill(int timeoutMs)
{
    if (m_fd < 0 || m_clientClosed) {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Stopping()) {
        pollfd p{m_fd, POLLIN, 0};
        const int wait = std::min(RemainingMs(deadline), 50);
        const int ready = poll(&p, 1, wait);
        if (ready > 0) {
            uint8_t buffer[8192];
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            if (n > 0) {
                m_decoder.Feed(buffer, static_cast<std::size_t>(n));
                return true;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                m_clientClosed = true;
                return false;
            }
        }
        if (RemainingMs(deadline) == 0) {
            return false;
        }
    }
    return false;
}

bool Peer::Read(Packet& out, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_decoder.Next(out)) {
        if (!Fill(RemainingMs(deadline))) {
            return false;
        }
    }
    m_server.Record(out);
    return true;
}

bool Peer::ReadCommand(Packet& out, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Read(out, RemainingMs(deadline))) {
        if (out.type != 2) {
            return true;
        }
        Send(2, out.payload);
    }
    return false;
}

bool Peer::ReadType(uint8_t type, Packet& out, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Read(out, RemainingMs(deadline))) {
        if (out.type == type) {
            return true;
        }
        if (out.type == 2) {
            Send(2, out.payload);
        }
    }
    return false;
}

bool Peer::ReadLogin(LoginRecord& out, int timeoutMs)
{
    Packet packet;
    return ReadCommand(packet, timeoutMs) && packet.type == 1 && LoginRecord::Parse(packet.payload, out);
}

bool Peer::Grant(const LoginRecord& login, uint32_t checkKey, LoginRecord* ready)
{
    Send(1, login.WithPermission(1).WithCheckKey(checkKey).Bytes());
    Packet packet;
    if (!ReadType(4, packet)) {
        return false;
    }
    LoginRecord record;
    const bool parsed = LoginRecord::Parse(packet.payload, record);
    if (ready != nullptr) {
        *ready = record;
    }
    return parsed;
}

bool Peer::ServeKeepAlive(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Packet packet;
    while (RemainingMs(deadline) > 0 && !Stopping()) {
        if (Read(packet, RemainingMs(deadline))) {
            if (packet.type == 2) {
                Send(2, packet.payload);
            }
        } else if (m_clientClosed) {
            return true;
        }
    }
    return m_clientClosed;
}

bool Peer::WaitForClientClose(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Packet packet;
    while (RemainingMs(deadline) > 0 && !Stopping()) {
        if (!Read(packet, RemainingMs(deadline)) && m_clientClosed) {
            return true;
        }
    }
    return m_clientClosed;
}

void Peer::Send(uint8_t type, const std::vector<uint8_t>& payload)
{
    SendRaw(EncodePacket(type, payload, m_scramble));
}

void Peer::SendRaw(const std::vector<uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size() && !Stopping()) {
        const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
    }
}

void Peer::ShutdownWrite()
{
    if (m_fd >= 0) {
        shutdown(m_fd, SHUT_WR);
    }
}

void Peer::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

void Peer::Reset()
{
    if (m_fd >= 0) {
        const linger hard{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        Close();
    }
}

void Peer::Pause(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (RemainingMs(deadline) > 0 && !Stopping()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(RemainingMs(deadline), 20)));
    }
}

// ---------------------------------------------------------------------------------------

Server::Server(Script script, ServerOptions options) : m_script(std::move(script)), m_options(options)
{
    m_listenFd = ListenOnLoopback(16, m_options.receiveBufferBytes);
    m_port = BoundPort(m_listenFd);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

Server::~Server()
{
    Stop();
}

void Server::Stop()
{
    m_stopping = true;
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_peerThreads);
    }
    for (auto& t : threads) {
        t.join();
    }
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
    }
}

void Server::AcceptLoop()
{
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
            continue;
        }
        const int fd = accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::lock_guard<std::mutex> lock(m_mutex);
        const int index = m_connections++;
        m_peerThreads.emplace_back([this, fd, index] {
            {
                Peer peer(*this, fd, index, m_options.scramble);
                m_script(peer);
            }
            std::lock_guard<std::mutex> done(m_mutex);
            ++m_finished;
            m_changed.notify_all();
        });
        m_changed.notify_all();
    }
}

void Server::Record(const Packet& packet)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(packet);
    m_changed.notify_all();
}

int Server::Connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

bool Server::WaitForConnections(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_connections >= count; });
}

int Server::FinishedScripts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool Server::WaitForFinishedScripts(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_finished >= count; });
}

std::vector<Packet> Server::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

bool Server::WaitForPacket(uint8_t type, int timeoutMs, Packet* out) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::size_t seen = 0;
    bool found = false;
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (; seen < m_received.size(); ++seen) {
            if (m_received[seen].type == type) {
                if (out != nullptr) {
                    *out = m_received[seen];
                }
                found = true;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::size_t Server::CountReceived(uint8_t type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const auto& p : m_received) {
        n += p.type == type ? 1 : 0;
    }
    return n;
}

// ---------------------------------------------------------------------------------------

StalledListener::StalledListener()
{
    m_listenFd = ListenOnLoopback(0, 0);
    m_port = BoundPort(m_listenFd);
    const sockaddr_in address = LoopbackAddress(m_port);
    // Fill the accept queue; the first connect that stays in progress proves it is full.
    for (int i = 0; i < 16 && !m_stalled; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_fillers.push_back(fd);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 200) == 0) {
            m_stalled = true;
        }
    }
}

StalledListener::~StalledListener()
{
    for (int fd : m_fillers) {
        close(fd);
    }
    close(m_listenFd);
}

uint16_t UnusedLoopbackPort()
{
    const int fd = ListenOnLoopback(1, 0);
    const uint16_t port = BoundPort(fd);
    close(fd);
    return port;
}

} // namespace PlatformTest
