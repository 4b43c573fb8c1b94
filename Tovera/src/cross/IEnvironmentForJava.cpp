#include "Tovera/cross/IEnvironmentForJava.h"

#include "JavaNativeSupport.h"
#include "Tovera/core/CompIds.h"

namespace Tovera {

bool IsProductionEnvironment()
{
    std::shared_ptr<IEnvironmentForJava> environment = JavaNatives::FindComp<IEnvironmentForJava>(COMP_ID_ENVIRONMENT);
    return environment && environment->GetEnvironmentName() == "production";
}

} // namespace Tovera
