#include "Tovera/cross/FacebookCross.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Engine/JavaBridge.h"
#include "Engine/JavaNative.h"
#include "JavaNativeSupport.h"
#include "Tovera/cross/JavaNatives.h"

namespace Tovera {

namespace {

using Engine::JavaBridge;

// A slot holds its function behind a shared pointer, so that a native takes
// a reference under the lock instead of copying the function (and whatever
// it captured) on a Java thread.
template <class Callback>
using Slot = std::shared_ptr<const Callback>;

struct Slots {
    std::mutex mutex;
    Slot<FacebookCross::LoginCallback> login;
    Slot<FacebookCross::FriendsCallback> friends;
    Slot<FacebookCross::InviteCallback> invite;
    Slot<FacebookCross::PostCallback> post;
};

template <class Callback>
Slot<Callback> MakeSlot(Callback callback)
{
    return callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr;
}

// Leaked on purpose: a Java thread may still deliver while the process
// exits, after static objects are gone.
Slots& GetSlots()
{
    static auto* slots = new Slots();
    return *slots;
}

template <class Callback>
Slot<Callback> Copy(Slot<Callback> Slots::*slot)
{
    Slots& slots = GetSlots();
    std::lock_guard<std::mutex> lock(slots.mutex);
    return slots.*slot;
}

std::string CallString(const char* method)
{
    return JavaBridge::CallStaticStringMethod(FacebookCross::JAVA_CLASS, method, "()Ljava/lang/String;");
}

} // namespace

const char* const FacebookCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

bool FacebookCross::startLogin(LoginCallback login, FriendsCallback friends, InviteCallback invite)
{
    Slot<LoginCallback> newLogin = MakeSlot(std::move(login));
    Slot<FriendsCallback> newFriends = MakeSlot(std::move(friends));
    Slot<InviteCallback> newInvite = MakeSlot(std::move(invite));
    {
        Slots& slots = GetSlots();
        std::lock_guard<std::mutex> lock(slots.mutex);
        slots.login.swap(newLogin);
        slots.friends.swap(newFriends);
        slots.invite.swap(newInvite);
    }
    // The previous functions go with the parameters, outside the lock, and
    // the Java call too: it may deliver the result before it returns.
    return JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "startFacebookLogin", "()V");
}

int FacebookCross::getLoginState()
{
    if (!JavaBridge::HasStaticMethod(JAVA_CLASS, "getFacebookLoginState", "()I")) return LOGIN_STATE_UNKNOWN;
    return JavaBridge::CallStaticIntMethod(JAVA_CLASS, "getFacebookLoginState", "()I");
}

std::string FacebookCross::getAccessToken()
{
    return CallString("getFacebookAccessToken");
}
std::string FacebookCross::getUserName()
{
    return CallString("getFacebookUserName");
}
std::string FacebookCross::getUserId()
{
    return CallString("getUserId");
}

void FacebookCross::SendPurchaseEvent(const std::string& a, const std::string& b, const std::string& c, float value)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SendFBPurchaseEvent",
                                     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;F)V", a, b, c, value);
}

void FacebookCross::SendEvent(const std::string& name, const float& value)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SendFBEvent", "(Ljava/lang/String;F)V", name, value);
}

void FacebookCross::openPage(const std::string& page)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "OpenFBPage", "(Ljava/lang/String;)V", page);
}

void FacebookCross::FacebookGetFriends()
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "FacebookGetFriends", "()V");
}

void FacebookCross::SendFBInviteFriends(const std::string* ids, int count)
{
    Engine::JavaStringArray array;
    if (ids && count > 0) array.items.assign(ids, ids + count);
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SendFBInviteFriends", "([Ljava/lang/String;I)V", array,
                                     static_cast<int>(array.items.size()));
}

void FacebookCross::PostToFBWall(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                                 PostCallback post)
{
    Slot<PostCallback> newPost = MakeSlot(std::move(post));
    {
        Slots& slots = GetSlots();
        std::lock_guard<std::mutex> lock(slots.mutex);
        slots.post.swap(newPost);
    }
    JavaBridge::CallStaticVoidMethod(
        JAVA_CLASS, "PostToFBWall",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", t1, t2, t3, t4,
        t5);
}

void FacebookCross::SharePicToFBWall(const char* a, const char* b)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SharePicToFBWall", "(Ljava/lang/String;Ljava/lang/String;)V", a, b);
}

void FacebookCross::DeliverLoginResult(bool ok, const std::string& message, const std::string& code)
{
    if (Slot<LoginCallback> login = Copy(&Slots::login)) (*login)(ok, message, code);
}

void FacebookCross::DeliverInviteResult(int count)
{
    if (Slot<InviteCallback> invite = Copy(&Slots::invite)) (*invite)(count);
}

void FacebookCross::DeliverPostResult(bool ok)
{
    if (Slot<PostCallback> post = Copy(&Slots::post)) (*post)(ok);
}

void FacebookCross::DeliverFriendsResult(const std::vector<std::string>& names,
                                         const std::vector<std::string>& pictureUrls)
{
    if (names.empty()) return;
    if (Slot<FriendsCallback> friends = Copy(&Slots::friends)) (*friends)(names, pictureUrls);
}

void FacebookCross::ClearCallbacks()
{
    Slots dropped;
    {
        Slots& slots = GetSlots();
        std::lock_guard<std::mutex> lock(slots.mutex);
        dropped.login.swap(slots.login);
        dropped.friends.swap(slots.friends);
        dropped.invite.swap(slots.invite);
        dropped.post.swap(slots.post);
    }
}

namespace JavaNatives {

void FacebookAdapter_OnFBLoginResult(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaBool ok,
                                     Engine::JavaObject message, Engine::JavaObject code)
{
    Guard("FacebookAdapter.OnFBLoginResult", [&] {
        FacebookCross::DeliverLoginResult(ok != 0, Engine::JavaNative::ToString(env, message),
                                          Engine::JavaNative::ToString(env, code));
    });
}

void FacebookAdapter_OnFBInviteFriendSuccess(Engine::JavaEnv, Engine::JavaObject, Engine::JavaInt count)
{
    Guard("FacebookAdapter.OnFBInviteFriendSuccess", [&] { FacebookCross::DeliverInviteResult(count); });
}

void FacebookAdapter_OnFBPostResult(Engine::JavaEnv, Engine::JavaObject, Engine::JavaBool ok)
{
    Guard("FacebookAdapter.OnFBPostResult", [&] { FacebookCross::DeliverPostResult(ok != 0); });
}

// Pairs are taken while both arrays have an element; a null array counts as
// empty, and a pair with a null or non-string element is skipped.
void FacebookAdapter_OnFBGetFriendsResult(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject names,
                                          Engine::JavaObject pictureUrls)
{
    Guard("FacebookAdapter.OnFBGetFriendsResult", [&] {
        const int count =
            std::min(Engine::JavaNative::ArrayLength(env, names), Engine::JavaNative::ArrayLength(env, pictureUrls));
        std::vector<std::string> nameList;
        std::vector<std::string> urlList;
        for (int i = 0; i < count; ++i) {
            std::optional<std::string> name = Engine::JavaNative::StringAt(env, names, i);
            std::optional<std::string> url = Engine::JavaNative::StringAt(env, pictureUrls, i);
            if (!name || !url) continue;
            nameList.push_back(std::move(*name));
            urlList.push_back(std::move(*url));
        }
        FacebookCross::DeliverFriendsResult(nameList, urlList);
    });
}

} // namespace JavaNatives

} // namespace Tovera
