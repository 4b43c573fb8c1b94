#include "UserClient/Transport/LegacyProtocolVersion.h"

#include "Qv2/Types/ProtocolValues.h"

namespace QvLegacy {

int16_t LegacyProtocolVersion()
{
    return static_cast<int16_t>(Qv2::ThisBuild::SdkVersion().Build());
}

} // namespace QvLegacy
