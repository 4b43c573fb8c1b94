#pragma once
// The byte transport under every legacy-protocol connection: one non-blocking TCP
// client socket, packets queued in pooled elements and flushed with send, received
// bytes drained into a second chain and handed out one whole packet at a time.
//
//   QvLegacy::Connector c;
//   if (c.Start("127.0.0.1", 4000, 2, true, true, 10000, false) == QvLegacy::WYN_STATUS_DONE) {
//       c.SendData(0x11, content, length);
//       c.FlushData(false);
//       c.ReceivePacket();
//       char packet[QvLegacy::kReceiveBufferSize];
//       while (c.ReceiveCMD(packet) == QvLegacy::WYN_STATUS_DONE) { ... }
//   }
//
// Driven by one thread (the owner of the connection); checking builds trap a call
// from any other. The mutexes exist so that TakeMomentTrafficStats may run on another
// thread; nothing else may. Disconnect (and Finalize) hand the connection over: the
// next connect may come from another thread.

#include <cstdint>
#include <memory>

#include <sys/socket.h>

#include "Nodrik/ThreadChecker.h"
#include "Qv2/TrafficVector4I32.h"
#include "UserClient/Transport/BufferAllocator.h"
#include "UserClient/Transport/CommonFunction.h"
#include "UserClient/Transport/PacketLayout.h"
#include "UserClient/Transport/SocketArrayElem.h"
#include "UserClient/Transport/TrafficCounter.h"
#include "UserClient/Transport/WynStatus.h"

namespace QvLegacy {

class Connector : public CommonFunction {
public:
    Connector();
    virtual ~Connector();
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // Closes the socket if open; 2.
    virtual WynStatus Finalize();

    // nonBlocking is not used: the socket is always non-blocking once connected. A
    // connectTimeoutMs of 0 connects blocking; otherwise the connect waits at most that long.
    WynStatus Start(const char* host, uint16_t port, int socketBufferCount, bool scramble, bool nonBlocking,
                    int connectTimeoutMs, bool quiet);
    // Starts a connect without waiting for it: 2 when connected at once, 4 while it is in
    // progress (step it with ContinueStart, give up with AbortStart), else as Start.
    WynStatus BeginStart(const char* host, uint16_t port, int socketBufferCount, bool scramble, bool quiet);
    // 2 once connected, 4 while in progress, 11 when the connect failed.
    WynStatus ContinueStart();
    void AbortStart();
    bool IsConnectPending() const { return m_connectPending; }

    WynStatus SendData(uint8_t type, const void* data, uint16_t length);
    // Payload = prefix, u16 data length, data.
    WynStatus SendDataWithPrefix(uint8_t type, const void* prefix, uint16_t prefixLength, const void* data,
                                 uint16_t dataLength);
    // force ignores the flow-control limit.
    WynStatus FlushData(bool force);
    WynStatus ReceivePacket();
    // out must hold kReceiveBufferSize bytes: header, payload and a terminating zero.
    WynStatus ReceiveCMD(char* out);
    bool Shutdown(int how);
    WynStatus Disconnect();

    bool SetFlowControl(bool enabled, int bytesPerSecond);
    void FlowControlRefresh(uint64_t nowMs); // monotonic ms (MonotonicMs())
    bool SetNewConnection(int socket, bool flowControl, int bytesPerSecond);
    void TakeMomentTrafficStats(Qv2::TrafficVector4I32& out);

    static bool IsNumericIP(const char* host);
    bool NewConnect(int& socket, const sockaddr* address, int addressLength, int timeoutMs);
    WynStatus FindAvailableBuffer(SocketArrayElem* elem, uint16_t payloadLength);

    bool IsConnected() const { return m_connected != 0; }
    bool IsPeerClosed() const { return m_peerClosed != 0; }
    bool IsScrambled() const { return m_scramble != 0; }
    int GetLastSocketError() const { return m_lastError; }
    int GetSocketDescriptor() const { return m_socket; }
    bool HasPendingSend();
    bool IsFlowControlOn();
    int GetFlowLimit();
    // Running totals, in the order of TrafficVector4I32.
    uint64_t GetTrafficTotal(int index) const { return m_traffic[index].GetTotal(); }
    // Elements free in the pool; the pool's size when none exists yet is 0.
    uint32_t GetFreeBufferCount() const { return m_pool ? m_pool->GetFreeCount() : 0; }
    uint32_t GetBufferCount() const { return m_pool ? m_pool->GetCount() : 0; }

private:
    enum class SocketCall { SELECT, RECV, SEND };

    WynStatus QueuePacket(const char* operation, uint8_t type, const void* first, uint16_t firstLength,
                          const void* second, uint16_t secondLength, bool prefixed);
    WynStatus StartConnection(const char* host, uint16_t port, int socketBufferCount, bool scramble,
                              int connectTimeoutMs, bool quiet, bool wait);
    WynStatus FinishStart(bool scramble);
    void TraceConnectFailure() const;
    WynStatus HandleSocketError(SocketCall call, int error);
    WynStatus DiscardInput();
    WynStatus NothingReadable();
    // Copies length payload bytes of a packet of that type, scrambling them when the
    // connection scrambles (the transform is its own inverse, so this also unscrambles).
    void CopyPayload(uint8_t type, char* destination, const void* source, uint32_t length) const;
    void ReleaseChains();
    void CloseSocket();
    BufferElem* AllocateReceiveElement();

    int m_socket = -1;
    // Receive elements are large enough that one recv() drains what the socket holds;
    // send elements stay at 3 KB, one send() call each.
    static constexpr uint32_t kReceiveElementSize = 0x8000;

    std::unique_ptr<BufferAllocator> m_pool; // send elements
    std::unique_ptr<BufferAllocator> m_receivePool;
    uint64_t m_lastExceptionCheckMs = 0; // coarse monotonic ms of the last look for urgent data
    SocketArrayElem m_elem;
    TrafficCounter m_traffic[4];
    int m_lastError = 0;
    uint8_t m_peerClosed = 0;
    uint8_t m_scramble = 0;
    uint8_t m_connected = 0;

    // The connect in progress (BeginStart) and what its report names.
    bool m_connectPending = false;
    bool m_pendingScramble = false;
    bool m_pendingQuiet = false;
    char m_pendingHost[256] = {};
    uint16_t m_pendingPort = 0;

    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace QvLegacy
