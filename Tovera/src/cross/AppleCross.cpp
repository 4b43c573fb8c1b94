#include "Tovera/cross/AppleCross.h"

namespace Tovera {

bool AppleCross::StartAppleLogin(const LoginCallback&)
{
    return false;
}

} // namespace Tovera
