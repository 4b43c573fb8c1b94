#pragma once
// What a loopback platform server says on one connection, taken from a
// fuzzer's input, and stepping a connection until the exchange has settled.
//
//   PlatformTest::Server server([&](PlatformTest::Peer& peer) { ServeFuzzInput(peer, input, key); });
//   connection.Connect(parameters);
//   StepUntilSettled(connection, server, [&] { return connection.GetState() == S_DISCONNECTED; });
//
// Input: [u8 flags][rest]. Flag 1: grant the login first (permission with the
// check key, then the ready command). Flag 2: the rest goes out as raw bytes
// (the framing and the unscramble see them); otherwise the rest is packets
// [u8 type][u16 length][payload], cut to what is left, sent framed and
// scrambled. Then the server closes the connection.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "PlatformServer/TestServer.h"

inline void ServeFuzzInput(PlatformTest::Peer& peer, const std::vector<std::uint8_t>& input, std::uint32_t checkKey)
{
    if (input.empty()) return;
    const std::uint8_t flags = input[0];
    if (flags & 1) {
        PlatformTest::LoginRecord login;
        if (!peer.ReadLogin(login, 2000) || !peer.Grant(login, checkKey)) return;
    }
    if (flags & 2) {
        peer.SendRaw(std::vector<std::uint8_t>(input.begin() + 1, input.end()));
    } else {
        std::size_t at = 1;
        while (at + 3 <= input.size()) {
            const std::uint8_t type = input[at];
            std::size_t length = input[at + 1] | (input[at + 2] << 8);
            at += 3;
            if (length > input.size() - at) length = input.size() - at;
            peer.Send(type, std::vector<std::uint8_t>(input.begin() + at, input.begin() + at + length));
            at += length;
        }
    }
    peer.ShutdownWrite();
    peer.WaitForClientClose(500);
}

// Steps until the server's script has ended and settled() holds, or for at
// most limitMs; afterStep runs after each step (to ask for the next stage).
template <class Connection>
void StepUntilSettled(Connection& connection, PlatformTest::Server& server, const std::function<bool()>& settled,
                      const std::function<void()>& afterStep = nullptr, int limitMs = 2000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        connection.MainProcess();
        if (afterStep) afterStep();
        if (server.FinishedScripts() > 0 && settled()) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
