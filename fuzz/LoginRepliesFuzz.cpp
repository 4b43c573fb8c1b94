// fuzz-link: Tovera
// Bodies and headers of the login exchanges' and registrations' replies
// (XML through TinyXML-2, Big5 JSON): every reply gives one of the steps or
// answers, and a login code is only ever taken from an answer.
#include <cstdint>
#include <string>

#include "FuzzInput.h"

#include "Tovera/components/MemberRegistration.h"
#include "Tovera/components/WebLoginExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    Tovera::WebLoginReply reply;
    reply.ok = in.TakeBool();
    reply.status = in.TakeIntInRange(100, 599);
    reply.error = in.TakeString(16);
    reply.header = in.TakeString(200);
    // The body takes whatever is left, so it has to be read last.
    reply.body = in.TakeRest();
    // Both parts are needed: ok with status 204 is an answer, while ok with 302, or 200 without
    // ok, is not.
    const bool answer = reply.ok && reply.status >= 200 && reply.status <= 299;
    const Tovera::LoginRoad roads[] = {Tovera::LoginRoad::FACEBOOK, Tovera::LoginRoad::LINE, Tovera::LoginRoad::WECHAT,
                                       Tovera::LoginRoad::APPLE};
    // The same reply goes through every listed road, so one input checks twelve steps.
    for (Tovera::LoginRoad road : roads) {
        const Tovera::LoginStep steps[] = {Tovera::WebLoginExchange::TokenExchangeReply(road, reply),
                                           Tovera::WebLoginExchange::BackupReply(road, reply),
                                           Tovera::MemberRegistration::SocialRegisterReply(road, reply)};
        for (const Tovera::LoginStep& step : steps) {
            // The rule runs one way: a reply that is no answer must give FAILED, but a real answer
            // may fail too, for instance over its body.
            FUZZ_CHECK(answer || step.kind == Tovera::LoginStep::FAILED);
            // A failed step must carry a text; other kinds may leave it empty.
            FUZZ_CHECK(step.kind != Tovera::LoginStep::FAILED || !step.errorText.empty());
        }
    }
    const Tovera::LoginStep check = Tovera::WebLoginExchange::FbAuthCheckReply(reply);
    FUZZ_CHECK(answer || check.kind == Tovera::LoginStep::FAILED);
    const Tovera::RegistrationAnswer answers[] = {Tovera::MemberRegistration::MemberReply(reply),
                                                  Tovera::MemberRegistration::NicknameReply(reply),
                                                  Tovera::MemberRegistration::RandomNicknameReply(reply)};
    for (const Tovera::RegistrationAnswer& a : answers) {
        // State is a text, so this compares with the string "-1". An answer may hold any state,
        // including that one.
        FUZZ_CHECK(answer || a.state == "-1");
    }
    return 0;
}
