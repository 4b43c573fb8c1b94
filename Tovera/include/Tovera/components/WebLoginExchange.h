#pragma once

#include <memory>
#include <string>

#include "Tovera/components/ResourceManager.h"

namespace Engine {
class HttpResponse;
}

namespace tinyxml2 {
class XMLDocument;
}

namespace Tovera {

// One answer of the request queue as the login replies read it.
struct WebLoginReply {
    bool ok = false;
    long status = 0;
    std::string body;
    std::string header;
    std::string error;

    static WebLoginReply Of(const Engine::HttpResponse& response);
};

// The social roads whose proof is exchanged for a login code.
enum class LoginRoad { FACEBOOK, LINE, WECHAT, APPLE };

// What a login reply asks of the login machine.
struct LoginStep {
    enum Kind { GOT_CODE, FAILED, REGISTER };
    Kind kind = FAILED;
    std::string lc;        // GOT_CODE
    bool hasCode = false;  // GOT_CODE: false keeps the code held before
    std::string errorText; // FAILED
    std::string cookies;   // REGISTER: the reply's cookies, for the registration
};

// The device identity sent with every exchange (the web identity).
struct LoginIdentity {
    std::string webDeviceId;
    std::string webAppStorageId;
    std::string webDeviceStorageId;
    std::string deviceNumber;
};

// The proof of a token exchange: LINE's access token, WeChat's code, or
// Apple's code with the name and e-mail it gave.
struct LoginProof {
    std::string token;
    std::string familyName;
    std::string givenName;
    std::string email;
};

// Two decimal digits of kind and 64 hexadecimal digits.
bool IsLoginCodeForm(const std::string& text);

// The requests that trade a social login's proof (or, for the backup
// login, the device identity and the last account) for a platform login
// code, and the reading of their replies:
//
//   HttpReqElement request = WebLoginExchange::TokenExchange(LoginRoad::LINE, url, proof, identity);
//   ... queue it; in its reply handler:
//   LoginStep step = WebLoginExchange::TokenExchangeReply(LoginRoad::LINE, WebLoginReply::Of(*response));
//
// Every value placed in a form or an address is URL-encoded, so a value
// can never add a field ("+" in an e-mail is sent as %2b). Only a 2xx
// reply is an answer; anything else is the road's transport failure.
// Requests carry proofs: their addresses are never traced. Stateless.
class WebLoginExchange {
public:
    // Throws std::runtime_error when the template does not take three values.
    static HttpReqElement FbAuthCheck(const std::string& urlTemplate, const std::string& fbAppId,
                                      const std::string& userId, const std::string& accessToken,
                                      const LoginIdentity& identity);
    static HttpReqElement TokenExchange(LoginRoad road, const std::string& url, const LoginProof& proof,
                                        const LoginIdentity& identity);
    static HttpReqElement FbBackup(const std::string& urlTemplate, const std::string& fbAppId,
                                   const std::string& userId, const LoginIdentity& identity,
                                   const std::string& lastAccount, const std::string& lastErrorCode,
                                   const std::string& lastErrorText);
    // LINE and Apple: a form to the road's exchange address.
    static HttpReqElement FormBackup(LoginRoad road, const std::string& url, const LoginIdentity& identity,
                                     const std::string& lastAccount, const std::string& lastErrorCode,
                                     const std::string& lastErrorText);

    static LoginStep FbAuthCheckReply(const WebLoginReply& reply);
    static LoginStep TokenExchangeReply(LoginRoad road, const WebLoginReply& reply);
    static LoginStep BackupReply(LoginRoad road, const WebLoginReply& reply);

    // The road's member of the stored last-account object ("" when none).
    static std::string LastAccount(const std::string& stored, LoginRoad road);

    // The road's keyword: "facebook", "line", "wechat", "apple".
    static const char* RoadName(LoginRoad road);
    // Whether a reply is an answer at all (2xx); otherwise the failure text
    // after the road's "Fail msg:" prefix.
    static bool IsAnswer(const WebLoginReply& reply, std::string& failure);
    // The request queued as these exchanges queue theirs (3 sends, priority 1, 5000).
    static HttpReqElement Request(const std::string& url, int type);
};

} // namespace Tovera
