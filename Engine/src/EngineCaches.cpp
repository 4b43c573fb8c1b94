#include "Engine/EngineCaches.h"

#include <atomic>

namespace Engine {

namespace {

std::atomic<unsigned> g_counts[EngineCaches::KIND_COUNT];

void Count(EngineCaches::Kind kind)
{
    g_counts[static_cast<int>(kind)].fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void EngineCaches::DestroySkeletonDataManager()
{
    Count(Kind::SkeletonData);
}
void EngineCaches::DestroySceneFileLoader()
{
    Count(Kind::SceneFileLoader);
}
void EngineCaches::PurgeBitmapFonts()
{
    Count(Kind::BitmapFonts);
}
void EngineCaches::PurgeFontAtlases()
{
    Count(Kind::FontAtlases);
}
void EngineCaches::RemoveUnusedSpriteFrames()
{
    Count(Kind::SpriteFrames);
}
void EngineCaches::RemoveUnusedTextures()
{
    Count(Kind::Textures);
}

unsigned EngineCaches::GetPurgeCount(Kind kind)
{
    int index = static_cast<int>(kind);
    if (index < 0 || index >= KIND_COUNT) return 0;
    return g_counts[index].load(std::memory_order_relaxed);
}

void EngineCaches::ResetPurgeCounts()
{
    for (auto& count : g_counts) count.store(0, std::memory_order_relaxed);
}

} // namespace Engine
