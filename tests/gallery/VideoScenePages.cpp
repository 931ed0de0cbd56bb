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

class SceneFramesPage : public juce::Component
{
public:
    explicit SceneFramesPage (ModernLookAndFeel& l) : lf (l) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.cardBgTop);
        const char* const ids[] = { "sunset-hills", "night-drive", "sunset-drive" };
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 3; ++i)
                drawBackgroundScene (ids[i], g, { (float) (16 + i * 376), (float) (16 + row * 656), 360, 640 }, row == 0 ? 0.0 : 5.0);
    }

private:
    ModernLookAndFeel& lf;
};
} // namespace

MIREL_GALLERY_PAGE_NEUTRAL ("video/scenes", 1092, 396) { return std::make_unique<SceneTilesPage> (ctx.lookAndFeel); }
MIREL_GALLERY_PAGE_NEUTRAL ("video/scene-frames", 1144, 1328) { return std::make_unique<SceneFramesPage> (ctx.lookAndFeel); }
