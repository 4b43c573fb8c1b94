#include "Tovera/components/GlobalFuncComp.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Engine/Image.h"
#include "Engine/JavaBridge.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Base64.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/TickClock.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/cross/AppsFlyerCross.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/FireBaseCross.h"
#include "Tovera/cross/GoogleAnalyticsCross.h"
#include "Tovera/cross/LocalPushCross.h"
#include "Tovera/cross/PictureCross.h"

namespace Tovera {

namespace {

struct Pickers {
    std::mutex mutex;
    GlobalFuncComp::ClipPicker clip;
    GlobalFuncComp::GalleryPicker gallery;
};

Pickers& ThePickers()
{
    static Pickers* pickers = new Pickers();
    return *pickers;
}

// Work for the main thread; dropped when the framework is going down. A Lua
// reference inside may then go on this thread, which LuaRef allows.
void PushToMainThread(TaskQueue::Task task)
{
    auto queue = FindComp<TaskQueue>(COMP_ID_TASK_QUEUE);
    if (queue) {
        queue->PushTask(std::move(task));
    }
}

} // namespace

Random::Random(Nodrik::Random generator)
    : m_generator(std::move(generator)), m_watch(this, [](Random*) { /* the reference count owns */ })
{
}

Random* Random::Create()
{
    Random* random = new Random(Nodrik::Random());
    random->Autorelease();
    return random;
}

Random* Random::CreateWithSeed(Nodrik::Uint32 seed)
{
    Random* random = new Random(Nodrik::Random(seed));
    random->Autorelease();
    return random;
}

Nodrik::Uint32 Random::NextUint(Nodrik::Uint32 min, Nodrik::Uint32 max)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return min <= max ? m_generator.NextUint(min, max) : m_generator.NextUint(max, min);
}

std::string GlobalFuncComp::SaveToPng(const std::string& base64, const std::string& fileName)
{
    if (base64.empty() || !FileManager::IsSafeWritableName(fileName)) {
        return std::string();
    }
    std::string bytes;
    try {
        bytes = Nodrik::Base64Decode(base64);
    } catch (const std::invalid_argument&) {
        return std::string();
    }
    Engine::Image image;
    if (!image.InitWithImageData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        return std::string();
    }
    bytes.clear();
    bytes.shrink_to_fit();
    const std::string path = FileManager::WritablePathOf(fileName);
    return image.SaveToFile(path, true) ? path : std::string();
}

std::string GlobalFuncComp::StringTrimDoubleQuote(const std::string& text)
{
    const std::size_t first = text.find_first_not_of('"');
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of('"');
    return text.substr(first, last - first + 1);
}

std::string GlobalFuncComp::ToUpperCase(const std::string& text)
{
    std::string upper = text;
    const std::size_t end = std::min(upper.find('\0'), upper.size());
    for (std::size_t i = 0; i < end; ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    }
    return upper;
}

std::string GlobalFuncComp::ConvertThousands(Nodrik::Uint32 number)
{
    const Nodrik::Uint32 high = number / 1000;
    const Nodrik::Uint32 low = number % 1000;
    if (high == 0) {
        return Nodrik::Sprintf("%d", low);
    }
    return ConvertThousands(high) + "," + Nodrik::Sprintf("%03d", low);
}

Nodrik::Uint32 GlobalFuncComp::GenRandomUint(Nodrik::Uint32 min, Nodrik::Uint32 max)
{
    return min <= max ? Nodrik::GenRandomUint(min, max) : Nodrik::GenRandomUint(max, min);
}

double GlobalFuncComp::GetTickClock()
{
    return static_cast<double>(Nodrik::TickClock::Now());
}

float GlobalFuncComp::GetTickSecond()
{
    return static_cast<float>(static_cast<double>(Nodrik::TickClock::Now()) / 1000.0);
}

void GlobalFuncComp::SetPicturePickers(ClipPicker clip, GalleryPicker gallery)
{
    Pickers& pickers = ThePickers();
    std::lock_guard<std::mutex> lock(pickers.mutex);
    pickers.clip = std::move(clip);
    pickers.gallery = std::move(gallery);
}

GlobalFuncComp::ClipAnswer GlobalFuncComp::MakeClipAnswer(const LuaBind::LuaRef& function)
{
    auto kept = std::make_shared<LuaBind::LuaRef>(function);
    return [kept](bool ok, const std::string& path) {
        PushToMainThread([kept, ok, path] {
            if (kept->IsFunction()) {
                kept->Call(ok, path);
            }
        });
    };
}

GlobalFuncComp::GalleryAnswer GlobalFuncComp::MakeGalleryAnswer(const LuaBind::LuaRef& function)
{
    auto kept = std::make_shared<LuaBind::LuaRef>(function);
    return [kept](bool ok, const std::string& path, int width, int height) {
        PushToMainThread([kept, ok, path, width, height] {
            if (kept->IsFunction()) {
                kept->Call(ok, path, width, height);
            }
        });
    };
}

void GlobalFuncComp::PickAndClipImage(int width, int height, const LuaBind::LuaRef& function)
{
    ClipPicker picker;
    {
        Pickers& pickers = ThePickers();
        std::lock_guard<std::mutex> lock(pickers.mutex);
        picker = pickers.clip;
    }
    ClipAnswer answer = MakeClipAnswer(function);
    if (!picker && Engine::JavaBridge::GetJavaVM()) {
        picker = &PictureCross::PickAndClipImage;
    }
    if (!picker) {
        answer(false, std::string());
        return;
    }
    picker(width, height, std::move(answer));
}

void GlobalFuncComp::PickImageFromGallery(const LuaBind::LuaRef& function)
{
    GalleryPicker picker;
    {
        Pickers& pickers = ThePickers();
        std::lock_guard<std::mutex> lock(pickers.mutex);
        picker = pickers.gallery;
    }
    GalleryAnswer answer = MakeGalleryAnswer(function);
    if (!picker && Engine::JavaBridge::GetJavaVM()) {
        picker = &PictureCross::PickImageFromGallery;
    }
    if (!picker) {
        answer(false, std::string(), 0, 0);
        return;
    }
    picker(std::move(answer));
}

std::shared_ptr<GlobalFuncComp> GlobalFuncComp::GetGlobalFuncComp()
{
    return FindComp<GlobalFuncComp>(COMP_ID_GLOBAL_FUNC);
}

void GlobalFuncComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::Namespace tovera = LuaBind::GetGlobalNamespace(L).BeginNamespace("Tovera");
    tovera.AddFunction("GetTickClock", &GlobalFuncComp::GetTickClock)
        .AddFunction("GetTickSecond", &GlobalFuncComp::GetTickSecond)
        .AddFunction("IsBuildDebug", [] { return false; })
        .AddFunction("GetGlobalFuncComp", &GlobalFuncComp::GetGlobalFuncComp)
        .BeginClass<GlobalFuncComp>("GlobalFuncComp")
        .AddFunction("SaveToPng", &GlobalFuncComp::SaveToPng)
        .EndClass()
        .BeginNamespace("StringUtils")
        .AddFunction("StringTrimDoubleQuote", &GlobalFuncComp::StringTrimDoubleQuote)
        .AddFunction("ToUpperCase", &GlobalFuncComp::ToUpperCase)
        .AddFunction("ConvertThousands", &GlobalFuncComp::ConvertThousands)
        .EndNamespace()
        .BeginNamespace("Nodrik")
        .AddFunction("GenRandomUint", &GlobalFuncComp::GenRandomUint)
        .EndNamespace()
        .BeginNamespace("Random")
        .BeginClass<Random>("Random")
        .AddStaticFunction("Create", [] { return Random::Create()->GetWatch(); })
        .AddStaticFunction("CreateWithSeed",
                           [](Nodrik::Uint32 seed) { return Random::CreateWithSeed(seed)->GetWatch(); })
        .AddFunction("Next", &Random::Next)
        .AddFunction("Generate", &Random::Next)
        .AddFunction("NextUint", &Random::NextUint)
        .AddFunction("NextFloat", &Random::NextFloat)
        .AddFunction("retain", [](Random* random) { random->Retain(); })
        .AddFunction("release", [](Random* random) { random->Release(); })
        .EndClass()
        .EndNamespace()
        .BeginNamespace("PictureCross")
        .AddFunction("PickAndClipImage", &GlobalFuncComp::PickAndClipImage)
        .AddFunction("PickImageFromGallery", &GlobalFuncComp::PickImageFromGallery)
        .EndNamespace()
        .BeginNamespace("GoogleAnalytics")
        .AddFunction("SetUserID", &GoogleAnalyticsCross::SetUserID)
        .AddFunction("SendEventTracker", &GoogleAnalyticsCross::SendEventTracker)
        .AddFunction("SendViewTracker", &GoogleAnalyticsCross::SendViewTracker)
        .EndNamespace()
        .BeginNamespace("AppsFlyerCross")
        .AddFunction("SetCurrencyCode", &AppsFlyerCross::SetCurrencyCode)
        .AddFunction("SendEvent", &AppsFlyerCross::SendEvent)
        .AddFunction("SetUserId", &AppsFlyerCross::SetUserId)
        .AddFunction("SendPurchaseEvent", &AppsFlyerCross::SendPurchaseEvent)
        .AddFunction("GetUID", &AppsFlyerCross::GetUID)
        .AddFunction("ShowReviewAlert", &AppsFlyerCross::ShowReviewAlert)
        .EndNamespace()
        .BeginNamespace("FacebookCross")
        .AddFunction("SendPurchaseEvent", &FacebookCross::SendPurchaseEvent)
        .AddFunction("SendEvent", [](const std::string& name, float value) { FacebookCross::SendEvent(name, value); })
        .AddFunction("OpenPage", &FacebookCross::openPage)
        .EndNamespace()
        .BeginNamespace("LocalPushCross")
        .AddFunction("AddNoticfy", &LocalPushCross::AddNoticfy)
        .AddFunction("CancelNotify", &LocalPushCross::CancelNotify)
        .EndNamespace()
        .BeginNamespace("FireBaseCross")
        .AddFunction("SetCurrencyCode", &FireBaseCross::SetCurrencyCode)
        .AddFunction("SetUserId", &FireBaseCross::SetUserId)
        .AddFunction("SendEvent", &FireBaseCross::SendEvent)
        .AddFunction("SendPurchaseEvent", &FireBaseCross::SendPurchaseEvent)
        .EndNamespace();
}

} // namespace Tovera
