#pragma once

namespace Engine {

// The renderer's caches that a scene change lets go of. Headless there is
// nothing to free; each call is counted so that callers can see that it
// happened. Any thread may read the counts.
//
//   EngineCaches::RemoveUnusedTextures();
//   EXPECT_EQ(1u, EngineCaches::GetPurgeCount(EngineCaches::Kind::Textures));
class EngineCaches {
public:
    enum class Kind {
        SkeletonData,    // skeletal-animation data manager (recreated on demand)
        SceneFileLoader, // scene-file loader (recreated on demand)
        BitmapFonts,
        FontAtlases,
        SpriteFrames,
        Textures,
    };
    static constexpr int KIND_COUNT = 6;

    static void DestroySkeletonDataManager();
    static void DestroySceneFileLoader();
    static void PurgeBitmapFonts();
    static void PurgeFontAtlases();
    static void RemoveUnusedSpriteFrames();
    static void RemoveUnusedTextures();

    static unsigned GetPurgeCount(Kind kind);
    static void ResetPurgeCounts();

    EngineCaches() = delete;
};

} // namespace Engine
