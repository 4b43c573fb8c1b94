#include "Tovera/cross/PictureCross.h"

#include <mutex>

#include "Engine/JavaBridge.h"
#include "Engine/JavaNative.h"
#include "JavaNativeSupport.h"
#include "Tovera/cross/JavaNatives.h"

namespace Tovera {

namespace {

std::mutex g_slotMutex;

// Leaked on purpose: a Java thread may still deliver while the process
// exits, after static objects are gone.
PictureCross::ClipCallback& ClipSlot()
{
    static auto* slot = new PictureCross::ClipCallback();
    return *slot;
}

PictureCross::GalleryCallback& GallerySlot()
{
    static auto* slot = new PictureCross::GalleryCallback();
    return *slot;
}

// Takes the slot's callback out under the lock; the caller calls it, and
// lets it go, after the lock is released.
template <class Callback>
Callback Take(Callback& slot)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    Callback taken;
    taken.swap(slot);
    return taken;
}

template <class Callback>
void Replace(Callback& slot, Callback callback)
{
    Callback previous;
    {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        previous.swap(slot);
        slot = std::move(callback);
    }
    // previous goes here, outside the lock: its destructor may do anything.
}

// A delivered callback may hold what only the main thread may release (a
// Lua reference): it goes there to be destroyed.
template <class Callback>
void ReleaseOnMainThread(Callback callback)
{
    JavaNatives::PostToMainThread("PictureCross::Deliver", [held = std::make_shared<Callback>(std::move(callback))] {});
}

} // namespace

const char* const PictureCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

void PictureCross::PickAndClipImage(int width, int height, ClipCallback callback)
{
    Replace(ClipSlot(), std::move(callback));
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "PickAndClipImage", "(II)V", width, height);
}

void PictureCross::PickImageFromGallery(GalleryCallback callback)
{
    Replace(GallerySlot(), std::move(callback));
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "PickImageFromGallery", "()V");
}

void PictureCross::DeliverClipResult(bool ok, const std::string& path)
{
    ClipCallback callback = Take(ClipSlot());
    if (!callback) return;
    callback(ok, path);
    ReleaseOnMainThread(std::move(callback));
}

void PictureCross::DeliverGalleryResult(bool ok, const std::string& path, int width, int height)
{
    GalleryCallback callback = Take(GallerySlot());
    if (!callback) return;
    callback(ok, path, width, height);
    ReleaseOnMainThread(std::move(callback));
}

void PictureCross::ClearCallbacks()
{
    ClipCallback clip = Take(ClipSlot());
    GalleryCallback gallery = Take(GallerySlot());
}

namespace JavaNatives {

void UserPictureChanger_picSavedCallBack(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject path)
{
    Guard("UserPictureChanger.picSavedCallBack",
          [&] { PictureCross::DeliverClipResult(true, Engine::JavaNative::ToString(env, path)); });
}

void UserPictureChanger_cancelCapturePic(Engine::JavaEnv, Engine::JavaObject)
{
    Guard("UserPictureChanger.cancelCapturePic", [] { PictureCross::DeliverClipResult(false, std::string()); });
}

void UserPictureChanger_onImagePick(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject path,
                                    Engine::JavaInt width, Engine::JavaInt height)
{
    Guard("UserPictureChanger.onImagePick",
          [&] { PictureCross::DeliverGalleryResult(true, Engine::JavaNative::ToString(env, path), width, height); });
}

void UserPictureChanger_onCancelPickImage(Engine::JavaEnv, Engine::JavaObject)
{
    Guard("UserPictureChanger.onCancelPickImage",
          [] { PictureCross::DeliverGalleryResult(false, std::string(), 0, 0); });
}

} // namespace JavaNatives

} // namespace Tovera
