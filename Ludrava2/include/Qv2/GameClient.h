#pragma once
// One joined game theme of a session.
//
//   std::shared_ptr<Qv2::IGameClient> game = session->CreateGameClient(&callbacks);
//   game->Join("Mahjong", version);         // OnJoined() or OnJoinFailed() follows
//   game->SendCommand(Qv2::Command(0x20, uint32_t(5)));
//   game->Leave();                          // OnLeft() follows
//
// A client joins once: a client that left or failed to join is not reused. Callbacks come
// on the session's worker thread, except OnLeft, which also comes on the socket thread when
// the base server closed the connection and on the thread that called the session's
// Disconnect.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qv2/Command.h"
#include "Qv2/Types/ProtocolValues.h"
#include "Qv2/UserRecords.h"

namespace Qv2 {

class ChatroomModel;
class IChatClient;
class IUserClient;
class RankingModel;
class RouletteModel;

class IGameClientCallbacks {
public:
    virtual ~IGameClientCallbacks() = default;
    virtual void OnJoined() = 0;
    virtual void OnJoinFailed() = 0;
    virtual void OnLeft() = 0;
    virtual void OnCurrencyExchanged(const ExchangeReply& reply) = 0;
    virtual void OnCommand(const Command& command) = 0;
};

class IGameClient {
public:
    // Content bytes a game command may carry.
    static constexpr uint32_t kMaxCommandContent = 0x800;

    virtual ~IGameClient() = default;
    // Throws std::bad_weak_ptr when the session is gone.
    virtual std::shared_ptr<IUserClient> GetParent() const = 0;
    virtual uint16_t GetGameId() const = 0;
    virtual uint32_t GetThemeId() const = 0;
    virtual std::string GetThemeName() const = 0;
    virtual std::wstring GetThemeTitle() const = 0;
    virtual bool IsJoined() const = 0;
    virtual bool IsLeft() const = 0;
    virtual uint32_t GetGameIndex() const = 0;
    virtual UserJoinGameResult GetJoinResult() const = 0;
    virtual LeaveGameReason GetLeaveReason() const = 0;
    // A second call throws "Invalid operation".
    virtual void Join(const std::string& themeName, const ReleaseVersion& version) = 0;
    virtual void Leave() = 0;
    // The first call makes the object; later calls return the same one. A new ranking model
    // asks the game server for its ranking at once.
    virtual std::shared_ptr<IChatClient> RequireChatClient() = 0;
    virtual std::shared_ptr<ChatroomModel> RequireChatroomModel() = 0;
    virtual std::shared_ptr<RouletteModel> RequireRouletteModel() = 0;
    virtual std::shared_ptr<RankingModel> RequireRankingModel() = 0;
    // amount must be positive and within the session's money of source.
    virtual void ExchangeCurrency(CurrencyType source, CurrencyType target, int amount) = 0;
    virtual void ExchangeCurrencyAll(CurrencyType source, CurrencyType target) = 0;
    // Ignored unless joined; a content over kMaxCommandContent throws "Invalid operation".
    virtual void SendCommand(const Command& command) = 0;
};

class IGameClientConcealed {
public:
    virtual ~IGameClientConcealed() = default;
    virtual void QuietTrace(unsigned int level) = 0;
    virtual void SetDiagnosticHandler(std::function<void(const std::vector<uint32_t>&)> handler) = 0;
    virtual void SendDiagnostic(std::vector<uint32_t>& values) = 0;
    virtual void OnReceiveDiagnostic(const std::vector<uint32_t>& values) const = 0;
};

} // namespace Qv2
