#include "support/TestConnection.h"

#include <algorithm>
#include <stdexcept>

QvLegacy::WynStatus TestConnection::Open(uint16_t port, int16_t protocolVersion, int connectTimeoutMs,
                                         int socketBuffers)
{
    SetRemoteAddress("127.0.0.1", port);
    return Connect(true, protocolVersion, true, socketBuffers, connectTimeoutMs);
}

bool TestConnection::Saw(const std::string& hook) const
{
    return CountOf(hook) > 0;
}

std::size_t TestConnection::CountOf(const std::string& hook) const
{
    return static_cast<std::size_t>(std::count(hooks.begin(), hooks.end(), hook));
}

void TestConnection::LoginInformation()
{
    m_loginBlock.SetUserName(userName, "LoginInformation");
    m_loginBlock.SetPassword(password);
    m_loginBlock.SetCheckKey(checkKey);
    m_loginBlock.SetLoginType(loginType);
}

void TestConnection::OnTimeout()
{
    hooks.push_back("OnTimeout");
    Transmitter::OnTimeout();
}

void TestConnection::OnAccessDenied(QvLegacy::PERMISSION_TYPE permission)
{
    hooks.push_back("OnAccessDenied");
    denials.push_back(permission);
}

bool TestConnection::OnCommand(uint8_t type, const void* data, uint16_t length)
{
    if (throwOnCommand) {
        throw std::runtime_error("handler failed");
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    commands.push_back({type, std::vector<uint8_t>(p, p + length)});
    return acceptCommands;
}
