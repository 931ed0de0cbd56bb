// Gallery pages of the floating recorder: each state at the four sizes and the three text sizes
// (the desktop's scale), each clipped to the window's visible outline, and a tip.

#include "Gallery.h"

#include <array>

#include "PluginProcessor.h"
#include "takes/ui/FloatingRecorder.h"

namespace
{
// What a page asks for, handed to each recorder it builds or to that recorder's processor. The
// pages fill it by position, so a new field goes at the end or the initialisers below change
// meaning. Either muted or silent takes the voice signal away, but silence also gets a start time.
struct Look
{
    FloatingRecorder::State state = FloatingRecorder::idle;
    bool hovered = false;
    FloatingRecorder::Area hoverArea = FloatingRecorder::Area::none;
    double seconds = 0.0;
    bool muted = false, silent = false;
};

// The recorder at the four sizes, one above the other, in a column per text size (100, 112 and
// 125 %), painted from recorders whose own windows never show (mode "never").
class RecorderSizes : public juce::Component
{
public:
    // With a tip there is a single recorder, at size 1 and 100 %; otherwise twelve, where step % 4
    // is the size and the quotient the text size. They are not added as children: paint draws them
    // by hand, so hovering is set as fields and not by a mouse.
    RecorderSizes (ModernLookAndFeel& lf, const Look& look, bool withTip = false)
    {
        // A processor of its own for each, since a recorder reads its size from its processor.
        for (int step = 0; step < (withTip ? 1 : 4 * (int) textScales.size()); ++step)
        {
            // AudioProcessor's constructor picks this type up, so it has to be set before the
            // processor is made.
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            auto& processor = *processors.emplace_back (std::make_unique<LarimonAudioProcessor>());
            // The gallery runs the message loop while the page shows, and a running timer would go
            // on firing over the fixed values set below.
            processor.stopTimer();
            auto& state = processor.parameters.state;
            state.setProperty ("floatingRecorder", 2, nullptr);
            state.setProperty ("floatingRecorderSize", withTip ? 1 : step % 4, nullptr);
            processor.controls.micMuted = look.muted;
            processor.blockStatus.voiceSignalPresent = ! look.silent && ! look.muted;
            processor.meters.micMeter = 0.27f;
            processor.recorder.sampleRate = 48000.0;
            // The length follows from the seconds at the rate above: 83 s gives 3,984,000 samples.
            processor.recorder.samplesWritten = (juce::int64) (look.seconds * 48000.0);

            auto& r = *recorders.emplace_back (std::make_unique<FloatingRecorder> (processor, lf));
            // The times below are measured against this fixed clock: the saved state lasts far
            // beyond 100000, and silence from 90000 has gone on for 10 seconds.
            r.clock = [] { return 100000.0; };
            r.state = look.state;
            r.elapsedSeconds = look.seconds;
            r.savedUntilMs = 1.0e12;
            r.hovered = look.hovered;
            r.hoverArea = look.hoverArea;
            r.silenceSinceMs = look.silent ? 90000.0 : -1.0;
            r.warned = look.silent || look.muted;
            r.levels.fill (juce::jlimit (0.0f, 1.0f, 1.15f * std::sqrt (0.27f)));
            r.updateLayout();
        }
        if (withTip)
        {
            tip = std::make_unique<TipBubble> (lf);
            tip->text = TRANS ("Start recording") + "  (Ctrl+Alt+R)";
            // Just the width and height are used; the place is fixed on the next line.
            const auto size = lf.getTooltipBounds (tip->text, {}, { 0, 0, 4000, 4000 });
            tip->setBounds (20, 12, size.getWidth(), size.getHeight());
            addAndMakeVisible (*tip);
        }
    }

    ~RecorderSizes() override
    {
        // The recorders were built on the processors, so they go first.
        recorders.clear();
        processors.clear();
    }

    void paint (juce::Graphics& g) override
    {
        const int top = tip != nullptr ? tip->getBottom() + 4 : 8;
        float x = 12.0f, y = (float) top, columnWidth = 0.0f;
        for (size_t i = 0; i < recorders.size(); ++i)
        {
            auto& r = *recorders[i];
            // Index 0 to 3 is 100 %, 4 to 7 is 112 % and 8 to 11 is 125 %, the order the
            // constructor made them in.
            const float textScale = tip != nullptr ? 1.0f : textScales[i / 4];
            {
                juce::Graphics::ScopedSaveState saved (g);
                // Scaled first and moved after, so x and y stay in page pixels. The clip follows
                // in the recorder's own coordinates, and the saved state drops both before the
                // next recorder.
                g.addTransform (juce::AffineTransform::scale (textScale).translated (x, y));
                g.reduceClipRegion (r.visibleOutline(), juce::AffineTransform::scale (r.scale));
                r.paint (g);
            }
            y += (float) r.getHeight() * textScale + 6.0f;
            columnWidth = juce::jmax (columnWidth, (float) r.getWidth() * textScale);
            // After the fourth size a new column starts, 16 beyond the widest of the four.
            if (i % 4 == 3)
            {
                x += columnWidth + 16.0f;
                y = (float) top;
                columnWidth = 0.0f;
            }
        }
    }

private:
    static constexpr std::array<float, 3> textScales { 1.0f, 1.12f, 1.25f };
    std::vector<std::unique_ptr<LarimonAudioProcessor>> processors;
    std::vector<std::unique_ptr<FloatingRecorder>> recorders;
    std::unique_ptr<TipBubble> tip;
};

using Area = FloatingRecorder::Area;
} // namespace

MIREL_GALLERY_PAGE ("recorder/idle", 1220, 380)
{
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look {});
}

MIREL_GALLERY_PAGE ("recorder/idle-hovered", 1220, 380)
{
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look { FloatingRecorder::idle, true, Area::record });
}

MIREL_GALLERY_PAGE_NEUTRAL ("recorder/recording", 1220, 380)
{
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look { FloatingRecorder::recording, false, Area::none, 83.0 });
}

MIREL_GALLERY_PAGE ("recorder/mic-off", 1440, 380)
{
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look { FloatingRecorder::recording, true, Area::stop, 83.0, true });
}

MIREL_GALLERY_PAGE ("recorder/mic-silent", 1440, 380)
{
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look { FloatingRecorder::recording, false, Area::none, 83.0, false, true });
}

MIREL_GALLERY_PAGE_NEUTRAL ("recorder/past-an-hour", 1220, 380)
{
    // 3725 s is 1 h 2 min 5 s.
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look { FloatingRecorder::recording, false, Area::none, 3725.0 });
}

MIREL_GALLERY_PAGE ("recorder/saved", 1600, 380)
{
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look { FloatingRecorder::saved, true, Area::openTake, 83.0 });
}

MIREL_GALLERY_PAGE ("recorder/tip", 320, 110)
{
    return std::make_unique<RecorderSizes> (ctx.lookAndFeel, Look { FloatingRecorder::idle, true, Area::record }, true);
}
