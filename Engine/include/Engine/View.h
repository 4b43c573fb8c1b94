#pragma once

#include "Nodrik/ThreadChecker.h"

#include <memory>
#include <string>

namespace Engine {

struct Size {
    float width = 0;
    float height = 0;
};

inline bool operator==(const Size& a, const Size& b)
{
    return a.width == b.width && a.height == b.height;
}

// What the app asks of the drawing context before the view exists.
struct ContextAttributes {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

// How the design area maps onto the screen.
enum class ResolutionPolicy {
    Unknown,
    ExactFit, // stretch to fill; proportions may change
    NoBorder, // fill the screen; parts of the design area may be cut
    ShowAll,  // whole design area shown, borders where proportions differ
    FixedHeight,
    FixedWidth,
};

// The window the game draws into. Headless: it records what the app set so
// that the host and tests can read it back.
//
//   View::SetContextAttributes(attributes);   // before Create
//   auto view = View::Create("Title");
//   view->SetDesignResolutionSize(1136, 640, ResolutionPolicy::ShowAll);
//   Director::GetInstance().SetView(view);
//
// Main thread only.
class View {
public:
    // The view takes the context attributes set at this moment.
    static std::shared_ptr<View> Create(const std::string& title);

    static void SetContextAttributes(const ContextAttributes& attributes);
    static ContextAttributes GetDefaultContextAttributes();

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const std::string& GetTitle() const { return m_title; }
    const ContextAttributes& GetContextAttributes() const { return m_contextAttributes; }

    void SetDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size GetDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy GetResolutionPolicy() const { return m_policy; }

    // The screen's size in pixels; the host sets it, 1136 x 640 until then.
    void SetFrameSize(float width, float height);
    Size GetFrameSize() const { return m_frameSize; }

private:
    View(std::string title, const ContextAttributes& attributes);

    std::string m_title;
    ContextAttributes m_contextAttributes;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::Unknown;
    Size m_frameSize{1136, 640};
    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace Engine
