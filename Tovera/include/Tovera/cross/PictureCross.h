#pragma once

#include <functional>
#include <string>

namespace Tovera {

// The picture pickers of the app's Java activity:
//
//   PictureCross::PickAndClipImage(150, 150, [](bool ok, const std::string& path) { ... });
//
// A request keeps its callback in a process-wide slot (replacing, unheard,
// one still waiting) and asks the Java side; the answer arrives through a
// native of UserPictureChanger on a Java thread, which takes the callback
// out of its slot and calls it there, after the slot's lock is released.
// So a callback runs at most once, on a Java thread, and must hand its work
// to the main thread itself (a Lua reference it needs goes along behind a
// shared pointer, never copied there). The callback object itself is
// destroyed on the main thread, at the start of a following frame. An
// answer with no callback waiting is ignored. When the Java method is
// missing the callback still waits in its slot.
//
// Owners whose callbacks reach into them clear the slots when they stop
// (ClearCallbacks); the root's shutdown clears them too, before the Lua
// state closes.
class PictureCross {
public:
    typedef std::function<void(bool ok, const std::string& path)> ClipCallback;
    typedef std::function<void(bool ok, const std::string& path, int width, int height)> GalleryCallback;

    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppActivity"

    static void PickAndClipImage(int width, int height, ClipCallback callback);
    static void PickImageFromGallery(GalleryCallback callback);

    // What the natives deliver; any thread.
    static void DeliverClipResult(bool ok, const std::string& path);
    static void DeliverGalleryResult(bool ok, const std::string& path, int width, int height);

    // Empties both slots; the callbacks are dropped without a call.
    static void ClearCallbacks();

    PictureCross() = delete;
};

} // namespace Tovera
