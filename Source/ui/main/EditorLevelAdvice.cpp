// The voice-over-music advice chip and the audio menus' presenter.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "dsp/VoiceOverMusicMeter.h"
#include "ui/ChoiceMenu.h"
#include "ui/Icons.h"
#include "ui/StudioToast.h"
#include "ui/main/EditorMenus.h"
#include "ui/main/MainWindowFunctions.h"

#include <cmath>

namespace
{
float realValue (LarimonAudioProcessor& p, const char* id)
{
    // The raw value is in the parameter's own range, not 0 to 1. An unknown id reads as 0.
    auto* v = p.parameters.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}
} // namespace

juce::String LarimonAudioProcessorEditor::levelAdviceText (float figure) const
{
    // The advice is the distance to a figure of 6, in whole dB. A figure of 9.2 gives -3, "too
    // loud: needs -3 dB"; a figure of 2 gives 4, shown as +4. The minus sign comes with the
    // number, the plus has to be added.
    const int n = (int) std::lround (6.0f - figure);
    if (n <= 0)
        return TRANS ("Voice too loud: needs %db% dB").replace ("%db%", juce::String (n));
    return TRANS ("Voice too quiet: needs %db% dB").replace ("%db%", "+" + juce::String (n));
}

void LarimonAudioProcessorEditor::paintLevelAdvice (juce::Graphics& g)
{
    const auto chip = layout.levelAdviceChip.toFloat();
    if (chip.isEmpty())
        return;
    const auto& p = lookAndFeel->palette;
    const float figure = mainwindow::voiceOverMusicLu (mainwindow::voiceOverMusicMeter (processor));
    const bool warn = mainwindow::balanceState (figure) != 0;
    const bool hovered = hoverTarget == 24;
    const float x = chip.getX(), y = chip.getY(), w = chip.getWidth(), h = chip.getHeight(), r = h / 2.0f;

    // The amber tint is mostly transparent (41 of 255), so the section colour goes down first and
    // the tint blends with that.
    g.setColour (p.sectionBg);
    g.fillRoundedRectangle (chip, r);
    g.setColour (hovered ? p.controlHover : warn ? p.accentAmber.withAlpha ((juce::uint8) 41) : p.comboBg);
    g.fillRoundedRectangle (chip, r);
    g.setColour (warn ? p.accentAmber.withAlpha (hovered ? 1.0f : 0.75f) : hovered ? p.textMuted : p.sectionBorder);
    // The half-pixel inset puts the 1 px outline on whole pixels, where it is drawn sharp.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), r, 1.0f);

    const auto accent = warn ? p.accentAmber : p.textSecondary;
    const float side = juce::jmax (0.0f, h - 9.0f);
    StudioIcons::drawIcon (g, 0, { x + 8.5f, y + 4.5f, side, side }, accent, 1.7f);

    g.setColour (accent);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    // The text starts h + 1 from the left, past the icon, and ends 7 px before the right edge. A
    // chip too narrow for that gets width 0.
    const float textWidth = (w - h - 1.0f > 0.0f && w - h - 8.0f >= 1.0f) ? w - h - 8.0f : 0.0f;
    g.drawFittedText (levelAdviceText (figure), juce::Rectangle<float> (x + h + 1.0f, y, textWidth, h).toNearestInt(),
                      juce::Justification::centred, 1, 1.0f);

    // The proposal as ticks on the Music and Mic knobs.
    if (! (hovered && warn) || layout.knobCells[0].isEmpty())
        return;
    // Reached only while a warning chip is hovered and the knob cells are laid out. The inputs are
    // the same as in applyLevelAdvice, so the ticks preview the values it would set.
    const auto advice = mainwindow::balanceAdvice (figure, realValue (processor, ParamIDs::MUSIC_VOLUME),
                                                   realValue (processor, ParamIDs::MIC_VOLUME));
    const std::pair<int, int> targets[] = { { 0, advice.music }, { 1, advice.mic } };
    for (auto [index, target] : targets)
    {
        auto* knob = knobSlider (index);
        // No tick where the knob already shows the proposed whole number.
        if (knob == nullptr || target == (int) std::lround (knob->getValue()))
            continue;
        const auto bounds = knob->getBounds().toFloat();
        const float cx = bounds.getCentreX(), cy = bounds.getCentreY(), kr = bounds.getWidth() / 2.0f;
        const auto angles = knob->getRotaryParameters();
        const double proportion = juce::jlimit (0.0, 1.0, knob->valueToProportionOfLength ((double) target));
        // Turns the target into an angle along the knob's travel; a proportion of 0.5 lies halfway
        // between start and end. Angles run clockwise from the top, hence sine for x and minus
        // cosine for y below.
        const float a = angles.startAngleRadians + (angles.endAngleRadians - angles.startAngleRadians) * (float) proportion;
        juce::Path tick;
        // The tick crosses the knob's rim, from 3 px inside to 7 px outside.
        tick.startNewSubPath (cx + (kr - 3.0f) * std::sin (a), cy - (kr - 3.0f) * std::cos (a));
        tick.lineTo (cx + (kr + 7.0f) * std::sin (a), cy - (kr + 7.0f) * std::cos (a));
        // Green means turn up, red means turn down.
        g.setColour (target > knob->getValue() ? p.accentGreen : p.accentRed);
        g.strokePath (tick, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void LarimonAudioProcessorEditor::applyLevelAdvice()
{
    auto& meter = mainwindow::voiceOverMusicMeter (processor);
    // Read before the meter is reset below, since the advice is worked out from this figure.
    const float figure = mainwindow::voiceOverMusicLu (meter);
    const auto advice = mainwindow::balanceAdvice (figure, realValue (processor, ParamIDs::MUSIC_VOLUME),
                                                   realValue (processor, ParamIDs::MIC_VOLUME));
    struct Change { juce::String label; const char* id; int target; };
    const Change changes[] = { { TRANS ("Music"), ParamIDs::MUSIC_VOLUME, advice.music },
                               { TRANS ("Mic"), ParamIDs::MIC_VOLUME, advice.mic } };
    juce::StringArray texts;
    for (const auto& c : changes)
    {
        auto* param = processor.parameters.getParameter (c.id);
        if (param == nullptr)
            continue;
        // Compared in whole percent, so a parameter that already rounds to its target is neither
        // written nor listed in the toast.
        const int current = (int) std::lround (realValue (processor, c.id));
        if (c.target == current)
            continue;
        // The gesture calls let a host treat this as one complete user change.
        // setValueNotifyingHost expects a value from 0 to 1, so the percentage is converted first.
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 ((float) c.target));
        param->endChangeGesture();
        // Gives, for example, "Music 80% → 65%". The arrow is not ASCII, so its bytes are passed
        // explicitly as UTF-8.
        texts.add (c.label + " " + juce::String (current) + "%" + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "))
                   + juce::String (c.target) + "%");
    }

    // What has been measured so far belongs to the old levels, so measuring starts again.
    meter.requestReset();
    // Cleared before resized(), so that layoutLevelAdvice leaves the chip empty and removes it
    // from the panel's pass-through areas. The hover is dropped too, as its target disappears.
    inputs.levelAdviceShown = false;
    hoverTarget = -1;
    resized();
    requestRepaint();

    // With nothing changed there is no toast, though the chip is still dismissed.
    if (! texts.isEmpty())
        StudioToast::show (1, TRANS ("Voice and music rebalanced"), texts.joinIntoString (", "), 3600, nullptr);
}

void LarimonAudioProcessorEditor::presentAudioMenu (const juce::String& title, juce::PopupMenu menu,
                                                    std::function<void (int)> onResult)
{
    auto shown = mainwindow::withTitleHeading (title, menu);
    // The anchor serves one menu: it is copied and cleared before the menu opens, so a later menu
    // doesn't appear at an old position.
    const auto area = deviceMenuAnchor;
    deviceMenuAnchor = {};
    showIconPopupMenu (std::move (shown), this, area, std::move (onResult));
}
