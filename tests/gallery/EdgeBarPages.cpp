// Gallery pages of the edge bar: lying and upright, with and without names, at two sizes, with
// the Rec button idle, recording and just saved, and the highlight at its peak.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "quick/EdgeBarSettings.h"
#include "quick/QuickActions.h"
#include "ui/EdgeBar.h"

namespace
{
struct Variant
{
    bool labels;
    int size;        // 0 Small, 1 Medium
    int rec;         // 0 idle, 1 recording, 2 just saved
    bool highlight;  // at its peak
};

// Pictures of one bar in several states, drawn side by side (lying) or next to each other (upright).
class EdgeBarsPage : public juce::Component
{
public:
    EdgeBarsPage (ModernLookAndFeel& lf, bool vertical, std::vector<Variant> variants) : vertical (vertical)
    {
        auto bar = std::make_unique<EdgeBar> (processor, lf);
        const double now = 1.0e7;
        bar->clock = [now] { return now; };
        juce::Array<juce::Displays::Display> displays;
        juce::Displays::Display d;
        d.totalArea = d.userArea = { 0, 0, 1920, 1080 };
        d.isMain = true;
        displays.add (d);
        bar->listDisplays = [displays] { return displays; };

        auto& state = processor.parameters.state;
        state.setProperty ("edgeBarEdge", vertical ? "right" : "bottom", nullptr);
        if (auto* quick = processor.quickActions.get())
        {
            quick->setToggle (QuickActions::Reverb, false);
            quick->setToggle (QuickActions::Music, false);
        }
        for (const auto& v : variants)
        {
            state.setProperty ("edgeBarLabels", v.labels, nullptr);
            state.setProperty ("edgeBarSize", v.size, nullptr);
            processor.recorder.sampleRate = 48000.0;
            processor.recorder.samplesWritten = (juce::int64) 65 * 48000;
            processor.recorder.recording = v.rec == 1;
            bar->takeSavedUntil = v.rec == 2 ? now + 3000.0 : 0.0;
            bar->highlightUntil = v.highlight ? now + 1200.0 : 0.0;
            bar->relayout();
            bar->timerCallback();
            pictures.push_back (bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f));
        }
        processor.recorder.recording = false;
        bar->timerCallback();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF59606B));
        int pos = 16;
        for (const auto& picture : pictures)
        {
            if (vertical)
            {
                g.drawImageAt (picture, pos, 16);
                pos += picture.getWidth() + 24;
            }
            else
            {
                g.drawImageAt (picture, 16, pos);
                pos += picture.getHeight() + 20;
            }
        }
    }

private:
    LarimonAudioProcessor processor;
    bool vertical;
    std::vector<juce::Image> pictures;
};
} // namespace

MIREL_GALLERY_PAGE ("edgebar/horizontal", 980, 330)
{
    return std::make_unique<EdgeBarsPage> (ctx.lookAndFeel, false,
                                           std::vector<Variant> { { false, 1, 0, false },
                                                                  { true, 1, 2, false },
                                                                  { false, 0, 1, false },
                                                                  { true, 0, 0, true } });
}

MIREL_GALLERY_PAGE ("edgebar/vertical", 440, 720)
{
    return std::make_unique<EdgeBarsPage> (ctx.lookAndFeel, true,
                                           std::vector<Variant> { { false, 1, 0, false },
                                                                  { true, 1, 2, false },
                                                                  { false, 0, 1, false },
                                                                  { true, 0, 0, true } });
}
