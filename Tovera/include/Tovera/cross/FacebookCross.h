#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tovera {

// The Facebook login, friends, invitations, wall posts and events of the
// app's Java side:
//
//   FacebookCross::startLogin(onLogin, onFriends, onInvite);   // false: no Java side
//
// Four process-wide result slots (login, friends, invitation, wall post)
// are replaced by startLogin and PostToFBWall and read, never emptied, by
// the FacebookAdapter natives on Java threads: a native copies its slot's
// function under the bridge lock and calls the copy after releasing it, and
// no Java method is called while the lock is held, so a Java side that
// answers inside the call is safe. The functions therefore run on Java
// threads, possibly while a new function replaces them; a native holds the
// function by a shared reference while it runs, and never copies it. The owner of
// the functions (the session component) clears the slots when it stops;
// the root's shutdown clears them before the Lua state closes.
class FacebookCross {
public:
    typedef std::function<void(bool ok, const std::string& message, const std::string& code)> LoginCallback;
    typedef std::function<void(const std::vector<std::string>& names, const std::vector<std::string>& pictureUrls)>
        FriendsCallback;
    typedef std::function<void(int count)> InviteCallback;
    typedef std::function<void(bool ok)> PostCallback;

    static const char* const JAVA_CLASS;          // "org/orvantix/cpp/AppActivity"
    static constexpr int LOGIN_STATE_UNKNOWN = 3; // getLoginState without the Java side

    static bool startLogin(LoginCallback login, FriendsCallback friends, InviteCallback invite);
    static void startLogout() {}
    static int getLoginState();
    static std::string getAccessToken();
    static std::string getUserName();
    static std::string getUserId();
    static void SendPurchaseEvent(const std::string& a, const std::string& b, const std::string& c, float value);
    static void SendEvent(const std::string& name, const float& value);
    static void openPage(const std::string& page);
    static void FacebookGetFriends();
    static void SendFBInviteFriends(const std::string* ids, int count);
    static void PostToFBWall(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                             PostCallback post);
    static void SharePicToFBWall(const char* a, const char* b);

    // What the natives deliver; any thread.
    static void DeliverLoginResult(bool ok, const std::string& message, const std::string& code);
    static void DeliverInviteResult(int count);
    static void DeliverPostResult(bool ok);
    // Nothing is delivered for an empty names list.
    static void DeliverFriendsResult(const std::vector<std::string>& names,
                                     const std::vector<std::string>& pictureUrls);

    // Empties the four slots.
    static void ClearCallbacks();

    FacebookCross() = delete;
};

} // namespace Tovera
