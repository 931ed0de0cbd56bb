// Gallery pages of the music video's drawn scenes: every catalogue tile as the video maker shows
// it, and the scenes drawn so far at the size of a portrait video. The names are program data,
// shown untranslated.

#include "Gallery.h"

#include "video/VideoScenes.h"

namespace
{
class SceneTilesPage : public juce::Component
{
public:
    explicit SceneTilesPage (ModernLookAndFeel& l) : lf (l) {}

    void paint (juce::Graphics& g) override
    {
        const auto& p = lf.palette;
        g.fillAll (p.cardBgTop);
        for (int i = 0; i < numBackgroundScenePresets; ++i)
        {
            const auto& row = backgroundScenePresets[(size_t) i];
            const juce::Rectangle<float> tile ((float) (16 + (i % 9) * 120), (float) (16 + (i / 9) * 190), 108, 150);
            drawBackgroundScene (row.id, g, tile, 1.0);
            g.setColour (p.textPrimary);
            g.setFont (juce::Font (13.0f));
            g.drawText (row.titleText(), tile.withY (tile.getBottom() + 4).withHeight (18).toNearestInt(),
                        juce::Justification::centredLeft, true);
        }
    }

private:
    ModernLookAndFeel& lf;
};

// Scenes at the size of a portrait video, at t = 0 (top row) and 5 s.
class SceneFramesPage : public juce::Component
{
public:
    SceneFramesPage (ModernLookAndFeel& l, std::vector<const char*> sceneIds) : lf (l), ids (std::move (sceneIds)) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.cardBgTop);
        for (int row = 0; row < 2; ++row)
            for (size_t i = 0; i < ids.size(); ++i)
                drawBackgroundScene (ids[i], g, { (float) (16 + (int) i * 376), (float) (16 + row * 656), 360, 640 }, row == 0 ? 0.0 : 5.0);
    }

private:
    ModernLookAndFeel& lf;
    std::vector<const char*> ids;
};
} // namespace

MIREL_GALLERY_PAGE_NEUTRAL ("video/scenes", 1092, 396) { return std::make_unique<SceneTilesPage> (ctx.lookAndFeel); }
MIREL_GALLERY_PAGE_NEUTRAL ("video/scene-frames", 1520, 1328)
{
    return std::make_unique<SceneFramesPage> (ctx.lookAndFeel, std::vector<const char*> { "sunset-hills", "night-drive", "sunset-drive", "sea" });
}
MIREL_GALLERY_PAGE_NEUTRAL ("video/scene-frames-country", 1520, 1328)
{
    return std::make_unique<SceneFramesPage> (ctx.lookAndFeel, std::vector<const char*> { "rice-field", "moon-village", "river-boat", "fireflies" });
}
MIREL_GALLERY_PAGE_NEUTRAL ("video/scene-frames-flowers-city", 1520, 1328)
{
    return std::make_unique<SceneFramesPage> (ctx.lookAndFeel,
                                              std::vector<const char*> { "falling-petals", "lotus-pond", "city-night", "city-rain" });
}
MIREL_GALLERY_PAGE_NEUTRAL ("video/scene-frames-sky", 1896, 1328)
{
    return std::make_unique<SceneFramesPage> (ctx.lookAndFeel,
                                              std::vector<const char*> { "rain-window", "mountain-pass", "starry-sky", "fireworks", "violet-glow" });
}
