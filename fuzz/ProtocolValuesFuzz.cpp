// fuzz-link: Ludrava2
// Protocol values as servers send them: prize codes, the names of numbers in
// traces, and currency amounts and rates (any double, also zero, negative,
// infinite or not a number).
#include <cstring>

#include "FuzzInput.h"
#include "Nodrik/Exception.h"
#include "Qv2/Currency.h"
#include "Qv2/PrizeCode.h"
#include "Qv2/Types/ProtocolValues.h"

namespace {

double TakeDouble(FuzzInput& in)
{
    const std::uint64_t bits =
        static_cast<std::uint64_t>(in.TakeUint32()) | (static_cast<std::uint64_t>(in.TakeUint32()) << 32);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint32_t number = in.TakeUint32();
    Qv2::Translate(static_cast<Qv2::UserClientType>(number));
    Qv2::Translate(static_cast<Qv2::CountryId>(number));
    Qv2::Translate(static_cast<Qv2::VipLevel>(number));
    Qv2::Translate(static_cast<Qv2::UserJoinGameResult>(number));
    Qv2::Translate(static_cast<Qv2::TransferResult>(number));
    Qv2::Translate(static_cast<Qv2::MuteResult>(number));
    Qv2::Translate(static_cast<Qv2::UnmuteResult>(number));
    Qv2::Translate(static_cast<Qv2::ServiceType>(number));
    Qv2::Translate(static_cast<Qv2::CurrencyType>(number));
    Qv2::Translate(static_cast<Qv2::WebDomainType>(number));
    QvLegacy::Translate(static_cast<QvLegacy::PERMISSION_TYPE>(number));
    QvLegacy::Translate(static_cast<QvLegacy::DISCNT_STATUS>(number));

    Qv2::Currency from;
    Qv2::Currency to;
    from.rate = TakeDouble(in);
    to.rate = TakeDouble(in);
    const int amount = static_cast<int>(in.TakeUint32());
    try {
        from.IsAbout(to, amount);
    } catch (const std::exception&) {
        // A rate the conversion refuses is an exception by design.
    }

    const std::string text = in.TakeRest();
    Qv2::PrizeCode code;
    if (code.TryParse(text)) {
        try {
            code.GetNumber();
        } catch (const std::exception&) {
            // A suffix that is no decimal number throws by design.
        }
        // A parsed code prints as text that parses to the same code.
        Qv2::PrizeCode again;
        FUZZ_CHECK(again.TryParse(code.ToString()) && again.ToString() == code.ToString() &&
                   again.GetKind() == code.GetKind());
    }
    try {
        Qv2::PrizeCode thrown(text);
    } catch (const std::exception&) {
    }
    return 0;
}
