#pragma once
// The per-connection state machine of the legacy protocol: TCP connect and login block,
// the server's permission, an optional server-status exchange, the ready command, the
// connected phase with keep-alive and inactivity time-out, graceful close, disconnection
// and optional timed reconnection. Concrete connections derive and fill in the hooks.
//
//   class MyConnection : public QvLegacy::Transmitter { ...hooks... };
//   MyConnection c;
//   c.SetRemoteAddress("10.0.0.1", 4000);
//   c.Connect(true, 3, true, 2, 10000);
//   for (;;) { c.MainProcess(); ... c.GetTransmitStatus() ... }   // every 20 ms
//
// Everything happens inside MainProcess() on the one thread that steps the connection;
// Connect, Disconnect and SendCommand must be called on that thread too. Time-outs are
// read from the "Transmitter" configuration section at each connect.

#include <cstdint>
#include <string>
#include <vector>

#include "Qv2/TrafficVector4I32.h"
#include "Qv2/Types/ProtocolValues.h"
#include "UserClient/Transport/Connector.h"
#include "UserClient/Transport/KeepAliveAccounting.h"
#include "UserClient/Transport/LoginBlock.h"
#include "UserClient/Transport/PacketLayout.h"
#include "UserClient/Transport/WynStatus.h"

namespace Qv2 {
class Command;
}

namespace QvLegacy {

// Not interpreted by the legacy protocol: neither sent nor received here.
struct DiagnosticInfo {
    uint32_t kind = 0;
    uint32_t gameIndex = 0;
    std::vector<uint32_t> values;
};

class Transmitter {
public:
    enum TRANSMIT_STATUS : uint32_t {
        TS_IDLE = 0,
        TS_WAIT_PERMISSION = 1,
        TS_SERVER_STATUS = 2,
        TS_READY_TO_SEND = 3,
        TS_CONNECTED = 4,
        TS_WAIT_RECONNECT = 5,
        TS_TIMED_OUT = 6,
        TS_CLOSING = 7,
        TS_DISCONNECTED = 8,
    };

    struct TransmitterConnectParameters {
        bool scramble = true;
        int16_t protocolVersion = 0;
        int32_t socketBufferCount = 0;
        int32_t connectTimeoutMs = 0;
        bool quietFailure = false;
    };

    static constexpr uint32_t kLoginTimeoutMs = 60000;
    static constexpr uint32_t kCommandTimeoutMs = 120000;
    static constexpr uint32_t kKeepAliveIntervalMs = 5000;
    static constexpr uint32_t kCloseTimeoutMs = 5000;
    // Bounds a reconnect when the last connect waited without a limit.
    static constexpr int32_t kDefaultReconnectTimeoutMs = 10000;

    Transmitter();
    Transmitter(const Transmitter&) = delete;
    Transmitter& operator=(const Transmitter&) = delete;

    // States 1 to 4 go to closing; any other state only warns.
    virtual void Disconnect();
    // One step: receive, state handlers, flush, timers. Nothing thrown inside leaves it.
    virtual void MainProcess();
    virtual void StatusProcess();
    virtual void HostInitialize() {}
    // Fill the login block; called after the TCP connect, before the block is sent.
    virtual void LoginInformation() = 0;
    virtual void KeepAlivePulse();
    virtual void OnTimeout();
    virtual void OnReady() {}
    virtual void OnNetworkFail() {}
    virtual void OnConnect() = 0;
    virtual void OnDisconnect() = 0;
    virtual void OnReconnect() {}
    virtual void OnOverFlow() {}
    virtual void OnAccessDenied(PERMISSION_TYPE permission) = 0;
    // False closes the connection as an invalid command.
    virtual bool OnCommand(uint8_t type, const void* data, uint16_t length) = 0;
    virtual bool IsReceiveRemoteStatus() { return false; }
    virtual WynStatus ServerStatusCommandProcess(uint8_t /*type*/, const char* /*data*/) { return WYN_STATUS_DONE; }
    virtual bool IsSendReadyToRemote() { return true; }
    virtual bool CheckReadyCondition() { return true; }
    virtual bool IsReconnectable() { return false; }
    virtual void OnReceiveDiagnosticCommand(const DiagnosticInfo& /*info*/) {}

    // 2 when started (login sent), 3 otherwise.
    WynStatus Connect(const TransmitterConnectParameters& parameters);
    WynStatus Connect(bool scramble, int16_t protocolVersion, bool nonBlocking, int socketBufferCount,
                      int connectTimeoutMs);

    // 3 unless connected; otherwise the connector's result.
    WynStatus SendData(uint8_t type, const void* data, uint16_t length);
    WynStatus SendDataWithPrefix(uint8_t type, const void* prefix, uint16_t prefixLength, const void* data,
                                 uint16_t dataLength);
    WynStatus SendCommand(const Qv2::Command& command);

    void SetRemoteAddress(const std::string& host, uint16_t port);
    void EnableTimeout(uint32_t ms);
    void DisableTimeout() { m_timeoutArmed = false; }
    void CalculateAbsoluteTime();
    void TimerProcess();
    WynStatus ReceivePacket();
    WynStatus ReceiveCMD(char* buffer);
    void CheckLoginPermission();
    WynStatus ForceFlushData(bool force);
    void TakeMomentTrafficStats(Qv2::TrafficVector4I32& out) { m_connector.TakeMomentTrafficStats(out); }
    int ActiveFlowControl(int /*bytesPerSecond*/) { return 0; }
    void SendDiagnosticCommand(DiagnosticInfo& /*info*/) {}
    void ReceiveDiagnosticCommand(uint8_t /*type*/, const void* /*data*/, uint16_t /*length*/) {}

    TRANSMIT_STATUS GetTransmitStatus() const { return m_state; }
    TRANSMIT_STATUS GetStateBeforeTimeout() const { return m_stateBeforeTimeout; }
    uint32_t GetCheckKey() const { return m_checkKey; }
    const LoginBlock& GetLoginBlock() const { return m_loginBlock; }
    const char* GetRemoteHost() const { return m_remoteHost; }
    uint16_t GetRemotePort() const { return m_remotePort; }
    uint64_t GetNow() const { return m_now; }
    uint32_t GetStepCount() const { return m_stepCount; }
    bool IsConnectionRefusedSeen() const { return m_connectionRefusedSeen; }
    const KeepAliveAccounting& GetKeepAliveAccounting() const { return m_keepAlive; }
    uint32_t GetNetworkQuality() const { return m_keepAlive.GetNetworkQuality(); }
    Connector& GetConnector() { return m_connector; }

    void SetKeepAliveDisabled(bool disabled) { m_keepAliveDisabled = disabled; }
    void SetCommandsPerStep(uint32_t count) { m_commandsPerStep = count; }
    void SetReconnectInterval(uint32_t ms) { m_reconnectInterval = ms; }
    // The 4 payload bytes of a keep-alive sent at that moment (low 32 bits of now).
    static void MakeKeepAlivePayload(uint64_t nowMs, uint8_t out[4]);

protected:
    ~Transmitter(); // owned through the concrete connections only

    void SetTransmitStatus(TRANSMIT_STATUS state);
    // A user name that may appear in traces: a login-code login keeps its token there.
    std::string TraceableUserName() const;
    void SetUserNameSecret(bool secret) { m_userNameSecret = secret; }

    uint32_t m_checkKey = 0;
    LoginBlock m_loginBlock;

private:
    void PrepareConnect(const TransmitterConnectParameters& parameters);
    WynStatus AfterStart(WynStatus started, const TransmitterConnectParameters& parameters);
    void ProcessConnected();
    void ProcessWaitReconnect();
    void ProcessClosing();
    void ProcessDisconnected();
    void CloseAsInvalid(uint8_t type, uint16_t length);
    void EnterWaitReconnect();
    uint64_t NowMs() const;

    TRANSMIT_STATUS m_state = TS_IDLE;
    Connector m_connector;
    char m_remoteHost[255];
    uint16_t m_remotePort = 0;
    bool m_timeoutArmed = false;
    uint64_t m_timeoutDeadline = 0;
    uint64_t m_lastKeepAlive = 0;
    uint64_t m_lastReconnectAttempt = 0;
    bool m_reconnectDue = false;
    uint32_t m_reconnectInterval = 0;
    bool m_closing = false;
    bool m_scramble = false;
    int16_t m_protocolVersion = -1;
    int32_t m_connectTimeoutMs = 0;
    uint32_t m_commandTimeout = kCommandTimeoutMs;
    char m_receiveBuffer[kReceiveBufferSize];
    uint32_t m_commandsPerStep = 1;
    uint64_t m_baseTime = 0; // monotonic ms at construction
    uint64_t m_now = 0;      // ms since the base time
    bool m_connectionRefusedSeen = false;
    KeepAliveAccounting m_keepAlive;
    TRANSMIT_STATUS m_stateBeforeTimeout = TS_IDLE;
    uint32_t m_stepCount = 0;
    bool m_keepAliveDisabled = false;

    // Closing is bounded: queued commands get until the close deadline to leave, and a
    // peer that never closes cannot hold the connection in the closing states.
    bool m_closeTimerArmed = false;
    uint64_t m_closeDeadline = 0;
    uint32_t m_loginTimeout = kLoginTimeoutMs;
    uint32_t m_keepAliveInterval = kKeepAliveIntervalMs;
    uint32_t m_closeTimeout = kCloseTimeoutMs;
    bool m_userNameSecret = false;
    TransmitterConnectParameters m_reconnectParameters;
    uint64_t m_reconnectDeadline = 0;
};

} // namespace QvLegacy
