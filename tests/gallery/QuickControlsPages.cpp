// Gallery pages of the quick controls: the quick-controls panel in its card states, and the
// shortcut capture dialog in the modal window.

#include "Gallery.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "quick/ui/QuickControlsPanel.h"
#include "ui/ShortcutCapture.h"
#include "ui/StudioModal.h"

namespace
{
constexpr int ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

void setPlain (LarimonAudioProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A window background with the panel on it, as the main window places it.
class PanelPage : public juce::Component
{
public:
    PanelPage (ModernLookAndFeel& l, int width, std::function<void (LarimonAudioProcessor&, QuickControlsPanel&)> setUp)
        : lf (l), modal (l)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        panel = std::make_unique<QuickControlsPanel> (*processor, lf, modal);
        panel->setBounds (0, 8, width, 82);
        addAndMakeVisible (*panel);
        // The meters stay where the set-up put them: the panel's own ticks would let them fall.
        panel->stopTimer();
        if (setUp)
            setUp (*processor, *panel);
    }

    ~PanelPage() override
    {
        panel.reset();
        processor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }

    ModernLookAndFeel& lf;
    StudioModal modal;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<QuickControlsPanel> panel;
};

// Music and Harmony on with live levels (the Music peak held above its falling level), Mic muted,
// Tune and Echo on, Reverb off; Echo's hotkey was refused.
void mixedStates (LarimonAudioProcessor& p, QuickControlsPanel& panel)
{
    auto& quick = *p.quickActions;
    setPlain (p, ParamIDs::MUSIC_VOLUME, 80.0f);
    setPlain (p, ParamIDs::ECHO_MIX, 22.0f);
    quick.setToggle (QuickActions::Mic, false);
    quick.setToggle (QuickActions::Tune, true);
    quick.setToggle (QuickActions::Reverb, false);
    quick.setToggle (QuickActions::Echo, true);
    quick.setToggle (QuickActions::Harmony, true);
    quick.failedSlots.insert (QuickActions::Echo);
    p.blockStatus.musicPresent.store (true);
    p.meters.musicMeterLeft.store (0.6f);
    p.meters.musicMeterRight.store (0.5f);
    panel.updateMeters();
    p.meters.musicMeterLeft.store (0.2f);
    p.meters.musicMeterRight.store (0.2f);
    for (int i = 0; i < 4; ++i)
        panel.updateMeters();
}

// Talk on with "Turn down" from 72 %: Music held at 15 %, the other switches held off.
void talking (LarimonAudioProcessor& p, QuickControlsPanel&)
{
    auto& quick = *p.quickActions;
    setPlain (p, ParamIDs::MUSIC_VOLUME, 72.0f);
    quick.talkMusic = QuickActions::TurnDown;
    setPlain (p, ParamIDs::ECHO_MIX, 20.0f); // the program's start value: an echo switched on is heard
    quick.setToggle (QuickActions::Tune, true);
    quick.setToggle (QuickActions::Echo, true);
    quick.setTalking (true);
}

// The mouse over the Talk half: the cards Talk would change are dimmed.
void talkPreview (LarimonAudioProcessor& p, QuickControlsPanel& panel)
{
    mixedStates (p, panel);
    const auto point = panel.getSwitchBounds().getCentre().translated (panel.getSwitchBounds().getWidth() / 4, 0);
    panel.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), point.toFloat(), {}, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &panel, &panel, juce::Time(), point.toFloat(), juce::Time(), 0, false));
}

gallery::Page panelPage (const gallery::Context& ctx, int width,
                         std::function<void (LarimonAudioProcessor&, QuickControlsPanel&)> setUp)
{
    return std::make_unique<PanelPage> (ctx.lookAndFeel, width, std::move (setUp));
}

// A window's content with the capture dialog opened over it in the compact modal.
class CapturePage : public juce::Component
{
public:
    explicit CapturePage (ModernLookAndFeel& l) : lf (l), modal (l)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        modal.anchor = this;
    }

    ~CapturePage() override
    {
        modal.close();
        gallery::runMessageLoopFor (20);
        processor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }

    ModernLookAndFeel& lf;
    StudioModal modal;
    std::unique_ptr<LarimonAudioProcessor> processor;
};

gallery::Page capturePage (const gallery::Context& ctx, juce::KeyPress initialKey, juce::KeyPress pressed, bool refused)
{
    auto page = std::make_unique<CapturePage> (ctx.lookAndFeel);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, initialKey, pressed, refused] {
        auto dialog = std::make_unique<QuickDialogs::ShortcutCapture> (
            raw->lf, *raw->processor->quickActions, initialKey, [refused] (const juce::KeyPress&) { return ! refused; }, [] {});
        auto* capture = dialog.get();
        raw->modal.showCompact (TRANS ("Set shortcut"), TRANS ("Reverb"), 8, std::move (dialog), 480);
        if (pressed.getKeyCode() != 0)
            capture->keyPressed (pressed);
    };
    result.capture = [raw] { return raw->modal.isVisible() ? static_cast<juce::Component*> (&raw->modal) : nullptr; };
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("quick/panel-416", 416, 98) { return panelPage (ctx, 416, mixedStates); }
MIREL_GALLERY_PAGE ("quick/panel-416-talk", 416, 98) { return panelPage (ctx, 416, talking); }
MIREL_GALLERY_PAGE ("quick/panel-416-preview", 416, 98) { return panelPage (ctx, 416, talkPreview); }
MIREL_GALLERY_PAGE ("quick/panel-900", 900, 98) { return panelPage (ctx, 900, mixedStates); }
MIREL_GALLERY_PAGE ("quick/panel-900-talk", 900, 98) { return panelPage (ctx, 900, talking); }
MIREL_GALLERY_PAGE ("quick/panel-900-preview", 900, 98) { return panelPage (ctx, 900, talkPreview); }

MIREL_GALLERY_PAGE ("quick/capture-empty", 720, 360) { return capturePage (ctx, {}, {}, false); }
MIREL_GALLERY_PAGE ("quick/capture-key", 720, 360) { return capturePage (ctx, juce::KeyPress ('V', ctrlAlt, 0), {}, false); }
MIREL_GALLERY_PAGE ("quick/capture-hint", 720, 360) { return capturePage (ctx, {}, juce::KeyPress ('T', juce::ModifierKeys::shiftModifier, 0), false); }
MIREL_GALLERY_PAGE ("quick/capture-taken", 720, 360) { return capturePage (ctx, {}, juce::KeyPress ('T', ctrlAlt, 0), true); }
