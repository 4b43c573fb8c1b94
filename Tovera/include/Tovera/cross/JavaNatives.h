/*
 * Turns one list of Java-to-C++ calls into function declarations, and leaves the list available so
 * that other code can expand it differently. TOVERA_JAVA_NATIVES takes the name of a macro and
 * applies it to one row after another, so the passed macro decides what a row becomes: a
 * declaration here, an exported entry with a body in the natives library. Rows written through
 * TOVERA_CONFIG_NATIVE unfold into the same five-part shape. That helper may stand below the list
 * because a macro body is expanded only where it is used, but it must be defined before the first
 * use of the list.
 */
#pragma once

#include "Engine/JavaTypes.h"

// Every native the app's Java side calls, once: the Java class (package
// org/orvantix/cpp), the method, the result, the parameter list (the
// environment and the calling class or object first) and the arguments
// handed on. The natives library exports each row under its Java name,
//
//   Java_org_orvantix_cpp_<Class>_<Method>(params)
//
// and forwards to Tovera::JavaNatives::<Class>_<Method>(args), defined
// beside the bridge it belongs to. Keeping both ends generated from this
// one list means a name or parameter list cannot drift between them; the
// VM itself checks the names when the Java side binds them.
#define TOVERA_JAVA_NATIVES(X)                                                                                         \
    X(AppActivity, OnLowMemery, void, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))                     \
    X(AppActivity, OnRequestMail, void, (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaObject text),       \
      (env, self, text))                                                                                               \
    X(AppActivity, LaunchAppFromURL, void, (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaObject url),     \
      (env, self, url))                                                                                                \
    X(AppActivity, GetAccountId, Engine::JavaInt, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))         \
    X(AppActivity, OnNotifyPictureInPictureModeChanged, void,                                                          \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaBool inPictureInPicture),                             \
      (env, self, inPictureInPicture))                                                                                 \
    X(AppActivity, onWindowInteractive, void, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))             \
    X(UserPictureChanger, picSavedCallBack, void,                                                                      \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaObject path), (env, self, path))                      \
    X(UserPictureChanger, cancelCapturePic, void, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))         \
    X(UserPictureChanger, onImagePick, void,                                                                           \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaObject path, Engine::JavaInt width,                   \
       Engine::JavaInt height),                                                                                        \
      (env, self, path, width, height))                                                                                \
    X(UserPictureChanger, onCancelPickImage, void, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))        \
    X(FacebookAdapter, OnFBLoginResult, void,                                                                          \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaBool ok, Engine::JavaObject message,                  \
       Engine::JavaObject code),                                                                                       \
      (env, self, ok, message, code))                                                                                  \
    X(FacebookAdapter, OnFBInviteFriendSuccess, void,                                                                  \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaInt count), (env, self, count))                       \
    X(FacebookAdapter, OnFBPostResult, void, (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaBool ok),      \
      (env, self, ok))                                                                                                 \
    X(FacebookAdapter, OnFBGetFriendsResult, void,                                                                     \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaObject names, Engine::JavaObject pictureUrls),        \
      (env, self, names, pictureUrls))                                                                                 \
    X(LineAdapter, OnStartLineLogin, void,                                                                             \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaBool ok, Engine::JavaObject text,                     \
       Engine::JavaObject code),                                                                                       \
      (env, self, ok, text, code))                                                                                     \
    X(PurchaseAdapter, PurchaseResponse, void,                                                                         \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaBool ok, Engine::JavaObject data),                    \
      (env, self, ok, data))                                                                                           \
    X(PurchaseAdapter, WebViewClosed, void, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))               \
    X(PurchaseAdapter, CancelRegister, void, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))              \
    X(PurchaseAdapter, SuccessRegister, void, (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaObject text), \
      (env, self, text))                                                                                               \
    TOVERA_CONFIG_NATIVE(X, GetIpFromWebService)                                                                       \
    X(ConfigAdapter, GetBoolByKey, Engine::JavaBool,                                                                   \
      (Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaObject key), (env, self, key))                        \
    X(ConfigAdapter, GetSystemEnvironment, Engine::JavaInt, (Engine::JavaEnv env, Engine::JavaObject self),            \
      (env, self))                                                                                                     \
    TOVERA_CONFIG_NATIVE(X, GetFacebookRegisterUrl)                                                                    \
    TOVERA_CONFIG_NATIVE(X, GetFacebookRegisterCountUrl)                                                               \
    TOVERA_CONFIG_NATIVE(X, GetFacebookApplicationId)                                                                  \
    TOVERA_CONFIG_NATIVE(X, GetFacebookAuthUrl)                                                                        \
    TOVERA_CONFIG_NATIVE(X, GetPayDataUrl)                                                                             \
    TOVERA_CONFIG_NATIVE(X, GetPurchaseTraceUrl)                                                                       \
    TOVERA_CONFIG_NATIVE(X, GetPurchaseCheckConsumeUrl)                                                                \
    TOVERA_CONFIG_NATIVE(X, GetPurchaseCheckBlackQuotaUrl)                                                             \
    TOVERA_CONFIG_NATIVE(X, GetAPNUrl)                                                                                 \
    TOVERA_CONFIG_NATIVE(X, GetNickname)                                                                               \
    TOVERA_CONFIG_NATIVE(X, GetUserName)                                                                               \
    TOVERA_CONFIG_NATIVE(X, GetAccountId)

// A configuration native without arguments that answers a new string.
#define TOVERA_CONFIG_NATIVE(X, method)                                                                                \
    X(ConfigAdapter, method, Engine::JavaObject, (Engine::JavaEnv env, Engine::JavaObject self), (env, self))

namespace Tovera {
namespace JavaNatives {

// The params part arrives with its own parentheses, which keep its commas from splitting the macro
// argument and let it serve directly as the parameter list after the pasted name. The args part is
// not needed for a declaration; it is accepted because a row passes five parts whatever macro
// receives them. Class and method are joined with an underscore, which keeps equal method names
// apart: GetAccountId occurs under AppActivity with an integer result and under ConfigAdapter with
// an object result, and gives two separate functions.
#define TOVERA_DECLARE_JAVA_NATIVE(javaClass, method, result, params, args) result javaClass##_##method params;
// The row for OnFBPostResult, for example, becomes void
// FacebookAdapter_OnFBPostResult(Engine::JavaEnv env, Engine::JavaObject self, Engine::JavaBool
// ok); and the semicolon comes from the helper macro, so none follows here. A new row needs a
// matching definition in this namespace, or the exported entry that forwards to it will not link.
// Keep names in the rows free of underscores and each method single within its class: JNI escapes
// an underscore in a Java name and adds a signature to overloaded natives, and the plain exported
// name would then no longer match. Only the helper is undefined afterwards, as the list is
// expanded again elsewhere.
TOVERA_JAVA_NATIVES(TOVERA_DECLARE_JAVA_NATIVE)
#undef TOVERA_DECLARE_JAVA_NATIVE

} // namespace JavaNatives
} // namespace Tovera
