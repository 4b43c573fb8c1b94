#pragma once
// A loopback server that speaks the platform's legacy protocol, scripted per test.
//
//   PlatformTest::Server server([](PlatformTest::Peer& peer) {
//       PlatformTest::LoginRecord login;
//       if (peer.ReadLogin(login)) peer.Grant(login, 1234);
//       peer.ServeKeepAlive(2000);
//   });
//   connection.SetRemoteAddress("127.0.0.1", server.Port());
//
// Each accepted connection runs the script on its own thread with a Peer; the socket is
// closed when the script returns. Every packet a peer reads is also recorded on the
// server, so tests can wait for it from their own thread. Stop() (or the destructor)
// makes blocking peer calls return early and joins every thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformServer/Frame.h"
#include "PlatformServer/LoginRecord.h"

namespace PlatformTest {

class Server;

class Peer {
public:
    Peer(Server& server, int fd, int index, bool scramble);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int Index() const { return m_index; } // 0 for the first accepted connection

    // Next packet of any type; false on time-out, close by the client or server stop.
    bool Read(Packet& out, int timeoutMs = 10000);
    // Next packet that is not a keep-alive; keep-alives met on the way are echoed.
    bool ReadCommand(Packet& out, int timeoutMs = 10000);
    // Next packet of that type (others, keep-alives echoed, are skipped).
    bool ReadType(uint8_t type, Packet& out, int timeoutMs = 10000);
    bool ReadLogin(LoginRecord& out, int timeoutMs = 10000);
    // Permission 1 with the check key, then the ready command; false when it does not come.
    bool Grant(const LoginRecord& login, uint32_t checkKey, LoginRecord* ready = nullptr);
    // Echoes keep-alives and drops other packets until the client closes or the time passes;
    // true when the client closed.
    bool ServeKeepAlive(int timeoutMs);
    bool WaitForClientClose(int timeoutMs);

    void Send(uint8_t type, const std::vector<uint8_t>& payload);
    void SendRaw(const std::vector<uint8_t>& bytes);
    void ShutdownWrite();
    void Close();
    // Closes with an RST instead of a FIN.
    void Reset();
    // Sleeps without reading (the client's sends then back up); ends early on server stop.
    void Pause(int ms);
    bool Stopping() const;

private:
    bool Fill(int timeoutMs);

    Server& m_server;
    int m_fd;
    int m_index;
    bool m_scramble;
    bool m_clientClosed = false;
    FrameDecoder m_decoder;
};

struct ServerOptions {
    bool scramble = true;
    int receiveBufferBytes = 0; // 0 keeps the system's size
};

class Server {
public:
    using Script = std::function<void(Peer&)>;

    explicit Server(Script script, ServerOptions options = ServerOptions());
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t Port() const { return m_port; }
    void Stop();
    bool IsStopping() const { return m_stopping.load(); }

    int Connections() const;
    bool WaitForConnections(int count, int timeoutMs) const;
    int FinishedScripts() const;
    bool WaitForFinishedScripts(int count, int timeoutMs) const;

    // Every packet read by any peer, in reading order.
    std::vector<Packet> Received() const;
    bool WaitForPacket(uint8_t type, int timeoutMs, Packet* out = nullptr) const;
    std::size_t CountReceived(uint8_t type) const;

private:
    friend class Peer;
    void AcceptLoop();
    void Record(const Packet& packet);

    Script m_script;
    ServerOptions m_options;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::thread> m_peerThreads;
    int m_connections = 0;
    int m_finished = 0;
    std::vector<Packet> m_received;
};

// A listener that never accepts and whose accept queue is full, so that a connect to it
// neither completes nor fails: it stays in progress until the client gives up.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    uint16_t Port() const { return m_port; }
    // False when this system completed every connect anyway (the test then cannot run).
    bool IsStalled() const { return m_stalled; }

private:
    int m_listenFd = -1;
    uint16_t m_port = 0;
    bool m_stalled = false;
    std::vector<int> m_fillers;
};

// A port on loopback with nothing listening (bound and closed again).
uint16_t UnusedLoopbackPort();

} // namespace PlatformTest
