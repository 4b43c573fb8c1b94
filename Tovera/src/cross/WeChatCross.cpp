#include "Tovera/cross/WeChatCross.h"

namespace Tovera {

bool WeChatCross::StartWeChatLogin(const std::string&, const std::function<void(bool, const std::string&)>&)
{
    return false;
}

bool getIsWeChatInstalled()
{
    return false;
}

void sendRequestOpenId() {}
void sendRequestShareData(const std::string&, const std::string&, const std::string&) {}
void sendpostShareImageWall(const std::string&) {}

} // namespace Tovera
