// Gallery pages of the region panel on the card of a call-out box: a take with a dry voice, and one
// without (the sends disabled under the note).

#include "Gallery.h"

#include "I18n.h"
#include "takes/editor/ui/RegionPanel.h"

namespace
{
// The page paints the card and window colours itself, and the panel, as a child component, is
// drawn on top of them afterwards.
class RegionPanelPage : public juce::Component
{
public:
    RegionPanelPage (const gallery::Context& ctx, const TakeEdit::Region& region, const juce::String& note)
        : panel (ctx.lookAndFeel, region, note), palette (ctx.lookAndFeel.palette)
    {
        addAndMakeVisible (panel);
    }

    // Only the position is set, so the panel keeps its own size. A 300 px wide panel on the 460 px
    // page would start at x = 80.
    void resized() override { panel.setTopLeftPosition ((getWidth() - panel.getWidth()) / 2, (getHeight() - panel.getHeight()) / 2); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (panel.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        // Grown by 4 px on each side, so the card shows as a rim around the panel.
        const auto card = panel.getBounds().expanded (4).toFloat();
        g.setColour (palette.popupBg);
        g.fillRoundedRectangle (card, 10.0f);
        g.setColour (palette.popupBorder);
        // Pulled in by half a pixel so the 1 px stroke stays inside the filled card.
        g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);
    }

private:
    RegionPanel panel;
    const ThemePalette& palette;
};

// The values are matched by position, with reverb and echo last; a new order of these in Region
// would need the same change here.
TakeEdit::Region sampleRegion (float reverb, float echo) { return { 65.26, 71.9, -3.0f, 1.5f, reverb, echo }; }
} // namespace

MIREL_GALLERY_PAGE ("takes/region-panel", 460, 300)
{
    return std::make_unique<RegionPanelPage> (ctx, sampleRegion (35.0f, 0.0f), juce::String());
}
MIREL_GALLERY_PAGE ("takes/region-panel-no-dry", 460, 340)
{
    return std::make_unique<RegionPanelPage> (
        ctx, sampleRegion (0.0f, 0.0f),
        TRANS ("Reverb and Echo need Vocal (dry).wav: takes recorded with Audio Rec [4] (all four files, the default)."));
}
