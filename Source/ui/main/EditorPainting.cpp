// Painting of the main window: the frame and its rows in the layout's rectangles.
#include "ui/PluginEditor.h"

#include "ParamIDs.h"
#include "PluginProcessor.h"
#include "ui/StudioToast.h"
#include "ui/TextFunctions.h"
#include "ui/main/EffectChoices.h"
#include "ui/main/MainWindowFunctions.h"

namespace
{
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

void card (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour fill, juce::Colour border, float radius)
{
    if (r.isEmpty())
        return;
    g.setColour (fill);
    g.fillRoundedRectangle (r.toFloat(), radius);
    g.setColour (border);
    g.drawRoundedRectangle (r.toFloat().reduced (0.5f), radius, 1.0f);
}

void label (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, float height, juce::Colour colour,
            juce::Justification j = juce::Justification::centred)
{
    if (r.isEmpty() || text.isEmpty())
        return;
    g.setColour (colour);
    g.setFont (boldFont (height));
    g.drawText (text, r, j, false);
}
} // namespace

void LarimonAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    g.setGradientFill (juce::ColourGradient (p.windowBgTop, 0.0f, 0.0f, p.windowBgBottom, 0.0f, (float) getHeight(),
                                             false));
    g.fillAll();

    // Title row and tab row.
    g.setColour (p.sidebarBg);
    g.fillRect (L.headerBar.getUnion (L.tabBar));
    g.setColour (p.sectionBorder);
    g.fillRect (0, L.headerBar.getUnion (L.tabBar).getBottom() - 1, getWidth(), 1);
    label (g, { 14, 0, L.versionChip.getX() - 14, 38 }, "Mirel Studio", 15.0f, p.textPrimary,
           juce::Justification::centredLeft);
    card (g, L.versionChip, p.comboBg, p.comboBorder, 10.0f);
    label (g, L.versionChip, "v1.13.0", 11.0f, p.textSecondary);
    for (auto r : { L.closeButton, L.minimiseButton, L.compactModeButton, L.pinButton, L.notificationsButton,
                    L.settingsButton, L.themeButton })
        card (g, r, p.comboBg.withAlpha (0.6f), p.comboBorder, 7.0f);
    card (g, L.fileButton, p.comboBg, p.comboBorder, 7.0f);
    label (g, L.fileButton, TRANS ("File"), 11.5f, p.textPrimary);
    card (g, L.audioButton, p.comboBg, p.comboBorder, 7.0f);
    if (L.audioButton.getWidth() > 28)
        label (g, L.audioButton, TRANS ("Audio"), 11.5f, p.textPrimary);
    card (g, L.assistantButton, p.comboBg, p.comboBorder, 7.0f);
    if (L.assistantButton.getWidth() > 28)
        label (g, L.assistantButton, TRANS ("AI Assistant"), 11.5f, p.textPrimary);

    // Prompt card.
    card (g, L.promptCard, p.cardBgTop, p.cardBorder, 10.0f);

    // Key row.
    for (auto r : { L.presetCell, L.keyCell, L.musicKeyCell })
        card (g, r, p.cardBgTop, p.cardBorder, 10.0f);
    if (auto* preset = processor.parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET); preset != nullptr)
    {
        const auto inner = L.presetCell.reduced (14, 10);
        card (g, inner, p.comboBg, p.comboBorder, 7.0f);
        label (g, inner.reduced (10, 0), mainwindow::builtInPresetName ((int) preset->load()), 11.5f, p.textPrimary,
               juce::Justification::centredLeft);
    }
    card (g, L.detectedKeyChip, p.insetBg, p.insetBorder, 7.0f);
    card (g, L.aiKeyButton, p.comboBg, p.comboBorder, 7.0f);
    label (g, L.aiKeyButton, TRANS ("AI Key"), 10.5f, p.textPrimary);
    for (auto r : { L.keyDownButton, L.keyUpButton, L.scaleToggleButton, L.musicKeyDownButton, L.musicKeyUpButton,
                    L.tuneShortcutButton })
        card (g, r, p.comboBg, p.comboBorder, 7.0f);
    card (g, L.keySelector, p.comboBg, p.comboBorder, 7.0f);
    label (g, L.keySelector,
           effectchoices::keyName (keyCombo.getSelectedId() - 1, juce::jmax (0, scaleCombo.getSelectedId() - 1)), 11.5f,
           p.textPrimary);
    card (g, L.musicKeyValue, p.insetBg, p.insetBorder, 7.0f);
    if (auto* transpose = processor.parameters.getRawParameterValue (ParamIDs::MUSIC_TRANSPOSE))
        label (g, L.musicKeyValue, halfStepText ((int) std::lround (transpose->load())), 11.5f, p.textPrimary);

    // The quick-controls panel's place.
    if (quickControlsPanel == nullptr)
        card (g, L.quickControlsArea, p.sectionBg.withAlpha (0.5f), p.sectionBorder.withAlpha (0.5f), 12.0f);

    // Knob card.
    card (g, L.knobCard, p.cardBgTop, p.cardBorder, 12.0f);
    for (int j = 0; j < 9; ++j)
        if (auto* knob = knobSlider (j); knob != nullptr && ! L.knobCard.isEmpty())
            label (g, L.knobValueLabels[(size_t) j], juce::String ((int) std::lround (knob->getValue())), 11.5f,
                   p.textSecondary);
    for (auto r : L.levelMeters)
        card (g, r, p.meterOff, p.meterOff, 4.0f);

    // Voice-colour row.
    card (g, L.voiceColourRow, p.cardBgTop, p.cardBorder, 12.0f);
    card (g, L.voiceColourTab, p.comboBg, p.comboBorder, 6.0f);
    card (g, L.pkVoiceFxTab, p.comboBg, p.comboBorder, 6.0f);
    for (auto r : L.voiceChoiceCells)
        card (g, r, p.insetBg, p.insetBorder, 8.0f);

    // Tool row.
    auto tool = [&] (juce::Rectangle<int> r, const juce::String& text, bool withLabel) {
        card (g, r.reduced (2, 0), p.comboBg, p.comboBorder, 8.0f);
        if (withLabel)
            label (g, r.withTrimmedLeft (24).withTrimmedRight (8), text, 12.0f, p.textPrimary,
                   juce::Justification::centredLeft);
    };
    tool (L.recordButton, L.recordingShown ? TRANS ("Stop") + " 00:00" : TRANS ("Audio Rec"), true);
    tool (L.tracksButton, {}, false);
    tool (L.makeVideoButton, TRANS ("Make video"), L.toolLabelsFull);
    tool (L.takesButton, TRANS ("Takes"), L.toolLabelsFull);
    tool (L.micSetupButton, TRANS ("Mic Setup"), true);
    tool (L.eqButton, TRANS ("EQ"), true);
    tool (L.tuneButton, TRANS ("Tune"), true);
    if (! L.karaokeButton.isEmpty())
        tool (L.karaokeButton, TRANS ("Sing Karaoke"), true);
    if (! L.scoreButton.isEmpty())
        tool (L.scoreButton, TRANS ("Score"), L.scoreLabelShown);
    tool (L.pkEffectsButton, TRANS ("PK Effects"), L.pkEffectsLabelShown);

    // Status line.
    g.setColour (p.sidebarBg);
    g.fillRect (L.statusBar);
    g.setColour (p.sectionBorder);
    g.fillRect (L.statusBar.withHeight (1));
    card (g, L.audioStatusChip, p.insetBg, p.insetBorder, 5.0f);
    card (g, L.shareButton, p.insetBg, p.insetBorder, 5.0f);
    card (g, L.limiterBadge, p.insetBg, p.insetBorder, 5.0f);
}

void LarimonAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    StudioToast::paint (g, getLocalBounds(), this);
}
