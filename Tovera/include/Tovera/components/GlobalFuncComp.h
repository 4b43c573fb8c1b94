#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Engine/Ref.h"
#include "LuaBind/LuaRef.h"
#include "Nodrik/Random.h"
#include "Nodrik/ThreadChecker.h"
#include "Nodrik/Types.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"

namespace Tovera {

// A random generator for the scripts, reference-counted like the engine's
// objects:
//
//   local r = Tovera.Random.Random.CreateWithSeed(7)   -- gone at frame end...
//   r:retain()                                         -- ...unless kept
//   local n = r:NextUint(1, 6)
//   r:release()
//
// Lua watches the object: a call on one that has gone raises a Lua error
// instead of touching freed memory. Main thread only.
class Random : public Engine::Ref {
public:
    // Auto-released.
    static Random* Create();
    static Random* CreateWithSeed(Nodrik::Uint32 seed);

    Nodrik::Uint32 Next()
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        return m_generator.Next();
    }
    // Both ends included; ends given the wrong way round are swapped.
    Nodrik::Uint32 NextUint(Nodrik::Uint32 min, Nodrik::Uint32 max);
    float NextFloat()
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        return m_generator.NextFloat();
    }

    // What Lua holds: expires when the object is deleted.
    std::weak_ptr<Random> GetWatch() const { return m_watch; }

private:
    explicit Random(Nodrik::Random generator);
    ~Random() override = default;

    Nodrik::ThreadChecker m_threadChecker;
    Nodrik::Random m_generator;
    std::shared_ptr<Random> m_watch; // owns nothing: only its weak copies matter
};

// Component 12: the utility functions of the scripts: the tick clock,
// random numbers, string utilities, saving a Base64 picture and the
// picture pickers, whose answers reach Lua on the main thread through the
// task queue.
//
//   Tovera.StringUtils.ConvertThousands(1234567)              --> "1,234,567"
//   Tovera.GetGlobalFuncComp():SaveToPng(base64, "image/a.png") --> full path, or ""
//   Tovera.PictureCross.PickImageFromGallery(function(ok, path, w, h) ... end)
//
// Lua numbers given for unsigned 32-bit values are cut towards zero and
// then taken modulo 2^32 (-1 is 4294967295).
class GlobalFuncComp : public IComp, public ILuaBridge {
public:
    typedef std::function<void(bool ok, const std::string& path)> ClipAnswer;
    typedef std::function<void(bool ok, const std::string& path, int width, int height)> GalleryAnswer;
    // The device's picture pickers; they answer once, on any thread.
    typedef std::function<void(int width, int height, ClipAnswer answer)> ClipPicker;
    typedef std::function<void(GalleryAnswer answer)> GalleryPicker;

    GlobalFuncComp() = default;
    GlobalFuncComp(const GlobalFuncComp&) = delete;
    GlobalFuncComp& operator=(const GlobalFuncComp&) = delete;

    void OnStart() override {}
    void OnEntry() override {}
    void OnStop() override {}
    void RegisterLua() override;

    // The picture as a file in the writable folder, in the format of the
    // name's extension and without alpha; its full path, or "" when the
    // text is no Base64 picture, the name would leave the writable folder
    // or the file could not be written.
    std::string SaveToPng(const std::string& base64, const std::string& fileName);

    static std::string StringTrimDoubleQuote(const std::string& text);
    static std::string ToUpperCase(const std::string& text);
    static std::string ConvertThousands(Nodrik::Uint32 number);
    // Ends given the wrong way round are swapped.
    static Nodrik::Uint32 GenRandomUint(Nodrik::Uint32 min, Nodrik::Uint32 max);
    static double GetTickClock();
    static float GetTickSecond();

    // The bridge to the device's pickers (the Java side on a phone). Without
    // one, every pick is answered as cancelled.
    static void SetPicturePickers(ClipPicker clip, GalleryPicker gallery);
    static void PickAndClipImage(int width, int height, const LuaBind::LuaRef& function);
    static void PickImageFromGallery(const LuaBind::LuaRef& function);
    // Answers that hand themselves to the main thread, where they call the
    // function when it still is one.
    static ClipAnswer MakeClipAnswer(const LuaBind::LuaRef& function);
    static GalleryAnswer MakeGalleryAnswer(const LuaBind::LuaRef& function);

    // Tovera.GetGlobalFuncComp(): component 12, or nil.
    static std::shared_ptr<GlobalFuncComp> GetGlobalFuncComp();
};

} // namespace Tovera
