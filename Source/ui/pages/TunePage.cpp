/*
 * Builds the pitch-correction page, lays it out, turns mouse input into actions and redraws it
 * about 30 times a second. resized() fills one Layout of rectangles that hit testing and painting
 * share, so a moved control is drawn and clicked in the same place. A press goes through
 * updateHover to the action of the hovered target, which works on the processor; painting reads
 * the parameters afresh, so a change made by the host shows at the next tick without a listener.
 * tick() has to copy the pitch history first, because the current frame and the view centre are
 * taken from that copy.
 */
#include "ui/pages/TunePage.h"

#include "ModernLookAndFeel.h"
#include "dsp/ParamIDs.h"
#include "I18n.h"

#include <algorithm>
#include <cmath>

namespace
{
// The settings that differ between the knobs. The constructor copies entry i into knobs[i], so the
// order here is also the order on screen from left to right.
struct KnobSpec
{
    const char* id;
    // Kept untranslated here; paintKnobTexts looks up the translation at each paint.
    const char* label;
    double doubleClickValue;
    // Dragging such a knob leaves a preset mode for Custom; Amount alone can be turned without
    // changing the mode.
    bool switchesToCustom;
};

constexpr KnobSpec knobSpecs[5] = { { ParamIDs::AUTOTUNE_AMOUNT, NEEDS_TRANS ("Amount"), 50.0, false },
                                    { ParamIDs::RETUNE_SPEED, NEEDS_TRANS ("Retune Speed"), 40.0, true },
                                    { ParamIDs::HUMANIZE, NEEDS_TRANS ("Humanize"), 20.0, true },
                                    { ParamIDs::FLEX_TUNE, NEEDS_TRANS ("Flex-Tune"), 0.0, true },
                                    { ParamIDs::VIBRATO, NEEDS_TRANS ("Vibrato"), 100.0, true } };

// AUTOTUNE_MODE values by button position, in the same order as tuneModeLabels(). Off is the first
// button but value 3, so an index is never a mode by itself: button 1 (Classic) is value 0.
constexpr int modeValues[5] = { 3, 0, 1, 2, 4 };
} // namespace

juce::StringArray tuneModeLabels()
{
    return { TRANS ("Off"), TRANS ("Classic"), TRANS ("Natural"), TRANS ("Hard Tune"), TRANS ("Custom") };
}

int tuneModeOfButton (int button)
{
    // -1 marks an index outside 0..4; clickMode then does nothing.
    return button >= 0 && button < 5 ? modeValues[button] : -1;
}

juce::String knobValueText (const juce::String& parameterId, double value)
{
    // Halves go to the even neighbour: 42.5 gives "42", 43.5 gives "44".
    const auto n = juce::String ((int) std::nearbyint (value));
    if (parameterId == ParamIDs::RETUNE_SPEED)
        return value < 0.5 ? TRANS ("Instant") : n + " ms";
    return n + "%";
}

TunePage::TunePage (LarimonAudioProcessor& p, ModernLookAndFeel& lf, std::function<double()> clockToUse)
    : processor (p), lookAndFeel (lf),
      clock (clockToUse ? std::move (clockToUse) : std::function<double()> ([] { return juce::Time::getMillisecondCounterHiRes(); })),
      footer (&lf, NEEDS_TRANS ("Applies at once to the live Tune: stream, headphones and recordings. Pick a mode, sing and watch the lines."),
              { { NEEDS_TRANS ("Smooth, natural Tune"), "tune/natural-sound" }, { NEEDS_TRANS ("Song key & voice range"), "tune/key-and-voice-range" } }, true, 20)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = knobs[i];
        const auto& spec = knobSpecs[i];
        knob.parameterId = spec.id;
        knob.label = spec.label;
        knob.switchesToCustom = spec.switchesToCustom;
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The angles run clockwise from the top. 1.22 pi to 2.78 pi is a sweep of about 281
        // degrees whose middle, 2 pi, points straight up, so a knob at half travel stands upright.
        knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.22f, juce::MathConstants<float>::pi * 2.78f, true);
        knob.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        if (auto* parameter = processor.parameters.getParameter (spec.id))
        {
            knob.attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, knob);
            // Must follow the attachment, whose constructor sets the parameter's own default as
            // the double-click value; in the reverse order the table's value would be lost.
            // Alt-click resets the knob too.
            knob.setDoubleClickReturnValue (true, spec.doubleClickValue, juce::ModifierKeys::altModifier);
        }
        else
        {
            // Without its parameter the knob stays visible in its cell but cannot be turned.
            knob.setEnabled (false);
        }
        if (knob.switchesToCustom)
            knob.onDragStart = [this] { switchToCustom(); };
        addAndMakeVisible (knob);
    }

    nameEditor.setInputRestrictions (24);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setIndents (10, 0);
    nameEditor.onTextChange = [this] { repaint (layout.singerRow); };
    nameEditor.onReturnKey = [this] {
        // Return submits only while a name is being asked for, not in the other singer states.
        if (singerState == SingerState::naming)
            submitName();
    };
    // Added hidden and disabled: the editor belongs to the naming step, not to the idle row.
    addChildComponent (nameEditor);
    nameEditor.setEnabled (false);
    addAndMakeVisible (footer);

    // Sized once, before the timer starts: tick() calls frames.back(), which is undefined on an
    // empty vector, and passes this size on as the number of frames to read.
    frames.assign ((size_t) LarimonAudioProcessor::PitchHistory::size, PitchFrame {});
    // Calls resized(), so the knobs and the footer must be set up by now.
    setSize (designWidth, designHeight);
    startTimer (33);
}

TunePage::~TunePage()
{
    stopTimer();
    stopMeasuring();
}

float TunePage::parameterValue (const char* id, float fallback) const
{
    // The raw value is in the parameter's plain units, not 0..1, so callers compare it directly
    // with mode numbers or cents.
    if (auto* raw = processor.parameters.getRawParameterValue (id))
        return raw->load();
    return fallback;
}

void TunePage::setParameterWithGesture (const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    // The begin and end calls mark the change as one complete user gesture, which hosts need to
    // record automation properly. The host takes a 0..1 value, hence the conversion.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

void TunePage::switchToCustom()
{
    // The fallback 3 is Off, so a missing parameter leads to no change. Off and Custom (3 and 4)
    // stay as they are; 0..2 become Custom. No preset is applied here, unlike in clickMode.
    const int mode = (int) parameterValue (ParamIDs::AUTOTUNE_MODE, 3.0f);
    if (mode >= 0 && mode <= 2)
        setParameterWithGesture (ParamIDs::AUTOTUNE_MODE, 4.0f);
}

void TunePage::clickMode (int button)
{
    const int value = tuneModeOfButton (button);
    if (value < 0)
        return;
    // The mode is set before its preset is applied. Clicking the button that is already lit runs
    // both steps again.
    setParameterWithGesture (ParamIDs::AUTOTUNE_MODE, (float) value);
    processor.applyTuneModePreset (value);
    repaint();
}

void TunePage::resized()
{
    const int W = getWidth(), H = getHeight();
    auto& l = layout;
    l.modeRow = { 0, 6, 470, 32 };
    for (int i = 0; i < 5; ++i)
        l.modeButtons[(size_t) i] = { 94 * i, 6, 90, 32 };
    l.nowPanel = { W - 320, 0, 320, 46 };
    l.pitchView = { 0, 58, W, 216 };
    l.singerRow = { 0, 284, W, 52 };
    l.keyRow = { 0, 366, 300, 36 };
    l.keyDown = { 228, 370, 28, 28 };
    l.keyUp = { 266, 370, 28, 28 };
    l.scaleRow = { 0, 410, 300, 36 };
    l.scalePrevious = { 228, 414, 28, 28 };
    l.scaleNext = { 266, 414, 28, 28 };
    // 756 is the box's left edge 310, a 12 px gap and the 434 px keyboard. At the design width of
    // 860 the box is 104 wide and ends at 414, with the keyboard at 426; below 852 it stays at 96.
    const int B = juce::jmax (W - 756, 96);
    l.tuningBox = { 310, 366, B, 80 };
    l.tuningDown = { 314, 394, 24, 24 };
    l.tuningUp = { 310 + B - 28, 394, 24, 24 };
    l.keyboard = { W - 434, 362, 434, 86 };

    const int X = l.keyboard.getX();
    const float w = 434.0f / 7.0f;
    static constexpr int whiteSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };
    // Each white key takes a 62 px step but is only 59 wide, which leaves a 3 px gap. At width
    // 860, C starts at 428 and D at 490.
    for (int j = 0; j < 7; ++j)
        l.keys[(size_t) whiteSemitones[j]] = { (int) std::nearbyint ((float) X + (float) j * w + 1.5f), 362,
                                               (int) std::nearbyint (w - 3.0f), 86 };
    const int blackWidth = (int) (w * 0.58f), blackHeight = (int) (86.0f * 0.58f);
    // The boundary after so many white keys on which each black key is centred. 3 is left out
    // because no black key lies between E and F. At width 860, C# is 35 wide and starts at 62 +
    // 426 - 17 = 471.
    static constexpr int blackBoundaries[5] = { 1, 2, 4, 5, 6 }, blackSemitones[5] = { 1, 3, 6, 8, 10 };
    for (int i = 0; i < 5; ++i)
        l.keys[(size_t) blackSemitones[i]] = { (int) (w * (float) blackBoundaries[i]) + X - blackWidth / 2, 362, blackWidth,
                                               blackHeight };

    for (int i = 0; i < 5; ++i)
    {
        l.knobCells[(size_t) i] = { i * (W / 5), 466, W / 5, 136 };
        // Centres the 76 px knob in its cell: at width 860 the cell is 172 wide, with 48 px on
        // either side.
        knobs[(size_t) i].setBounds (l.knobCells[(size_t) i].getX() + W / 10 - 38, 470, 76, 76);
    }
    const int footerHeight = juce::jmax (20, 14) + 16;
    footer.setBounds (0, H - footerHeight, W, footerHeight);
    layoutSingerRow();
}

void TunePage::updateHover (juce::Point<int> pos)
{
    auto target = HoverTarget::none;
    // Stays -1 except for mode buttons and keyboard keys, the two kinds that need an index.
    int index = -1;
    for (int i = 0; i < 5 && target == HoverTarget::none; ++i)
        if (layout.modeButtons[(size_t) i].contains (pos))
        {
            target = HoverTarget::modeButton;
            index = i;
        }
    const std::pair<juce::Rectangle<int>, HoverTarget> singles[] = {
        { layout.keyDown, HoverTarget::keyDown },       { layout.keyUp, HoverTarget::keyUp },
        { layout.scalePrevious, HoverTarget::scalePrevious }, { layout.scaleNext, HoverTarget::scaleNext },
        { layout.tuningDown, HoverTarget::tuningDown }, { layout.tuningUp, HoverTarget::tuningUp },
        { layout.singerPrimary, HoverTarget::singerPrimary }, { layout.singerSecondary, HoverTarget::singerSecondary },
        { layout.singerMenu, HoverTarget::singerMenu }
    };
    // The first match wins. Areas left empty are skipped, so a button without a place in the row
    // cannot be hit.
    for (const auto& [area, kind] : singles)
        if (target == HoverTarget::none && ! area.isEmpty() && area.contains (pos))
            target = kind;
    if (target == HoverTarget::none && layout.keyboard.contains (pos))
    {
        // Black keys are tested first because they lie over the white ones. At width 860 the point
        // (480, 380) is inside both C and C#, and C# must get it.
        static constexpr int order[12] = { 1, 3, 6, 8, 10, 0, 2, 4, 5, 7, 9, 11 };
        for (int k : order)
            if (layout.keys[(size_t) k].contains (pos))
            {
                target = HoverTarget::keyboardKey;
                index = k;
                break;
            }
    }

    // Repaints only when the target changes, not for each pixel the mouse moves.
    if (target != hoverTarget || index != hoverIndex)
    {
        hoverTarget = target;
        hoverIndex = index;
        setMouseCursor (target != HoverTarget::none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void TunePage::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
}

void TunePage::mouseExit (const juce::MouseEvent&)
{
    hoverTarget = HoverTarget::none;
    hoverIndex = -1;
    repaint();
}

void TunePage::mouseDown (const juce::MouseEvent& e)
{
    // Looks up the target again, since a press may come without a move before it, or the row may
    // have changed under a resting mouse.
    updateHover (e.getPosition());
    switch (hoverTarget)
    {
        case HoverTarget::modeButton:      clickMode (hoverIndex); break;
        case HoverTarget::keyDown:         stepKey (-1); break;
        case HoverTarget::keyUp:           stepKey (1); break;
        case HoverTarget::scalePrevious:   stepScale (-1); break;
        case HoverTarget::scaleNext:       stepScale (1); break;
        case HoverTarget::tuningDown:      stepTuningOffset (-1); break;
        case HoverTarget::tuningUp:        stepTuningOffset (1); break;
        case HoverTarget::keyboardKey:     toggleNote (hoverIndex); break;
        case HoverTarget::singerPrimary:   clickSingerPrimary(); break;
        case HoverTarget::singerSecondary: clickSingerSecondary(); break;
        case HoverTarget::singerMenu:      showSingerMenu(); break;
        case HoverTarget::none:            return;
    }
    repaint();
}

void TunePage::tick()
{
    readPitchHistory (processor.pitchHistory, frames.data(), (int) frames.size());
    currentFrame = frames.back();

    int n = 0;
    // Collects the voiced values of the last 160 frames at most. The jmin keeps the unsigned
    // subtraction from wrapping when there are fewer frames.
    for (size_t i = frames.size() - juce::jmin (frames.size(), voicedScratch.size()); i < frames.size(); ++i)
        if (frames[i].voice > 0.0f)
            voicedScratch[(size_t) n++] = frames[i].voice;
    if (n > 0)
    {
        // The median, so a few stray pitches do not pull the view away. With an even count it is
        // the upper middle value: of 4, the third smallest.
        std::nth_element (voicedScratch.begin(), voicedScratch.begin() + n / 2, voicedScratch.begin() + n);
        // Covers 8 % of the distance per tick: from 57 towards 62 the first step gives 57.4. After
        // 12 ticks, about 0.4 s, some 37 % is left. In silence the centre stays put.
        viewCentre += (voicedScratch[(size_t) (n / 2)] - viewCentre) * 0.08f;
    }

    if (singerState == SingerState::measuring)
        updateMeasurement();
    repaint();
}

void TunePage::paint (juce::Graphics& g)
{
    paintModeButtons (g);
    paintNowReadout (g);
    paintPitchView (g);
    paintSingerRow (g);
    paintKeyAndScale (g);
    paintKeyboard (g);
    paintKnobTexts (g);
}

void TunePage::paintModeButtons (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    // The fallback -1 matches no button, so none is lit when the parameter is missing.
    const int mode = (int) parameterValue (ParamIDs::AUTOTUNE_MODE, -1.0f);
    const auto labels = tuneModeLabels();
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    for (int i = 0; i < 5; ++i)
    {
        const auto area = layout.modeButtons[(size_t) i];
        const bool selected = mode == modeValues[i];
        const bool hovered = hoverTarget == HoverTarget::modeButton && hoverIndex == i;
        g.setColour (selected ? p.accentBlue : hovered ? p.cardBgBottom : p.comboBg);
        g.fillRoundedRectangle (area.toFloat(), 8.0f);
        g.setColour (selected ? p.accentBlue : hovered ? p.accentBlue.withAlpha ((juce::uint8) 0x99) : p.comboBorder);
        g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 8.0f, 1.0f);
        g.setColour (selected ? p.onAccent : p.textPrimary);
        g.drawFittedText (labels[i], area.reduced (4, 0), juce::Justification::centred, 1);
    }
}

void TunePage::paintKnobTexts (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto cell = layout.knobCells[i];
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.setColour (p.textPrimary);
        // Reads the slider, not the parameter, so a knob without a parameter still has a text. The
        // fixed heights follow the knob, which ends at 546.
        g.drawText (knobValueText (knobs[i].parameterId, knobs[i].getValue()), cell.getX(), 550, cell.getWidth(), 18,
                    juce::Justification::centred, false);
        g.setFont (juce::Font (11.5f));
        g.setColour (p.textSecondary);
        g.drawFittedText (TRANS (knobs[i].label), cell.getX() + 4, 570, cell.getWidth() - 8, 16, juce::Justification::centred, 1);
    }
}
