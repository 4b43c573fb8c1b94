#pragma once

#include <string>

#include "LuaBind/LuaRef.h"
#include "Tovera/components/WebLoginExchange.h"

namespace Tovera {

// What a script registration tells its Lua table: a state (or code) and a message.
struct RegistrationAnswer {
    std::string state;
    std::string message;
};

// The registrations of new accounts: the social registration that ends a
// login road whose account is new (it sends back the exchange's cookies and
// answers with a login code), and the three the scripts call directly
// (member, nickname, random nickname), which answer a Lua table:
//
//   HttpReqElement request = MemberRegistration::SocialRegister(url, referUrl, cookies);
//   LoginStep step = MemberRegistration::SocialRegisterReply(LoginRoad::LINE, reply);
//
//   MemberRegistration::Queue(MemberRegistration::Member(...), table, "OnRegisterReponse",
//                             &MemberRegistration::MemberReply);
//
// Replies are XML read with TinyXML-2. Form and address values are
// URL-encoded. Main thread only; stateless but for the tables the queued
// replies hold until they have run.
class MemberRegistration {
public:
    typedef RegistrationAnswer (*Decoder)(const WebLoginReply& reply);

    static HttpReqElement SocialRegister(const std::string& url, const std::string& referUrl,
                                         const std::string& cookies);
    // GOT_CODE (hasCode false when the reply names no code) or FAILED.
    static LoginStep SocialRegisterReply(LoginRoad road, const WebLoginReply& reply);
    // Whether a Facebook registration reply asks for the count request.
    static bool WantsRegisterCount(const WebLoginReply& reply);

    static HttpReqElement Member(const std::string& url, const std::string& referUrl, const std::string& id,
                                 const std::string& password, const std::string& passwordCheck,
                                 const std::string& email, const std::string& guid, const std::string& registerCode);
    static RegistrationAnswer MemberReply(const WebLoginReply& reply);

    // False (and nothing to send) when the nickname has no Big5 form.
    // Throws std::runtime_error when the template does not take one value.
    static bool Nickname(const std::string& urlTemplate, const std::string& loginCode, const std::string& referUrl,
                         int avatarNo, const std::string& nickname, HttpReqElement& request);
    static RegistrationAnswer NicknameReply(const WebLoginReply& reply);

    static HttpReqElement RandomNickname(const std::string& url);
    static RegistrationAnswer RandomNicknameReply(const WebLoginReply& reply);

    // Queues a script registration whose reply calls table:method(state,
    // message) once; a nil table still sends, and its reply is dropped. A
    // Lua error in the method is traced.
    static void Queue(HttpReqElement request, LuaBind::LuaRef table, const char* method, Decoder decode);
    // Calls table:method(state, message) now (a request that cannot be sent).
    static void Answer(LuaBind::LuaRef table, const char* method, const RegistrationAnswer& answer);
};

} // namespace Tovera
