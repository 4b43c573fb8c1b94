#pragma once
// A roulette game of one theme: its information, its plate of prizes, the next round, the
// double-up and the coin acknowledgement.
//
//   auto roulette = game->RequireRouletteModel();
//   roulette->SetController(controller);               // OnRouletteEvent on the worker thread
//   roulette->RequestRouletteInfo();
//   ... event 1 ...
//   Qv2::ClientRoulettePlayerInfo info = roulette->GetPlayerInfo();
//
// The worker thread feeds the model while the app reads it: every getter takes the model's
// lock and returns a copy.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/Mutex.h"
#include "Qv2/Command.h"

namespace Qv2 {

class GameClient;
class IGameClient;
class IUserClient;
class UserClient;

struct RoulettePlayerPointInfo {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
    std::wstring name;
    uint32_t value4 = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ClientRoulettePlayerInfo {
    uint32_t scores[3] = {0, 0, 0};
    RoulettePlayerPointInfo points[4] = {
        {13, 0, 0, L"", 0}, {14, 0, 0, L"", 0}, {15, 0, 0, L"", 0}, {16, 0, 0, L"", 0}};
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RoulettePrizeInfo {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    std::wstring text1;
    std::wstring text2;
    uint32_t values[5] = {0, 0, 0, 0, 0};
    bool flag = false;
    uint32_t value3 = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RouletteBeginInfo {
    uint32_t value1 = 0xFFFFFFFF;
    uint32_t value2 = 0xFFFFFFFF;
    std::vector<RoulettePrizeInfo> plate;
    RoulettePrizeInfo prize;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RoulettePlateAnswer {
    uint32_t value1 = 0xFFFFFFFF;
    uint32_t value2 = 0xFFFFFFFF;
};

// Implemented by the app; called on the session's worker thread after each handled command.
class RouletteController {
public:
    virtual ~RouletteController() = default;
    virtual void OnRouletteEvent(uint32_t event) = 0;
};

class RouletteModel {
public:
    static constexpr uint8_t kPassType = 11;

    RouletteModel(IUserClient* session, IGameClient* game);
    RouletteModel(const RouletteModel&) = delete;
    RouletteModel& operator=(const RouletteModel&) = delete;

    void SetController(std::shared_ptr<RouletteController> controller);
    void RequestRouletteInfo();
    void RequestRoulettePlate();
    void SendRoulettePlateAck();
    void RequestLeave();
    void RequestNextRound();
    void RequestDouble();
    void SendGotICoinsAck();
    void SendRouletteCommand(const Command& command);

    // An inner command from the game (worker thread). A short content throws the reader's
    // exception and changes nothing.
    void OnCommand(const Command& command);
    void ResetData();
    bool IsRouletteScoreValid() const;

    uint32_t GetNextRound() const;
    uint32_t GetDoubleResult() const;
    uint32_t GetGotCoins() const;
    RouletteBeginInfo GetBeginInfo() const;
    RoulettePlateAnswer GetPlateAnswer() const;
    ClientRoulettePlayerInfo GetPlayerInfo() const;

private:
    std::weak_ptr<UserClient> m_session;
    std::weak_ptr<GameClient> m_game;

    mutable Nodrik::Mutex m_mutex; // over every field below; the controller runs without it
    uint32_t m_nextRound = 0;
    uint32_t m_doubleResult = 0;
    uint32_t m_gotCoins = 0;
    RouletteBeginInfo m_begin;
    RoulettePlateAnswer m_plateAnswer;
    ClientRoulettePlayerInfo m_playerInfo;
    std::shared_ptr<RouletteController> m_controller;
};

} // namespace Qv2
