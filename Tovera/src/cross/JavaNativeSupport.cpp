#include "JavaNativeSupport.h"

namespace Tovera {
namespace JavaNatives {

void PostToMainThread(const char* native, std::function<void()> work)
{
    Engine::Director::GetInstance().GetScheduler().PerformFunctionInMainThread(
        [native, work = std::move(work)] { Guard(native, work); });
}

} // namespace JavaNatives
} // namespace Tovera
