// The chat client and the models a game client makes on demand.

#include "Qv2/ChatroomModel.h"
#include "Qv2/RankingModel.h"
#include "Qv2/RouletteModel.h"
#include "UserClient/ChatClient.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

std::shared_ptr<IChatClient> GameClient::RequireChatClient()
{
    Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
    if (!m_chatClient) m_chatClient = std::make_shared<ChatClient>(LockSession(), shared_from_this());
    return m_chatClient;
}

std::shared_ptr<ChatroomModel> GameClient::RequireChatroomModel()
{
    Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
    if (!m_chatroomModel) m_chatroomModel = std::make_shared<ChatroomModel>(LockSession(), shared_from_this());
    return m_chatroomModel;
}

std::shared_ptr<RouletteModel> GameClient::RequireRouletteModel()
{
    Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
    if (!m_rouletteModel) m_rouletteModel = std::make_shared<RouletteModel>(LockSession().get(), this);
    return m_rouletteModel;
}

std::shared_ptr<RankingModel> GameClient::RequireRankingModel()
{
    std::shared_ptr<RankingModel> created;
    {
        Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
        if (m_rankingModel) return m_rankingModel;
        m_rankingModel = std::make_shared<RankingModel>(LockSession().get(), this);
        created = m_rankingModel;
    }
    created->RequestStart();
    return created;
}

std::shared_ptr<ChatClient> GameClient::GetChatClientImpl() const
{
    Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
    return m_chatClient;
}

std::shared_ptr<ChatroomModel> GameClient::GetChatroomModel() const
{
    Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
    return m_chatroomModel;
}

std::shared_ptr<RouletteModel> GameClient::GetRouletteModel() const
{
    Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
    return m_rouletteModel;
}

std::shared_ptr<RankingModel> GameClient::GetRankingModel() const
{
    Nodrik::Mutex::scoped_lock lock(m_modelsMutex);
    return m_rankingModel;
}

} // namespace Qv2
