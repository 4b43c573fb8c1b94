#pragma once

#include <functional>
#include <string>

namespace Tovera {

// The WeChat argument of setAccessData; no field of it is used here.
struct WechatAccessData {
    std::string accessToken;
    std::string openId;
};

// WeChat has no Java side on this platform: the login and the installed
// check answer false and never call back, everything else does nothing.
class WeChatCross {
public:
    static bool StartWeChatLogin(const std::string& appId, const std::function<void(bool, const std::string&)>& result);
    static bool isWeChatInstalled() { return false; }
    static void registerApp(const std::string&) {}
    static void setAccessData(WechatAccessData&) {}
    static void requestOpenId() {}
    static void requestShareData(const std::string&, const std::string&, const std::string&) {}
    static void postShareDataWall(const std::string&, const std::string&, const std::string&) {}
    static void requestShareImage(const std::string&) {}
    static void postShareImageWall(const std::string&) {}
    static void setCallBack(bool, const std::string&) {}

    WeChatCross() = delete;
};

bool getIsWeChatInstalled();
void sendRequestOpenId();
void sendRequestShareData(const std::string& a, const std::string& b, const std::string& c);
void sendpostShareImageWall(const std::string& image);

} // namespace Tovera
