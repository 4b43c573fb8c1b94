#include "Engine/View.h"

#include <mutex>

namespace Engine {

namespace {

std::mutex g_attributesMutex;
ContextAttributes g_attributes;

} // namespace

void View::SetContextAttributes(const ContextAttributes& attributes)
{
    std::lock_guard<std::mutex> lock(g_attributesMutex);
    g_attributes = attributes;
}

ContextAttributes View::GetDefaultContextAttributes()
{
    std::lock_guard<std::mutex> lock(g_attributesMutex);
    return g_attributes;
}

View::View(std::string title, const ContextAttributes& attributes)
    : m_title(std::move(title)), m_contextAttributes(attributes)
{
}

std::shared_ptr<View> View::Create(const std::string& title)
{
    return std::shared_ptr<View>(new View(title, GetDefaultContextAttributes()));
}

void View::SetDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    // A zero or negative size would divide by zero wherever the design area
    // is scaled to the screen; such a request keeps the previous setting.
    if (width <= 0 || height <= 0 || policy == ResolutionPolicy::Unknown) return;
    m_designSize = Size{width, height};
    m_policy = policy;
}

void View::SetFrameSize(float width, float height)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (width <= 0 || height <= 0) return;
    m_frameSize = Size{width, height};
}

} // namespace Engine
