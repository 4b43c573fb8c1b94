#include "UserClient/Transport/Transmitter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/socket.h>

#include "Common/Configuration.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Qv2/Command.h"
#include "UserClient/Transport/MonotonicClock.h"

namespace QvLegacy {

namespace {

const Qv2::ConfigTuple kConfigTuples[] = {
    // No permission within this long (ms) after the login block: time-out.
    {Qv2::CONFIG_TUPLE_UINT, "LoginTimeout", Transmitter::kLoginTimeoutMs},
    // Silence of a connected server this long (ms): time-out.
    {Qv2::CONFIG_TUPLE_UINT, "CommandTimeout", Transmitter::kCommandTimeoutMs},
    // Keep-alives are sent at least this far apart (ms).
    {Qv2::CONFIG_TUPLE_UINT, "KeepAliveInterval", Transmitter::kKeepAliveIntervalMs},
    // Longest wait (ms) for queued commands to leave and for the peer to close.
    {Qv2::CONFIG_TUPLE_UINT, "CloseTimeout", Transmitter::kCloseTimeoutMs},
};
const Qv2::ConfigSection s_config("Transmitter", kConfigTuples, 4);

constexpr uint8_t kPacketLogin = 1;
constexpr uint8_t kPacketKeepAlive = 2;
constexpr uint8_t kPacketReadyOrLogout = 4;
constexpr uint8_t kPacketIgnored = 8;

} // namespace

Transmitter::Transmitter() : m_baseTime(MonotonicMs())
{
    std::memset(m_remoteHost, 0, sizeof(m_remoteHost));
    std::memset(m_receiveBuffer, 0, sizeof(m_receiveBuffer));
    m_loginBlock.SetBlockSize(LoginBlock::kBlockSizeValue);
    m_commandTimeout = s_config.GetUintValue("CommandTimeout");
    m_lastKeepAlive = m_now;
}

Transmitter::~Transmitter() = default;

uint64_t Transmitter::NowMs() const
{
    return MonotonicMs() - m_baseTime;
}

void Transmitter::CalculateAbsoluteTime()
{
    m_now = NowMs();
}

void Transmitter::SetTransmitStatus(TRANSMIT_STATUS state)
{
    m_state = state;
}

std::string Transmitter::TraceableUserName() const
{
    return m_userNameSecret ? std::string("(login code)") : m_loginBlock.GetUserName();
}

void Transmitter::SetRemoteAddress(const std::string& host, uint16_t port)
{
    const std::size_t n = std::min<std::size_t>(host.size(), sizeof(m_remoteHost) - 1);
    std::memset(m_remoteHost, 0, sizeof(m_remoteHost));
    std::memcpy(m_remoteHost, host.data(), n);
    m_remotePort = port;
}

void Transmitter::EnableTimeout(uint32_t ms)
{
    m_timeoutDeadline = m_now + ms;
    m_timeoutArmed = true;
}

void Transmitter::MakeKeepAlivePayload(uint64_t nowMs, uint8_t out[4])
{
    Nodrik::MemoryWriter writer(out, 4);
    writer.WriteUint32(static_cast<uint32_t>(nowMs & 0xFFFFFFFFu));
}

// ---------------------------------------------------------------------------------------
// Connecting

WynStatus Transmitter::Connect(bool scramble, int16_t protocolVersion, bool nonBlocking, int socketBufferCount,
                               int connectTimeoutMs)
{
    if (!nonBlocking) {
        Nodrik::Trace::Write(Nodrik::Trace::LEVEL_ERROR, "bNonBlock do not use!");
    }
    TransmitterConnectParameters parameters;
    parameters.scramble = scramble;
    parameters.protocolVersion = protocolVersion;
    parameters.socketBufferCount = socketBufferCount;
    parameters.connectTimeoutMs = connectTimeoutMs;
    parameters.quietFailure = false;
    return Connect(parameters);
}

WynStatus Transmitter::Connect(const TransmitterConnectParameters& parameters)
{
    if (m_state != TS_IDLE && m_state != TS_WAIT_RECONNECT && m_state != TS_DISCONNECTED) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "Connect", "Already connecting or connected");
        report.Detail("  State: %u", static_cast<unsigned>(m_state));
        return WYN_STATUS_NOTHING_DONE;
    }
    PrepareConnect(parameters);
    const WynStatus started =
        m_connector.Start(m_remoteHost, m_remotePort, parameters.socketBufferCount, parameters.scramble, true,
                          parameters.connectTimeoutMs, parameters.quietFailure);
    return AfterStart(started, parameters);
}

void Transmitter::PrepareConnect(const TransmitterConnectParameters& parameters)
{
    CalculateAbsoluteTime();
    m_scramble = parameters.scramble;
    m_protocolVersion = parameters.protocolVersion;
    m_connectTimeoutMs = parameters.connectTimeoutMs;
    m_stateBeforeTimeout = TS_IDLE;
    m_loginTimeout = s_config.GetUintValue("LoginTimeout");
    m_commandTimeout = s_config.GetUintValue("CommandTimeout");
    m_keepAliveInterval = s_config.GetUintValue("KeepAliveInterval");
    m_closeTimeout = s_config.GetUintValue("CloseTimeout");
    HostInitialize();
}

WynStatus Transmitter::AfterStart(WynStatus started, const TransmitterConnectParameters& parameters)
{
    if (started == WYN_STATUS_DONE) {
        m_connectionRefusedSeen = false;
        m_closing = false;
        m_closeTimerArmed = false;
        LoginInformation();
        m_loginBlock.SetBlockSize(LoginBlock::kBlockSizeValue);
        if (parameters.protocolVersion != 0) {
            m_loginBlock.SetFlag(static_cast<uint8_t>(parameters.protocolVersion & 0xFF));
        }
        if (m_connector.SendData(kPacketLogin, m_loginBlock.Data(), LoginBlock::kSize) != WYN_STATUS_NOTHING_DONE) {
            m_loginBlock.SetFlag(1);
            SetTransmitStatus(TS_WAIT_PERMISSION);
            EnableTimeout(m_loginTimeout);
            m_keepAlive.Start(static_cast<int64_t>(MonotonicMs()));
            return WYN_STATUS_DONE;
        }
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "Connect", "Send login information failed");
        report.Detail("  ip: %s, port: %u", m_remoteHost, static_cast<unsigned>(m_remotePort));
        SetTransmitStatus(TS_CLOSING);
        return WYN_STATUS_NOTHING_DONE;
    }

    if (IsReconnectable() && m_state != TS_WAIT_RECONNECT) {
        EnterWaitReconnect();
    }
    Nodrik::TraceReport report(parameters.quietFailure ? Nodrik::TraceReport::VERBOSE : Nodrik::TraceReport::INFO,
                               "Connect", "Connect to remote server failed");
    if (parameters.quietFailure) {
        report.VerboseDetail("  ip: %s, port: %u", m_remoteHost, static_cast<unsigned>(m_remotePort));
    } else {
        report.Detail("  ip: %s, port: %u", m_remoteHost, static_cast<unsigned>(m_remotePort));
    }
    return WYN_STATUS_NOTHING_DONE;
}

void Transmitter::EnterWaitReconnect()
{
    SetTransmitStatus(TS_WAIT_RECONNECT);
    m_reconnectDue = true; // the first attempt is made at the first step in this state
}

void Transmitter::Disconnect()
{
    if (m_state >= TS_WAIT_PERMISSION && m_state <= TS_CONNECTED) {
        SetTransmitStatus(TS_CLOSING);
        return;
    }
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "Disconnect", "Not connecting or connected");
    report.Detail("  State: %u", static_cast<unsigned>(m_state));
}

// ---------------------------------------------------------------------------------------
// Sending

WynStatus Transmitter::SendData(uint8_t type, const void* data, uint16_t length)
{
    if (m_state != TS_CONNECTED) {
        return WYN_STATUS_NOTHING_DONE;
    }
    return m_connector.SendData(type, data, length);
}

WynStatus Transmitter::SendDataWithPrefix(uint8_t type, const void* prefix, uint16_t prefixLength, const void* data,
                                          uint16_t dataLength)
{
    if (m_state != TS_CONNECTED) {
        return WYN_STATUS_NOTHING_DONE;
    }
    return m_connector.SendDataWithPrefix(type, prefix, prefixLength, data, dataLength);
}

WynStatus Transmitter::SendCommand(const Qv2::Command& command)
{
    // Contents fit in a packet: a command buffer (2056 bytes) is smaller than the largest payload.
    static_assert(Qv2::Command::kBufferSize <= kMaxPayloadLength, "command content must fit one packet");
    const WynStatus result =
        SendData(command.GetType(), command.GetContent(), static_cast<uint16_t>(command.GetContentLength()));
    if (result != WYN_STATUS_DONE) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "SendCommand", "SendData() failed");
        report.Detail("  cmdType: %u, result: %u", static_cast<unsigned>(command.GetType()),
                      static_cast<unsigned>(result));
    }
    return result;
}

void Transmitter::KeepAlivePulse()
{
    if (m_keepAliveDisabled) {
        return;
    }
    uint8_t payload[4];
    MakeKeepAlivePayload(m_now, payload);
    if (m_connector.SendData(kPacketKeepAlive, payload, sizeof(payload)) == WYN_STATUS_NOTHING_DONE) {
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "KeepAlivePulse", "Send keep alive failed");
    }
}

WynStatus Transmitter::ForceFlushData(bool force)
{
    const WynStatus status = m_connector.FlushData(force);
    switch (status) {
    case WYN_STATUS_DONE:
        return WYN_STATUS_DONE;
    case WYN_STATUS_NOTHING_DONE:
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "ForceFlushData", "Send data after socket shutdown");
        SetTransmitStatus(TS_DISCONNECTED);
        return WYN_STATUS_NOTHING_DONE;
    case WYN_STATUS_FLOW_LIMIT:
        OnOverFlow();
        return WYN_STATUS_TRY_LATER;
    case WYN_STATUS_TRY_LATER:
    case WYN_STATUS_TOLERATED_ERROR:
        return WYN_STATUS_TRY_LATER;
    default:
        SetTransmitStatus(TS_DISCONNECTED);
        return WYN_STATUS_NOTHING_DONE;
    }
}

// ---------------------------------------------------------------------------------------
// Receiving

WynStatus Transmitter::ReceivePacket()
{
    const WynStatus status = m_connector.ReceivePacket();
    if (status == WYN_STATUS_NOTHING_DONE && m_closing) {
        m_closing = false;
    } else if (status == WYN_STATUS_NETWORK_FAILURE) {
        if (!m_closing) {
            OnNetworkFail();
        }
        m_closing = false;
        SetTransmitStatus(TS_DISCONNECTED);
    }
    return status;
}

WynStatus Transmitter::ReceiveCMD(char* buffer)
{
    WynStatus status = m_connector.ReceiveCMD(buffer);
    if (m_connector.GetLastSocketError() == ECONNREFUSED) {
        m_connectionRefusedSeen = true;
    }
    if (status == WYN_STATUS_PEER_CLOSED) {
        status = WYN_STATUS_NOTHING_DONE;
        SetTransmitStatus(TS_CLOSING);
    } else if (status == WYN_STATUS_DONE && static_cast<uint8_t>(buffer[0]) == kPacketKeepAlive) {
        m_keepAlive.OnEcho(static_cast<int64_t>(MonotonicMs()));
    }
    return status;
}

void Transmitter::CloseAsInvalid(uint8_t type, uint16_t length)
{
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "StatusProcess", "Invalid command");
    report.Detail("  command: %u, length: %u", static_cast<unsigned>(type), static_cast<unsigned>(length));
    SetTransmitStatus(TS_CLOSING);
}

void Transmitter::CheckLoginPermission()
{
    const WynStatus status = ReceiveCMD(m_receiveBuffer);
    const uint8_t type = static_cast<uint8_t>(m_receiveBuffer[0]);
    const uint16_t length = ReadPayloadLength(m_receiveBuffer);
    if (status == WYN_STATUS_INVALID_PACKET) {
        CloseAsInvalid(type, length);
        return;
    }
    if (status != WYN_STATUS_DONE || type == kPacketKeepAlive) {
        return;
    }
    if (type != kPacketLogin) {
        m_loginBlock.SetFlag(PERMISSION_TYPE_UNKNOWN_USER);
        OnAccessDenied(PERMISSION_TYPE_UNKNOWN_USER);
        SetTransmitStatus(TS_CLOSING);
        return;
    }
    if (length < LoginBlock::kSize) {
        CloseAsInvalid(type, length); // a short reply must not be read past its end
        return;
    }
    m_loginBlock.Assign(m_receiveBuffer + kPacketHeaderSize);
    m_checkKey = m_loginBlock.GetCheckKey();
    const uint8_t permission = m_loginBlock.GetFlag();
    if (permission == PERMISSION_TYPE_OK) {
        OnConnect();
        if (m_state == TS_WAIT_PERMISSION) {
            SetTransmitStatus(TS_SERVER_STATUS);
        }
    } else {
        OnAccessDenied(static_cast<PERMISSION_TYPE>(permission));
        SetTransmitStatus(TS_CLOSING);
    }
}

// ---------------------------------------------------------------------------------------
// Stepping

void Transmitter::MainProcess()
{
    static const std::string kRegion = "MainProcess"; // built once, not twice per step
    Nodrik::ThisThread::BeginBusyRegion(kRegion);
    try {
        if (m_state > TS_IDLE) {
            ReceivePacket();
            StatusProcess();
            if (m_state >= TS_WAIT_PERMISSION && m_state <= TS_CLOSING) {
                ForceFlushData(false);
            }
            if (m_state >= TS_WAIT_PERMISSION && m_state <= TS_CONNECTED) {
                TimerProcess();
            }
        }
    } catch (const Nodrik::Exception& e) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "MainProcess", "Command process failed");
        report.Detail("  file: %s, line: %u, function: %s, what: %s", e.GetFile(), e.GetLine(), e.GetFunction(),
                      e.GetText());
        if (m_state >= TS_WAIT_PERMISSION && m_state <= TS_CONNECTED) {
            SetTransmitStatus(TS_CLOSING);
        }
    } catch (const std::exception& e) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "MainProcess", "Command process failed");
        report.Detail("  what: %s", e.what());
        if (m_state >= TS_WAIT_PERMISSION && m_state <= TS_CONNECTED) {
            SetTransmitStatus(TS_CLOSING);
        }
    } catch (...) {
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "MainProcess", "Command process failed");
        if (m_state >= TS_WAIT_PERMISSION && m_state <= TS_CONNECTED) {
            SetTransmitStatus(TS_CLOSING);
        }
    }
    CalculateAbsoluteTime();
    ++m_stepCount;
    Nodrik::ThisThread::EndBusyRegion(kRegion);
}

void Transmitter::StatusProcess()
{
    switch (m_state) {
    case TS_WAIT_PERMISSION:
        CheckLoginPermission();
        break;
    case TS_SERVER_STATUS:
        if (!IsReceiveRemoteStatus()) {
            SetTransmitStatus(TS_READY_TO_SEND);
            break;
        } else {
            const WynStatus status = ReceiveCMD(m_receiveBuffer);
            if (status == WYN_STATUS_INVALID_PACKET) {
                CloseAsInvalid(static_cast<uint8_t>(m_receiveBuffer[0]), ReadPayloadLength(m_receiveBuffer));
                break;
            }
            if (status != WYN_STATUS_DONE) {
                break;
            }
            const WynStatus answer =
                ServerStatusCommandProcess(static_cast<uint8_t>(m_receiveBuffer[0]), m_receiveBuffer + 1);
            if (answer == WYN_STATUS_DONE) {
                SetTransmitStatus(TS_READY_TO_SEND);
            } else if (answer == WYN_STATUS_NETWORK_FAILURE) {
                SetTransmitStatus(TS_CLOSING);
            }
        }
        break;
    case TS_READY_TO_SEND:
        if (IsSendReadyToRemote()) {
            if (!CheckReadyCondition()) {
                break;
            }
            LoginBlock ready = m_loginBlock;
            ready.SetFlag(1);
            if (m_connector.SendData(kPacketReadyOrLogout, ready.Data(), LoginBlock::kSize) != WYN_STATUS_DONE) {
                Nodrik::Trace::WriteWarning("WARNING: %s - %s", "StatusProcess", "Send ready command failed");
                SetTransmitStatus(TS_CLOSING);
                break;
            }
        }
        SetTransmitStatus(TS_CONNECTED);
        OnReady();
        break;
    case TS_CONNECTED:
        ProcessConnected();
        break;
    case TS_WAIT_RECONNECT:
        ProcessWaitReconnect();
        break;
    case TS_TIMED_OUT:
        SetTransmitStatus(TS_DISCONNECTED);
        break;
    case TS_CLOSING:
        ProcessClosing();
        break;
    case TS_DISCONNECTED:
        ProcessDisconnected();
        break;
    case TS_IDLE:
    default:
        break;
    }
}

void Transmitter::ProcessConnected()
{
    for (uint32_t i = 0; i < m_commandsPerStep && m_state == TS_CONNECTED; ++i) {
        const WynStatus status = ReceiveCMD(m_receiveBuffer);
        const uint8_t type = static_cast<uint8_t>(m_receiveBuffer[0]);
        const uint16_t length = ReadPayloadLength(m_receiveBuffer);
        if (status == WYN_STATUS_INVALID_PACKET) {
            CloseAsInvalid(type, length);
            return;
        }
        if (status != WYN_STATUS_DONE) {
            return;
        }
        EnableTimeout(m_commandTimeout);
        if (type == kPacketReadyOrLogout) {
            if (length < LoginBlock::kSize) {
                CloseAsInvalid(type, length);
                return;
            }
            m_loginBlock.Assign(m_receiveBuffer + kPacketHeaderSize);
            Nodrik::Trace::WriteInfo("INFO: %s - %s", "StatusProcess", "Receive LOGOUT command from server");
            SetTransmitStatus(TS_CLOSING);
            return;
        }
        if (type == kPacketIgnored || type == kPacketKeepAlive) {
            continue;
        }
        if (!OnCommand(type, m_receiveBuffer + kPacketHeaderSize, length)) {
            CloseAsInvalid(type, length);
            return;
        }
    }
}

void Transmitter::ProcessWaitReconnect()
{
    // A reconnect never waits inside a step: the owner's thread (a socket thread, or the
    // main thread for the account login) must keep running while a server is slow to answer.
    // The attempt is bounded by the connect time-out of the last connect.
    if (m_connector.IsConnectPending()) {
        WynStatus started = m_connector.ContinueStart();
        if (started == WYN_STATUS_TRY_LATER) {
            if (NowMs() < m_reconnectDeadline) {
                return;
            }
            m_connector.AbortStart();
            started = WYN_STATUS_NETWORK_FAILURE;
        }
        if (AfterStart(started, m_reconnectParameters) == WYN_STATUS_DONE) {
            OnReconnect();
        }
        return;
    }
    if (!IsReconnectable()) {
        SetTransmitStatus(TS_IDLE);
        return;
    }
    if (!m_reconnectDue && m_now - m_lastReconnectAttempt <= m_reconnectInterval) {
        return;
    }
    m_reconnectDue = false;
    m_lastReconnectAttempt = m_now;
    m_reconnectParameters = TransmitterConnectParameters();
    m_reconnectParameters.scramble = m_scramble;
    m_reconnectParameters.protocolVersion = m_protocolVersion;
    m_reconnectParameters.socketBufferCount = 30;
    m_reconnectParameters.connectTimeoutMs = m_connectTimeoutMs > 0 ? m_connectTimeoutMs : kDefaultReconnectTimeoutMs;
    PrepareConnect(m_reconnectParameters);
    const WynStatus started = m_connector.BeginStart(m_remoteHost, m_remotePort, 30, m_scramble, false);
    if (started == WYN_STATUS_TRY_LATER) {
        m_reconnectDeadline = NowMs() + static_cast<uint64_t>(m_reconnectParameters.connectTimeoutMs);
        return;
    }
    if (AfterStart(started, m_reconnectParameters) == WYN_STATUS_DONE) {
        OnReconnect();
    }
}

void Transmitter::ProcessClosing()
{
    if (!m_closeTimerArmed) {
        m_closeTimerArmed = true;
        m_closeDeadline = NowMs() + m_closeTimeout;
    }
    ForceFlushData(true);
    if (m_state == TS_CLOSING && m_connector.HasPendingSend() && NowMs() < m_closeDeadline) {
        return; // the peer is slow to read: keep flushing until the close deadline
    }
    m_connector.Shutdown(SHUT_WR);
    m_closing = true;
    SetTransmitStatus(TS_DISCONNECTED);
}

void Transmitter::ProcessDisconnected()
{
    if (m_closing) {
        if (!m_closeTimerArmed || NowMs() < m_closeDeadline) {
            return; // the peer's close (or a network failure) ends the wait
        }
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "StatusProcess", "Close timeout");
        report.Detail("  ip: %s, port: %u", m_remoteHost, static_cast<unsigned>(m_remotePort));
        m_closing = false;
    }
    m_closeTimerArmed = false;
    m_connector.Disconnect();
    DisableTimeout();
    OnDisconnect();
    if (IsReconnectable()) {
        EnterWaitReconnect();
    } else {
        SetTransmitStatus(TS_IDLE);
    }
}

void Transmitter::TimerProcess()
{
    if (m_timeoutArmed && m_timeoutDeadline <= m_now) {
        OnTimeout();
        m_timeoutArmed = false;
        return;
    }
    if (m_now - m_lastKeepAlive >= m_keepAliveInterval) {
        KeepAlivePulse();
        m_lastKeepAlive = m_now;
    }
    m_connector.FlowControlRefresh(m_baseTime + m_now); // now as a monotonic time: no second clock read
}

void Transmitter::OnTimeout()
{
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnTimeout", "Connection timeout");
        report.Detail("  userName: %s", TraceableUserName());
    }
    m_stateBeforeTimeout = m_state;
    SetTransmitStatus(TS_TIMED_OUT);
}

} // namespace QvLegacy
