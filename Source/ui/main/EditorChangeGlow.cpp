// The glow over the controls of the parameters the assistant changed.
#include "ui/main/PluginEditor.h"

#include "assistant/ui/AssistantController.h"
#include "dsp/ParamIDs.h"
#include "quick/ui/QuickControlsPanel.h"

namespace
{
// Visible itself and in every parent up to the window.
bool shownIn (const juce::Component& c, const juce::Component& window)
{
    // The walk ends at the window before testing the window's own visibility, so a hidden window
    // does not count against its controls. A component outside the window's tree runs out of
    // parents and gives false.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (p == &window)
            return true;
        if (! p->isVisible())
            return false;
    }
    return false;
}
} // namespace

// Areas are in the editor's coordinates, and one id can add several: MUSIC_VOLUME gives its knob
// and the Music cell. An id that matches nothing, or whose control is hidden or has no size, adds
// none.
juce::Array<juce::Rectangle<int>>
LarimonAudioProcessorEditor::glowAreasForParameters (const juce::StringArray& parameterIds) const
{
    using namespace ParamIDs;
    const std::pair<const char*, const juce::Slider*> sliders[] = {
        { MUSIC_VOLUME, &musicVolumeKnob },   { MIC_VOLUME, &micVolumeKnob },      { AUTOTUNE_AMOUNT, &tuneAmountKnob },
        { RETUNE_SPEED, &retuneSpeedSlider }, { COMP_AMOUNT, &compAmountKnob },    { DEESS_AMOUNT, &deessAmountKnob },
        { REVERB_SHORT_MIX, &shortReverbKnob }, { REVERB_MIX, &longReverbKnob },   { ECHO_MIX, &echoKnob },
        { HARMONY_MIX, &harmonyLevelKnob },   { MONITOR_LEVEL, &monitorLevelSlider }
    };
    juce::Array<juce::Rectangle<int>> areas;
    auto addArea = [&] (juce::Rectangle<int> r) {
        if (! r.isEmpty())
            areas.add (r);
    };
    // The quick-controls cell of a switch, while the panel shows.
    auto addCell = [&] (QuickActions::Toggle kind) {
        auto* panel = quickControlsPanel.get();
        // Card bounds are relative to the panel. Adding the panel's position moves them into its
        // parent's space, which is what getLocalArea() is told to convert from.
        if (panel != nullptr && shownIn (*panel, *this) && ! panel->getBounds().isEmpty())
            addArea (getLocalArea (panel->getParentComponent(), panel->getCardBounds (kind) + panel->getPosition()));
    };
    for (const auto& id : parameterIds)
    {
        for (const auto& [sliderId, slider] : sliders)
            if (id == sliderId && shownIn (*slider, *this) && ! slider->getBounds().isEmpty())
                areas.add (getLocalArea (slider->getParentComponent(), slider->getBounds()));
        if (id == MUSIC_VOLUME)
            addCell (QuickActions::Music);
        if (id == MIC_VOLUME)
            addCell (QuickActions::Mic);
        if (id == TUNE_ON)
            addCell (QuickActions::Tune);
        if (id == REVERB_ON || id == REVERB_MODE)
            addCell (QuickActions::Reverb);
        if (id == ECHO_ON)
            addCell (QuickActions::Echo);
        if (id == HARMONY_ON || id == HARMONY_VOICE)
            addCell (QuickActions::Harmony);
        if (id == AUTOTUNE_MODE || id == "HUMANIZE" || id == "FLEX_TUNE" || id == "VIBRATO")
        {
            addCell (QuickActions::Tune);
            addArea (layout.tuneButton);
        }
        // A prefix test: every id that starts with EQ points at the one EQ button, so several of
        // them add the same area again.
        if (id.startsWith ("EQ"))
            addArea (layout.eqButton);
        if (id == STUDIO_PRESET)
            addArea (layout.presetCell);
    }
    // Controls under a panel drawn over the content get no glow.
    if (inputs.assistantVisible && ! inputs.assistantWidened)
    {
        // The panel covers the right edge. In a window 1200 wide, a panel of 400 would put
        // panelLeft at 800: an area ending at 801 is dropped even if mostly uncovered, one ending
        // at 800 stays.
        const int panelLeft = getWidth() - assistant::AssistantController::panelWidth;
        areas.removeIf ([panelLeft] (const juce::Rectangle<int>& r) { return r.getRight() > panelLeft; });
    }
    return areas;
}

void LarimonAudioProcessorEditor::highlightChangedControls (const juce::StringArray& parameterIds)
{
    if (liveTabActive)
        return;
    if (pages.changeGlow == nullptr)
    {
        pages.changeGlow = std::make_unique<assistant::ui::ChangeGlow> (*lookAndFeel);
        addChildComponent (*pages.changeGlow);
        // The overlay is built on first use, so the layout runs again with the new child in place
        // before its first glow.
        resized();
    }
    pages.changeGlow->glow (glowAreasForParameters (parameterIds));
}
