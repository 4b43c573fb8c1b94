#include "UserClient/Transport/Connector.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "Common/Configuration.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/Transport/MonotonicClock.h"

namespace QvLegacy {

namespace {

typedef std::lock_guard<RecursiveSpinMutex> ElemLock;

const Qv2::ConfigTuple kConfigTuples[] = {
    // Socket errors tolerated this long (ms) before the connection counts as failed.
    {Qv2::CONFIG_TUPLE_UINT, "GraceTime", CommonFunction::kDefaultGraceMs},
};
const Qv2::ConfigSection s_config("Connector", kConfigTuples, 1);

constexpr int kSocketBufferBytes = 0x7FFF;
constexpr int kSendTimeoutMs = 30000;

// Closes a freshly created socket on every failure path of Start.
class SocketGuard {
public:
    explicit SocketGuard(int& socket) : m_socket(socket) {}
    ~SocketGuard()
    {
        if (m_armed && m_socket >= 0) {
            close(m_socket);
            m_socket = -1;
        }
    }
    void Keep() { m_armed = false; }

private:
    int& m_socket;
    bool m_armed = true;
};

bool SetNonBlocking(int socket)
{
    int on = 1;
    return ioctl(socket, FIONBIO, &on) == 0;
}

} // namespace

Connector::Connector() = default;

Connector::~Connector()
{
    // Not virtual dispatch: a derived Finalize has already run with its own destructor.
    Connector::Finalize();
    ReleaseChains();
}

WynStatus Connector::Finalize()
{
    CloseSocket();
    m_threadChecker.Detach();
    return WYN_STATUS_DONE;
}

void Connector::CloseSocket()
{
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
}

void Connector::ReleaseChains()
{
    if (!m_pool) {
        return;
    }
    ElemLock lock(m_elem.mutex);
    const std::pair<BufferElem**, BufferAllocator*> chains[] = {{&m_elem.sendFirst, m_pool.get()},
                                                                {&m_elem.receiveFirst, m_receivePool.get()}};
    for (const auto& chain : chains) {
        BufferElem* e = *chain.first;
        while (e != nullptr) {
            BufferElem* next = e->next;
            chain.second->Release(e);
            e = next;
        }
        *chain.first = nullptr;
    }
    m_elem.sendLast = nullptr;
    m_elem.receiveLast = nullptr;
}

bool Connector::IsNumericIP(const char* host)
{
    for (const char* p = host; *p != 0; ++p) {
        if ((*p < '0' || *p > '9') && *p != '.') {
            return false;
        }
    }
    return true;
}

WynStatus Connector::Start(const char* host, uint16_t port, int socketBufferCount, bool scramble, bool /*nonBlocking*/,
                           int connectTimeoutMs, bool quiet)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return StartConnection(host, port, socketBufferCount, scramble, connectTimeoutMs, quiet, true);
}

WynStatus Connector::BeginStart(const char* host, uint16_t port, int socketBufferCount, bool scramble, bool quiet)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return StartConnection(host, port, socketBufferCount, scramble, 0, quiet, false);
}

WynStatus Connector::ContinueStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_connectPending) {
        return WYN_STATUS_NOTHING_DONE;
    }
    pollfd p{m_socket, POLLOUT, 0};
    const int ready = poll(&p, 1, 0);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return WYN_STATUS_TRY_LATER;
    }
    int error = ready < 0 ? errno : 0;
    socklen_t length = sizeof(error);
    if (ready > 0 && getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    m_connectPending = false;
    if (error != 0) {
        m_lastError = error;
        TraceConnectFailure();
        CloseSocket();
        return WYN_STATUS_NETWORK_FAILURE;
    }
    return FinishStart(m_pendingScramble);
}

void Connector::AbortStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_connectPending) {
        return;
    }
    m_connectPending = false;
    m_lastError = ETIMEDOUT;
    TraceConnectFailure();
    CloseSocket();
}

void Connector::TraceConnectFailure() const
{
    if (m_pendingQuiet) {
        Nodrik::Trace::WriteVerbose("%s()-> connect() failed. ERROR=%d, HOST=%s, PORT=%d", "Start", m_lastError,
                                    m_pendingHost, m_pendingPort);
    } else {
        Nodrik::Trace::WriteInfo("%s()-> connect() failed. ERROR=%d, HOST=%s, PORT=%d", "Start", m_lastError,
                                 m_pendingHost, m_pendingPort);
    }
}

WynStatus Connector::FinishStart(bool scramble)
{
    if (!SetNonBlocking(m_socket)) {
        m_lastError = errno;
        Nodrik::Trace::WriteWarning("%s()-> Func: ioctlsocket() failed, ERROR=%d", "Start", m_lastError);
        CloseSocket();
        return WYN_STATUS_SOCKET_SETUP_FAILED;
    }
    m_scramble = scramble ? 1 : 0;
    SetNewConnection(m_socket, true, SocketArrayElem::kDefaultFlowLimit);
    m_connected = 1;
    return WYN_STATUS_DONE;
}

WynStatus Connector::StartConnection(const char* host, uint16_t port, int socketBufferCount, bool scramble,
                                     int connectTimeoutMs, bool quiet, bool wait)
{
    m_connectPending = false;
    std::snprintf(m_pendingHost, sizeof(m_pendingHost), "%s", host);
    m_pendingPort = port;
    m_pendingQuiet = quiet;
    m_pendingScramble = scramble;
    CloseSocket(); // a second Start must not leak the previous descriptor
    if (m_pool) {
        ReleaseChains();
    } else {
        // Sized once: a later Start reuses the pool whatever count it passes.
        m_pool.reset(new BufferAllocator(socketBufferCount < 1 ? 10u : 10u * static_cast<uint32_t>(socketBufferCount)));
        // Receive elements hold as much as the old pool did, in fewer and larger pieces.
        m_receivePool.reset(new BufferAllocator(std::max(2u, static_cast<uint32_t>(std::max(socketBufferCount, 0))),
                                                kReceiveElementSize));
    }
    {
        ElemLock lock(m_elem.mutex);
        m_elem.flowLimit = SocketArrayElem::kDefaultFlowLimit;
        m_elem.flowControl = 1;
        m_elem.socket = 0;
        m_elem.bytesSentThisSecond = 0;
        m_elem.graceStartMs = 0;
        m_elem.packetsQueued = 0;
        m_elem.packetsHandedOut = 0;
    }
    for (auto& counter : m_traffic) {
        counter.Reset();
    }
    m_lastError = 0;
    m_peerClosed = 0;
    m_connected = 0;
    SetGraceMs(s_config.GetUintValue("GraceTime"));

    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket < 0) {
        m_lastError = errno;
        Nodrik::Trace::WriteWarning("%s()-> socket() failed. ERROR=%d, HOST=%s, PORT=%d", "Start", m_lastError, host,
                                    port);
        return WYN_STATUS_SOCKET_SETUP_FAILED;
    }
    SocketGuard guard(m_socket);

    const int one = 1;
    const int bufferBytes = kSocketBufferBytes;
    const timeval sendTimeout{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
    if (setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0) {
        m_lastError = errno;
        Nodrik::Trace::WriteWarning("%s()-> setsockopt() SO_REUSEADDR failed. ERROR=%d, HOST=%s, PORT=%d", "Start",
                                    m_lastError, host, port);
        return WYN_STATUS_SOCKET_SETUP_FAILED;
    }
    struct Option {
        int level;
        int name;
        const void* value;
        socklen_t size;
        const char* failure;
    };
    const Option options[] = {
        {IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one), "%s()-> setsockopt TCP_NODELAY failed. ERROR=%d"},
        {SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes), "%s()-> setsockopt SO_SNDBUF failed. ERROR=%d"},
        {SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes), "%s()-> setsockopt SO_RCVBUF failed. ERROR=%d"},
        {SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout), "%s()-> setsockopt SO_SNDTIMEO failed. ERROR=%d"},
    };
    for (const Option& option : options) {
        if (setsockopt(m_socket, option.level, option.name, option.value, option.size) != 0) {
            m_lastError = errno;
            Nodrik::Trace::WriteWarning(option.failure, "Start", m_lastError);
            return WYN_STATUS_SOCKET_SETUP_FAILED;
        }
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (IsNumericIP(host)) {
        address.sin_addr.s_addr = inet_addr(host);
    } else {
        // getaddrinfo rather than gethostbyname: several connections resolve on their own threads.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int rc = getaddrinfo(host, nullptr, &hints, &found);
        if (rc != 0 || found == nullptr) {
            m_lastError = rc;
            Nodrik::Trace::WriteWarning("%s()-> gethostbyname() failed. ERROR=%d, HOST=%s, PORT=%d", "Start", rc, host,
                                        port);
            return WYN_STATUS_NOTHING_DONE;
        }
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }

    if (!wait) {
        // The caller steps the connect with ContinueStart and bounds it itself.
        if (!SetNonBlocking(m_socket)) {
            m_lastError = errno;
            Nodrik::Trace::WriteWarning("%s()-> Func: ioctlsocket() failed, ERROR=%d", "NewConnect", m_lastError);
            return WYN_STATUS_SOCKET_SETUP_FAILED;
        }
        if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            if (errno != EINPROGRESS && errno != EWOULDBLOCK) {
                m_lastError = errno;
                TraceConnectFailure();
                return WYN_STATUS_NETWORK_FAILURE;
            }
            m_connectPending = true;
            guard.Keep();
            return WYN_STATUS_TRY_LATER;
        }
    } else if (!NewConnect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address), connectTimeoutMs)) {
        // A connect that timed out or ended with a socket error is a failure, never a
        // started connection: nothing could be sent on it.
        TraceConnectFailure();
        return WYN_STATUS_NETWORK_FAILURE;
    }
    guard.Keep();
    return FinishStart(scramble);
}

bool Connector::NewConnect(int& socket, const sockaddr* address, int addressLength, int timeoutMs)
{
    if (timeoutMs == 0) {
        if (connect(socket, address, static_cast<socklen_t>(addressLength)) == 0) {
            return true;
        }
        m_lastError = errno;
        return false;
    }
    if (!SetNonBlocking(socket)) {
        m_lastError = errno;
        Nodrik::Trace::WriteWarning("%s()-> Func: ioctlsocket() failed, ERROR=%d", "NewConnect", m_lastError);
        return false;
    }
    if (connect(socket, address, static_cast<socklen_t>(addressLength)) == 0) {
        return true;
    }
    if (errno != EINPROGRESS && errno != EWOULDBLOCK) {
        m_lastError = errno;
        return false;
    }
    // poll rather than select: a descriptor above FD_SETSIZE must not overrun an fd_set.
    pollfd p{socket, POLLOUT, 0};
    int ready;
    const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(timeoutMs);
    do {
        const uint64_t now = MonotonicMs();
        const int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        ready = poll(&p, 1, wait);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        m_lastError = ready == 0 ? ETIMEDOUT : errno;
        return false;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        m_lastError = errno;
        return false;
    }
    if (error != 0) {
        m_lastError = error;
        return false;
    }
    return true;
}

bool Connector::SetNewConnection(int socket, bool flowControl, int bytesPerSecond)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    ElemLock lock(m_elem.mutex);
    if (m_elem.socket != 0) {
        return false;
    }
    ReleaseChains();
    m_elem.bytesSentThisSecond = 0;
    m_elem.packetsQueued = 0;
    m_elem.packetsHandedOut = 0;
    m_elem.graceStartMs = 0;
    m_lastError = 0;
    m_elem.flowControl = flowControl ? 1 : 0;
    m_elem.flowLimit = bytesPerSecond;
    m_elem.flowRefreshMs = MonotonicMs();
    m_elem.socket = socket;
    return true;
}

bool Connector::SetFlowControl(bool enabled, int bytesPerSecond)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    ElemLock lock(m_elem.mutex);
    if (m_elem.socket == 0) {
        return false;
    }
    m_elem.flowControl = enabled ? 1 : 0;
    m_elem.flowLimit = bytesPerSecond;
    m_elem.bytesSentThisSecond = 0;
    m_elem.flowRefreshMs = MonotonicMs();
    return true;
}

void Connector::FlowControlRefresh(uint64_t nowMs)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    ElemLock lock(m_elem.mutex);
    if (m_elem.flowControl != 0 && nowMs - m_elem.flowRefreshMs > 1000) {
        m_elem.bytesSentThisSecond = 0;
        m_elem.flowRefreshMs = nowMs;
    }
}

bool Connector::IsFlowControlOn()
{
    ElemLock lock(m_elem.mutex);
    return m_elem.flowControl != 0;
}

int Connector::GetFlowLimit()
{
    ElemLock lock(m_elem.mutex);
    return m_elem.flowLimit;
}

bool Connector::HasPendingSend()
{
    ElemLock lock(m_elem.mutex);
    for (BufferElem* e = m_elem.sendFirst; e != nullptr; e = e->next) {
        if (e->Pending() > 0) {
            return true;
        }
    }
    return false;
}

void Connector::TakeMomentTrafficStats(Qv2::TrafficVector4I32& out)
{
    for (int i = 0; i < 4; ++i) {
        const uint64_t moment = m_traffic[i].TakeMoment();
        out.values[i] = moment > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(moment);
    }
}

// ---------------------------------------------------------------------------------------
// Sending

WynStatus Connector::FindAvailableBuffer(SocketArrayElem* elem, uint16_t payloadLength)
{
    if (!m_pool) {
        return WYN_STATUS_NOTHING_DONE;
    }
    const uint32_t packetSize = static_cast<uint32_t>(kPacketHeaderSize) + payloadLength;
    if (elem->sendLast == nullptr) {
        BufferElem* e = m_pool->Allocate();
        if (e == nullptr) {
            Nodrik::Trace::WriteWarning("%s()-> No empty send buffer", "FindAvailableBuffer");
            return WYN_STATUS_NOTHING_DONE;
        }
        elem->sendFirst = e;
        elem->sendLast = e;
        return WYN_STATUS_DONE;
    }
    BufferElem* last = elem->sendLast;
    if (last->inUse == 0) {
        Nodrik::Trace::WriteWarning("%s()-> Fatal error!! Send buffer is a released buffer", "FindAvailableBuffer");
        return WYN_STATUS_NOTHING_DONE;
    }
    // One send per element: batch packets up to a full payload's worth, but always let a
    // single full-size packet into an empty element.
    const bool batchFull = last->Pending() > 0 && last->Pending() + packetSize > kMaxPayloadLength;
    if (batchFull || last->Room() < packetSize) {
        BufferElem* e = m_pool->Allocate();
        if (e == nullptr) {
            Nodrik::Trace::WriteWarning("%s()-> No empty send buffer", "FindAvailableBuffer");
            return WYN_STATUS_NOTHING_DONE;
        }
        last->next = e;
        elem->sendLast = e;
    }
    return WYN_STATUS_DONE;
}

WynStatus Connector::QueuePacket(const char* operation, uint8_t type, const void* first, uint16_t firstLength,
                                 const void* second, uint16_t secondLength, bool prefixed)
{
    const uint32_t payloadLength = static_cast<uint32_t>(firstLength) + (prefixed ? 2u + secondLength : 0u);
    if (type == 0 && payloadLength == 0) {
        return WYN_STATUS_NOTHING_DONE;
    }
    if (payloadLength > kMaxPayloadLength) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, operation, "Command length overflow");
        if (prefixed) {
            report.Detail("  cmdType: %u, prefixLength: %u, bufferLength: %u", type, firstLength, secondLength);
        } else {
            report.Detail("  cmdType: %u, length: %u", type, firstLength);
        }
        return WYN_STATUS_NOTHING_DONE;
    }
    ElemLock lock(m_elem.mutex);
    if (FindAvailableBuffer(&m_elem, static_cast<uint16_t>(payloadLength)) != WYN_STATUS_DONE) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, operation, "Out of socket buffers");
        report.Detail("  cmdType: %u", type);
        return WYN_STATUS_NOTHING_DONE;
    }
    BufferElem* last = m_elem.sendLast;
    if (last->write == nullptr) {
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", operation, "Bad socket buffer");
        return WYN_STATUS_NOTHING_DONE;
    }
    char* packet = last->write;
    WritePacketHeader(packet, type, static_cast<uint16_t>(payloadLength));
    // The payload is copied and scrambled in one pass.
    char* p = packet + kPacketHeaderSize;
    CopyPayload(type, p, first, firstLength);
    if (prefixed) {
        Nodrik::MemoryWriter(p + firstLength, 2).WriteUint16(secondLength);
        CopyPayload(type, p + firstLength, p + firstLength, 2);
        CopyPayload(type, p + firstLength + 2, second, secondLength);
    }
    last->write += kPacketHeaderSize + payloadLength;
    ++m_elem.packetsQueued;
    m_traffic[Qv2::TrafficVector4I32::PACKETS_SENT].Add(1);
    m_traffic[Qv2::TrafficVector4I32::BYTES_SENT].Add(kPacketHeaderSize + payloadLength);
    return WYN_STATUS_DONE;
}

void Connector::CopyPayload(uint8_t type, char* destination, const void* source, uint32_t length) const
{
    if (m_scramble != 0) {
        ScrambleBytes(type, destination, source, length);
    } else if (length > 0 && destination != source) {
        std::memcpy(destination, source, length);
    }
}

WynStatus Connector::SendData(uint8_t type, const void* data, uint16_t length)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return QueuePacket("SendData", type, data, length, nullptr, 0, false);
}

WynStatus Connector::SendDataWithPrefix(uint8_t type, const void* prefix, uint16_t prefixLength, const void* data,
                                        uint16_t dataLength)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return QueuePacket("SendDataWithPrefix", type, prefix, prefixLength, data, dataLength, true);
}

WynStatus Connector::FlushData(bool force)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_connected == 0) {
        return WYN_STATUS_TRY_LATER;
    }
    ElemLock lock(m_elem.mutex);
    while (m_elem.sendFirst != nullptr) {
        if (!force && m_elem.flowControl != 0 && m_elem.bytesSentThisSecond > m_elem.flowLimit) {
            return WYN_STATUS_FLOW_LIMIT;
        }
        if (m_lastError == ECONNREFUSED) {
            m_elem.graceStartMs = 0;
            return WYN_STATUS_DONE;
        }
        BufferElem* first = m_elem.sendFirst;
        const uint32_t pending = first->Pending();
        ssize_t sent = 0;
        if (pending > 0) {
            // MSG_NOSIGNAL: a send to a reset peer must fail with EPIPE, not raise SIGPIPE.
            sent = send(m_socket, first->read, pending, MSG_NOSIGNAL);
            if (sent < 0) {
                m_lastError = errno;
                return HandleSocketError(SocketCall::SEND, m_lastError);
            }
        }
        if (m_elem.flowControl != 0) {
            m_elem.bytesSentThisSecond += static_cast<int32_t>(sent);
        }
        if (static_cast<uint32_t>(sent) == pending) {
            m_elem.sendFirst = first->next;
            m_pool->Release(first);
            continue;
        }
        first->read += sent;
        m_elem.graceStartMs = 0;
        return WYN_STATUS_TRY_LATER;
    }
    m_elem.sendLast = nullptr;
    m_elem.graceStartMs = 0;
    return WYN_STATUS_DONE;
}

// ---------------------------------------------------------------------------------------
// Receiving

BufferElem* Connector::AllocateReceiveElement()
{
    BufferElem* e = m_receivePool->Allocate();
    if (e == nullptr) {
        Nodrik::Trace::WriteWarning("%s()-> No empty receive buffer.", "ReceivePacket");
    }
    return e;
}

WynStatus Connector::ReceivePacket()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_peerClosed != 0) {
        return WYN_STATUS_NOTHING_DONE;
    }
    if (m_connected == 0) {
        return WYN_STATUS_TRY_LATER;
    }
    ElemLock lock(m_elem.mutex);
    // recv first: the socket is non-blocking, so a poll before it would only tell what the
    // recv tells anyway. The poll is left for the case that nothing is readable, to see an
    // exceptional condition as before.
    bool received = false;
    WynStatus result = WYN_STATUS_TRY_LATER;
    for (;;) {
        BufferElem* target = m_elem.receiveLast;
        if (target == nullptr) {
            target = AllocateReceiveElement();
            if (target == nullptr) {
                return WYN_STATUS_TRY_LATER;
            }
            // Kept even when this call receives nothing: the next call reads into it, and an
            // idle socket costs no allocation per step.
            m_elem.receiveFirst = target;
            m_elem.receiveLast = target;
        } else if (target->Room() == 0) {
            // The full element must end at a packet boundary: move its trailing partial packet
            // into a fresh element. A partial packet announcing more than the largest payload
            // can never complete; leave it for ReceiveCMD to reject.
            char* partial = CheckBufferIsComplete(target->read, target->write, false);
            if (partial != nullptr && target->write - partial >= static_cast<std::ptrdiff_t>(kPacketHeaderSize) &&
                ReadPayloadLength(partial) > kMaxPayloadLength) {
                result = DiscardInput();
                break;
            }
            BufferElem* next = AllocateReceiveElement();
            if (next == nullptr) {
                return WYN_STATUS_TRY_LATER;
            }
            if (partial != nullptr) {
                const std::size_t moved = static_cast<std::size_t>(target->write - partial);
                std::memcpy(next->write, partial, moved);
                next->write += moved;
                std::memset(partial, 0, moved); // past the write pointer an element stays zero
                target->write = partial;
            }
            target->next = next;
            m_elem.receiveLast = next;
            target = next;
        }
        const ssize_t n = recv(m_socket, target->write, target->Room(), 0);
        if (n > 0) {
            target->write += n;
            received = true;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            m_peerClosed = 1;
            result = WYN_STATUS_NOTHING_DONE;
        } else if (!received && (errno == EWOULDBLOCK || errno == EAGAIN)) {
            result = NothingReadable();
        } else {
            m_lastError = errno;
            result = HandleSocketError(SocketCall::RECV, m_lastError);
        }
        break;
    }
    return result;
}

WynStatus Connector::NothingReadable()
{
    // At most one look per tick of the coarse clock (a few milliseconds, read without a
    // hardware counter): a caller spinning on an idle socket would otherwise pay a second
    // system call for every recv that found nothing, while a socket thread stepping every
    // 20 ms still looks at every step.
    timespec coarse{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
    const uint64_t now =
        static_cast<uint64_t>(coarse.tv_sec) * 1000u + static_cast<uint64_t>(coarse.tv_nsec) / 1000000u;
    if (now == m_lastExceptionCheckMs) {
        return WYN_STATUS_TRY_LATER;
    }
    m_lastExceptionCheckMs = now;
    pollfd p{m_socket, POLLPRI, 0};
    const int ready = poll(&p, 1, 0);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return WYN_STATUS_TRY_LATER;
    }
    if (ready < 0) {
        m_lastError = errno;
        return HandleSocketError(SocketCall::SELECT, m_lastError);
    }
    if ((p.revents & POLLPRI) != 0) {
        Nodrik::Trace::WriteWarning("%s()-> Occurs exception. SOCKET=%d", "ReceivePacket", m_socket);
        return ExceptionTimer(&m_elem);
    }
    return WYN_STATUS_TRY_LATER;
}

WynStatus Connector::DiscardInput()
{
    // The stream is lost at an invalid header: drop what follows, but keep reading so the
    // peer's close or a reset is still seen while the connection closes.
    char scratch[1024];
    for (;;) {
        const ssize_t n = recv(m_socket, scratch, sizeof(scratch), 0);
        if (n > 0 || (n < 0 && errno == EINTR)) {
            continue;
        }
        if (n == 0) {
            m_peerClosed = 1;
            return WYN_STATUS_NOTHING_DONE;
        }
        m_lastError = errno;
        return HandleSocketError(SocketCall::RECV, m_lastError);
    }
}

WynStatus Connector::ReceiveCMD(char* out)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    ElemLock lock(m_elem.mutex);
    BufferElem* first = m_elem.receiveFirst;
    // An empty element kept for the next receive counts as none.
    if (first == nullptr || (first->Pending() == 0 && first->next == nullptr)) {
        return m_peerClosed != 0 ? WYN_STATUS_PEER_CLOSED : WYN_STATUS_NOTHING_DONE;
    }
    const uint32_t pending = first->Pending();
    // A packet cut short by the peer's close never completes: the close is what is left.
    const WynStatus incomplete =
        m_peerClosed != 0 && first->next == nullptr ? WYN_STATUS_PEER_CLOSED : WYN_STATUS_NOTHING_DONE;
    if (pending < kPacketHeaderSize) {
        if (pending == 0 && first->next != nullptr) {
            m_elem.receiveFirst = first->next;
            m_receivePool->Release(first);
        }
        return incomplete;
    }
    const uint16_t length = ReadPayloadLength(first->read);
    if (length > kMaxPayloadLength) {
        std::memcpy(out, first->read, kPacketHeaderSize); // so the caller can report it
        out[kPacketHeaderSize] = 0;
        return WYN_STATUS_INVALID_PACKET;
    }
    const uint32_t size = static_cast<uint32_t>(kPacketHeaderSize) + length;
    if (pending < size) {
        return incomplete;
    }
    std::memcpy(out, first->read, kPacketHeaderSize);
    CopyPayload(static_cast<uint8_t>(first->read[0]), out + kPacketHeaderSize, first->read + kPacketHeaderSize,
                length); // copied and unscrambled in one pass
    out[size] = 0;
    ++m_elem.packetsHandedOut;
    m_traffic[Qv2::TrafficVector4I32::BYTES_RECEIVED].Add(size);
    m_traffic[Qv2::TrafficVector4I32::PACKETS_RECEIVED].Add(1);
    first->read += size;
    if (first->Pending() == 0) {
        m_elem.receiveFirst = first->next;
        if (m_elem.receiveFirst == nullptr) {
            m_elem.receiveLast = nullptr;
        }
        m_receivePool->Release(first);
    }
    return WYN_STATUS_DONE;
}

// ---------------------------------------------------------------------------------------

bool Connector::Shutdown(int how)
{
    return m_socket >= 0 && shutdown(m_socket, how) == 0;
}

WynStatus Connector::Disconnect()
{
    m_connected = 0;
    m_connectPending = false;
    CloseSocket();
    ReleaseChains();
    ElemLock lock(m_elem.mutex);
    m_elem.socket = 0;
    m_threadChecker.Detach();
    return WYN_STATUS_DONE;
}

WynStatus Connector::HandleSocketError(SocketCall call, int error)
{
    enum Action { GRACE, OTHER, WOULD_BLOCK, NO_BUFFER, DOWN, RESET, SHUT_DOWN };
    Action action = OTHER;
    switch (error) {
    case EFAULT:
    case EINVAL:
        action = GRACE;
        break;
    case EMSGSIZE:
    case ENOTCONN:
        action = call == SocketCall::SELECT ? OTHER : GRACE;
        break;
    case EACCES:
    case EHOSTUNREACH:
        action = call == SocketCall::SEND ? GRACE : OTHER;
        break;
    case EWOULDBLOCK:
        action = call == SocketCall::SELECT ? OTHER : WOULD_BLOCK;
        break;
    case ENOBUFS:
        action = call == SocketCall::SEND ? NO_BUFFER : OTHER;
        break;
    case ENOTSOCK:
    case ENETDOWN:
        action = DOWN;
        break;
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ETIMEDOUT:
        action = call == SocketCall::SELECT ? OTHER : RESET;
        break;
    case ESHUTDOWN:
        action = call == SocketCall::SELECT ? OTHER : SHUT_DOWN;
        break;
    default:
        action = OTHER;
        break;
    }

    auto warn = [&] {
        switch (call) {
        case SocketCall::SELECT:
            Nodrik::Trace::WriteWarning("%s()-> Func: select() failed, SOCKET=%d, ERROR=%d", "ReceivePacket", m_socket,
                                        error);
            break;
        case SocketCall::RECV:
            Nodrik::Trace::WriteWarning("%s()-> Func: recv() failed, SOCKET=%d, ERROR=%d", "ReceivePacket", m_socket,
                                        error);
            break;
        case SocketCall::SEND:
            Nodrik::Trace::WriteWarning("%s()-> Socket send() error code : %d\n", "FlushData", error);
            break;
        }
    };

    switch (action) {
    case GRACE: {
        const WynStatus status = ExceptionTimer(&m_elem);
        if (status == WYN_STATUS_NETWORK_FAILURE) {
            warn();
        }
        return status;
    }
    case WOULD_BLOCK:
        if (call == SocketCall::SEND) {
            m_elem.graceStartMs = 0;
        }
        return WYN_STATUS_TRY_LATER;
    case NO_BUFFER:
        m_elem.graceStartMs = 0;
        return WYN_STATUS_TRY_LATER;
    case DOWN:
        if (call != SocketCall::SELECT) {
            warn();
        }
        return WYN_STATUS_NETWORK_FAILURE;
    case RESET:
        warn();
        return WYN_STATUS_NETWORK_FAILURE;
    case SHUT_DOWN:
        warn();
        return call == SocketCall::SEND ? WYN_STATUS_NOTHING_DONE : WYN_STATUS_NETWORK_FAILURE;
    case OTHER:
    default:
        warn();
        return WYN_STATUS_SOCKET_ERROR;
    }
}

} // namespace QvLegacy
