/*
 * Sends one-byte roulette commands for one game and keeps the latest answers, so that a controller
 * can be told of a change and then fetch it. Outgoing requests go through SendRouletteCommand,
 * which wraps them as pass commands for the session. Incoming commands enter at OnCommand, which
 * decodes the content, stores it under m_mutex and calls the controller with nothing but an event
 * number. The controller gets the data from the getters, which copy it under the same mutex.
 */
#include "Qv2/RouletteModel.h"

#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/PassCommand.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

// The values serve both directions: 0x42 goes out empty as a request and comes back carrying a
// RouletteBeginInfo. 0x5F has no sender here and is handled only on receipt.
enum RouletteCommand : uint8_t {
    ROULETTE_INFO = 0x41,
    ROULETTE_PLATE = 0x42,
    ROULETTE_PLATE_ACK = 0x43,
    ROULETTE_LEAVE = 0x44,
    ROULETTE_NEXT_ROUND = 0x45,
    ROULETTE_DOUBLE = 0x46,
    ROULETTE_GOT_COINS = 0x47,
    ROULETTE_END = 0x5F,
};

} // namespace

// The reads follow the order on the wire, so the name has to stay between value3 and value4;
// moving one line shifts the fields after it.
void RoulettePlayerPointInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    value3 = r.ReadUint32();
    name = r.ReadWstring();
    value4 = r.ReadUint32();
}

// The stream carries no counts: the array sizes in the type decide how much is read, so resizing
// scores or points changes the expected layout.
void ClientRoulettePlayerInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    for (uint32_t& s : scores) s = r.ReadUint32();
    for (RoulettePlayerPointInfo& p : points) p.ReadFromStream(r);
}

void RoulettePrizeInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    text1 = r.ReadWstring();
    text2 = r.ReadWstring();
    for (uint32_t& v : values) v = r.ReadUint32();
    flag = r.ReadUint8() != 0;
    value3 = r.ReadUint32();
}

void RouletteBeginInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    Nodrik::Deserialize(r, plate);
    prize.ReadFromStream(r);
}

// Holds both objects weakly, so the model does not prolong their lives. A null pointer or a
// different implementation of the interface fails the cast and leaves the reference empty, and
// sends then do nothing.
RouletteModel::RouletteModel(IUserClient* session, IGameClient* game)
{
    if (auto* userClient = dynamic_cast<UserClient*>(session)) m_session = userClient->weak_from_this();
    if (auto* gameClient = dynamic_cast<GameClient*>(game)) m_game = gameClient->weak_from_this();
}

void RouletteModel::SetController(std::shared_ptr<RouletteController> controller)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_controller = std::move(controller);
}

void RouletteModel::RequestRouletteInfo()
{
    SendRouletteCommand(Command(ROULETTE_INFO, EmptyType()));
}
void RouletteModel::RequestRoulettePlate()
{
    SendRouletteCommand(Command(ROULETTE_PLATE, EmptyType()));
}
void RouletteModel::SendRoulettePlateAck()
{
    SendRouletteCommand(Command(ROULETTE_PLATE_ACK, EmptyType()));
}
void RouletteModel::RequestLeave()
{
    SendRouletteCommand(Command(ROULETTE_LEAVE, EmptyType()));
}
void RouletteModel::RequestNextRound()
{
    SendRouletteCommand(Command(ROULETTE_NEXT_ROUND, EmptyType()));
}
void RouletteModel::RequestDouble()
{
    SendRouletteCommand(Command(ROULETTE_DOUBLE, EmptyType()));
}
void RouletteModel::SendGotICoinsAck()
{
    SendRouletteCommand(Command(ROULETTE_GOT_COINS, EmptyType()));
}

void RouletteModel::SendRouletteCommand(const Command& command)
{
    // The locked pointers keep both objects alive until the send returns. If either is gone, the
    // command is dropped silently.
    auto session = m_session.lock();
    auto game = m_game.lock();
    if (!session || !game) return;
    session->SendPassCommandToGame(game->GetGameIndex(), WrapPassCommand(kPassType, command));
}

// For the stored kinds the event is the type minus 0x40, so 0x45 gives 5; 0x5F breaks the pattern
// and gives 8. The lock in a case ends with that case's block, so the mutex is free again when it
// is taken for the controller.
void RouletteModel::OnCommand(const Command& command)
{
    Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
    uint32_t event = 0;
    std::shared_ptr<RouletteController> controller;
    {
        // Read whole before anything is stored, so a short content changes nothing.
        switch (command.GetType()) {
        case ROULETTE_INFO: {
            ClientRoulettePlayerInfo info;
            info.ReadFromStream(reader);
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            m_playerInfo = info;
            event = 1;
            break;
        }
        case ROULETTE_PLATE: {
            RouletteBeginInfo begin;
            begin.ReadFromStream(reader);
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            m_begin = std::move(begin);
            event = 2;
            break;
        }
        case ROULETTE_PLATE_ACK: {
            RoulettePlateAnswer answer;
            answer.value1 = reader.ReadUint32();
            answer.value2 = reader.ReadUint32();
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            m_plateAnswer = answer;
            event = 3;
            break;
        }
        // Leaving returns straight after the reset, so the controller gets no event for it.
        case ROULETTE_LEAVE:
            ResetData();
            return;
        case ROULETTE_NEXT_ROUND: {
            const uint32_t value = reader.ReadUint32();
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            m_nextRound = value;
            event = 5;
            break;
        }
        case ROULETTE_DOUBLE: {
            // This value and the coins are 16 bits on the wire, while the next-round value is 32,
            // though all three are kept in 32 bits.
            const uint32_t value = reader.ReadUint16();
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            m_doubleResult = value;
            event = 6;
            break;
        }
        case ROULETTE_GOT_COINS: {
            const uint32_t value = reader.ReadUint16();
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            m_gotCoins = value;
            event = 7;
            break;
        }
        case ROULETTE_END:
            event = 8;
            break;
        default: {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Unknown Roulette Command Type ");
            report.Detail(" Command Type : %u", command.GetType());
            return;
        }
        }
        // Copying the pointer lets the callback run without the lock, so it can use the getters or
        // SetController. The copy also keeps the controller alive if another thread replaces it
        // meanwhile.
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        controller = m_controller;
    }
    if (controller) controller->OnRouletteEvent(event);
}

// Clears just these two results; the player info, begin info, plate answer and round number keep
// their last values.
void RouletteModel::ResetData()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_doubleResult = 0;
    m_gotCoins = 0;
}

bool RouletteModel::IsRouletteScoreValid() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    // One zero among the first three scores is enough to fail: 5, 0, 7 gives false.
    return m_playerInfo.scores[0] != 0 && m_playerInfo.scores[1] != 0 && m_playerInfo.scores[2] != 0;
}

// The returned copy is built before the local lock is destroyed, so a caller gets one consistent
// value even while OnCommand stores a new one. Returning a reference would lose that.
#define ROULETTE_LOCKED_GETTER(Type, Name, Field)                                                                      \
    Type RouletteModel::Name() const                                                                                   \
    {                                                                                                                  \
        Nodrik::Mutex::scoped_lock lock(m_mutex);                                                                      \
        return Field;                                                                                                  \
    }

ROULETTE_LOCKED_GETTER(uint32_t, GetNextRound, m_nextRound)
ROULETTE_LOCKED_GETTER(uint32_t, GetDoubleResult, m_doubleResult)
ROULETTE_LOCKED_GETTER(uint32_t, GetGotCoins, m_gotCoins)
ROULETTE_LOCKED_GETTER(RouletteBeginInfo, GetBeginInfo, m_begin)
ROULETTE_LOCKED_GETTER(RoulettePlateAnswer, GetPlateAnswer, m_plateAnswer)
ROULETTE_LOCKED_GETTER(ClientRoulettePlayerInfo, GetPlayerInfo, m_playerInfo)

#undef ROULETTE_LOCKED_GETTER

} // namespace Qv2
