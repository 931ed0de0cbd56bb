// Gallery pages of the take editor's voice panel: a chain from a preset changed afterwards with
// clean-up on (narrow and wide), a take without its dry voice, the preset picker open and the
// harmony menu open.

#include "Gallery.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/editor/TakeChain.h"
#include "takes/editor/ui/TakeVoicePanel.h"

#include "support/MenuWindows.h"

namespace
{
// Shows the voice panel on a processor of its own, filled by hand with recorded parameters, a
// derived chain and clean-up values, and wraps it as a gallery page. The panel's change callbacks
// lead back into the same panel, so it stays usable without a take editor around it. voicePage
// gives the page to the gallery and keeps a raw pointer to it for an optional step that runs once
// the page is shown.
class VoicePanelPage : public juce::Component
{
public:
    VoicePanelPage (const gallery::Context& ctx, bool dryVoice)
    {
        // JUCE's AudioProcessor constructor picks this type up, so it has to be set before the
        // processor is made.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        panel = std::make_unique<TakeVoicePanel> (ctx.lookAndFeel, *processor);
        panel->onChainChanged = [this] (const juce::var&) { panel->refreshControls(); };
        panel->onCleanupChanged = [this] (const juce::var& v) { panel->setCleanup (v, {}); };
        auto* recorded = new juce::DynamicObject();
        recorded->setProperty ("HARMONY_ON", 0);
        recorded->setProperty ("REVERB_MIX", 28.0);
        // The var holds a reference to the raw DynamicObject and frees it with the last one, so
        // nothing here deletes it.
        panel->recordingParams = juce::var (recorded);
        panel->hasDryVoice = dryVoice;
        if (dryVoice)
        {
            panel->notesFixedByHand = true;
            auto chain = deriveChain (panel->recordingParams, { { "AUTOTUNE_AMOUNT", 60.0f }, { "COMP_AMOUNT", 45.0f } },
                                      "mirel:Pop Ballad");
            // withChainChange returns the changed chain, so the result is assigned back and the
            // second change builds on the first.
            chain = withChainChange (chain, "X_DOUBLER", 30.0f);
            chain = withChainChange (chain, "HARSH_REDUCE", 20.0f);
            panel->chain = chain;
            panel->refreshControls();
            auto* cleanup = new juce::DynamicObject();
            cleanup->setProperty ("dereverb", 40);
            cleanup->setProperty ("breathDb", -6);
            cleanup->setProperty ("clicks", true);
            panel->setCleanup (juce::var (cleanup), {});
            panel->setStatus (TRANS ("Changed: the voice is rendered when you pause"), false);
        }
        else
        {
            panel->refreshControls();
            panel->setCleanup ({}, {});
        }
        addAndMakeVisible (*panel);
    }

    ~VoicePanelPage() override
    {
        // The panel works on the processor by reference, so it has to go first.
        panel.reset();
        processor.reset();
    }

    void resized() override { panel->setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { g.fillAll (panel->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId)); }

    TakeVoicePanel& getPanel() { return *panel; }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<TakeVoicePanel> panel;
};

gallery::Page voicePage (const gallery::Context& ctx, bool dryVoice, std::function<void (TakeVoicePanel&)> arrange = {},
                         bool menu = false)
{
    auto page = std::make_unique<VoicePanelPage> (ctx, dryVoice);
    // Taken before the move: only ownership moves, the page stays at the same address, so the
    // pointer holds as long as the result keeps the page.
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    if (arrange)
        result.afterShown = [raw, arrange] { arrange (raw->getPanel()); };
    // The menu is opened by arrange, after the page is shown, so openMenuWindow is called at
    // capture time and not while the page is built.
    if (menu)
        result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("takes/voice-panel", 860, 640)
{
    return voicePage (ctx, true);
}
MIREL_GALLERY_PAGE ("takes/voice-panel-wide", 1200, 640)
{
    return voicePage (ctx, true);
}
MIREL_GALLERY_PAGE ("takes/voice-panel-no-dry", 860, 640)
{
    return voicePage (ctx, false);
}
MIREL_GALLERY_PAGE ("takes/voice-panel-picker", 860, 640)
{
    return voicePage (ctx, true, [] (TakeVoicePanel& p) { p.showPresetPicker(); });
}
MIREL_GALLERY_PAGE ("takes/voice-panel-harmony-menu", 860, 780)
{
    return voicePage (ctx, true, [] (TakeVoicePanel& p) {
        p.setHarmonyInterval (2);
        p.openHarmonyMenu();
    }, true);
}
