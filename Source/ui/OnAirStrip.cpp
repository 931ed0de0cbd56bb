/*
 * Shows a notice about where a take preview is heard and, while the preview plays, switches for
 * mic and music. The strip polls: a timer compares the processor's live state with what was last
 * shown and asks for a repaint on a difference. Painting reads the state afresh, stores it and
 * places the switches, and the mouse handlers test against those stored rectangles. A click
 * changes the processor's switch, not the copy kept here, and the repaint after it picks up the
 * new value.
 */
#include "ui/OnAirStrip.h"

#include "PluginProcessor.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/TextMeasure.h"

namespace
{
juce::Font chipFont() { return juce::Font (12.0f, juce::Font::bold); }

bool previewPlaying (LarimonAudioProcessor& p) { return p.takePlayer.transport.isPlaying(); }

bool switchOn (LarimonAudioProcessor& p, int kind)
{
    // Without quick actions both switches count as on, and mouseUp ignores clicks on them.
    return p.quickActions == nullptr || p.quickActions->isToggleOn (kind);
}
} // namespace

OnAirStrip::OnAirStrip (LarimonAudioProcessor& p, ModernLookAndFeel& owner) : processor (p), paletteOwner (owner)
{
    startTimer (125);
}

OnAirStrip::~OnAirStrip()
{
    stopTimer();
}

int OnAirStrip::chipWidth (const juce::String& label)
{
    // Takes the untranslated label. drawChip starts the text at 29 and leaves 10 after it, so 41
    // gives 2 px of slack: a 30 px label makes a 71 px chip with 32 px for text.
    return (int) chipFont().getStringWidthFloat (TRANS (label)) + 41;
}

OnAirStrip::ChipLook OnAirStrip::chipLook (bool mic, bool on, const ThemePalette& palette)
{
    const int icon = mic ? (on ? 12 : 13) : (on ? 11 : 106);
    return { icon, on ? palette.textPrimary : palette.errorText,
             on ? palette.cardBorder : palette.errorText.withAlpha ((juce::uint8) 178) };
}

OnAirStrip::NoticeLook OnAirStrip::noticeLook (bool isRecording, bool isOnAir, const ThemePalette& palette)
{
    juce::String text;
    // Recording decides the wording first, but colour, icon and weight below depend on isOnAir
    // alone. With both true the recording text appears bold, in the warning colour and with the
    // icon.
    if (isRecording)
        text = TRANS ("Recording: stop it to listen to a take");
    else if (isOnAir)
        text = TRANS ("On air: the audience hears this take too. Turn the mic and music off to hear it alone");
    else
        text = TRANS ("Plays to your headphones and the livestream, like any other source");
    if (isOnAir)
        return { text, palette.warnText, 42, true };
    return { text, palette.textMuted, -1, false };
}

void OnAirStrip::paint (juce::Graphics& g)
{
    const auto& palette = paletteOwner.palette;
    const int w = getWidth(), h = getHeight();
    onAir = previewPlaying (processor);
    micOn = switchOn (processor, QuickActions::Mic);
    musicOn = switchOn (processor, QuickActions::Music);
    // Cleared on each paint so that switches not drawn this time cannot be hit.
    micChip = musicChip = {};
    int b = w;

    // Placed from the right edge inwards, with b as the width still free; each step takes at most
    // b, so it never goes negative. With w = 400, a 70 px Music and a 60 px Mic chip, Music starts
    // at 330, Mic at 264, and 254 px remain for icon and notice.
    if (onAir && w > 260)
    {
        const int ch = juce::jmin (h, 28), cy = (h - ch) / 2;
        const int musicW = chipWidth ("Music"), micW = chipWidth ("Mic");
        int gap = juce::jmin (b, musicW);
        b -= gap;
        musicChip = { b + (gap - musicW) / 2, cy, musicW, ch };
        b -= juce::jmin (b, 6);
        gap = juce::jmin (b, micW);
        b -= gap;
        micChip = { b + (gap - micW) / 2, cy, micW, ch };
        b -= juce::jmin (b, 10);
        drawChip (g, micChip, TRANS ("Mic"), chipLook (true, micOn, palette), hover == 1);
        drawChip (g, musicChip, TRANS ("Music"), chipLook (false, musicOn, palette), hover == 2);
    }

    const auto notice = noticeLook (processor.recorder.recording.load(), onAir, palette);
    int x = 0;
    if (onAir)
    {
        // Drawn under the same condition that makes noticeLook return an icon, so its -1 never
        // reaches drawIcon. Icon and gap take 24 px, which leaves 230 of the 254 above for text.
        const int lead = juce::jmin (b, 18);
        StudioIcons::drawIcon (g, notice.icon, juce::Rectangle<int> ((lead - 16) / 2, (h - 16) / 2, 16, 16).toFloat(),
                               notice.colour, 1.9f);
        x = lead + juce::jmin (b - lead, 6);
        b -= x;
    }
    const auto font = notice.bold ? juce::Font (12.0f, juce::Font::bold) : juce::Font (11.5f);
    const auto shown = fittedNotice (notice.text, font, b);
    cutNotice = shown == notice.text ? juce::String() : notice.text;
    // Over a switch the tooltip belongs to that switch; setHover puts cutNotice back when the
    // mouse leaves it.
    if (hover == 0 && getTooltip() != cutNotice)
        setTooltip (cutNotice);
    // Wrapped word by word: the framework's fitted text splits into lines of equal length and
    // cuts the last one short where a plain wrap fits.
    if (textmeasure::lineCount (shown, font, b) <= 2)
    {
        mrlive::kit::drawText (g, shown, font, notice.colour, juce::Rectangle<int> (x, 0, b, h).toFloat(),
                               juce::Justification::centredLeft);
        return;
    }
    // Reached when even the shortened notice needs more than two lines. The scale of 1.0 forbids
    // squeezing the letters, so the text is cut instead.
    g.setColour (notice.colour);
    g.setFont (font);
    g.drawFittedText (shown, x, 0, b, h, juce::Justification::centredLeft, 2, 1.0f);
}

juce::String OnAirStrip::fittedNotice (const juce::String& text, const juce::Font& font, int width)
{
    const auto fits = [&] (const juce::String& t) { return textmeasure::lineCount (t, font, width) <= 2; };
    if (fits (text))
        return text;
    // The closing full stop is trimmed first, so the search finds the break before the last
    // sentence. "On air: the audience hears this take too. Turn the mic off" splits into the state
    // "On air" and the instruction "Turn the mic off".
    const int lastStop = text.trimEnd().trimCharactersAtEnd (".").lastIndexOf (". ");
    // A single sentence has nothing to drop and comes back whole, even when it does not fit.
    if (lastStop <= 0)
        return text;
    const auto instruction = text.substring (lastStop + 2).trim();
    const auto state = text.upToFirstOccurrenceOf (":", false, false).trim();
    // Without a colon the state is the whole text, and with a colon only in the last sentence it
    // reaches past the stop. Both fail this test, which keeps the instruction from appearing
    // twice.
    if (state.length() < lastStop)
    {
        const auto withState = state + ": " + instruction;
        if (fits (withState))
            return withState;
    }
    return instruction;
}

void OnAirStrip::drawChip (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, const ChipLook& look,
                           bool hovered) const
{
    const auto& palette = paletteOwner.palette;
    const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();
    const juce::Rectangle<float> pill (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));
    const float corner = (h - 1.0f) / 2.0f;
    g.setColour (hovered ? palette.controlHover : palette.raisedTop);
    g.fillRoundedRectangle (pill, corner);
    g.setColour (look.outline);
    g.drawRoundedRectangle (pill, corner, 1.0f);
    StudioIcons::drawIcon (g, look.icon, { x + 10.0f, y + (h - 14.0f) / 2.0f, 14.0f, 14.0f }, look.ink, 1.9f);
    g.setColour (look.ink);
    g.setFont (chipFont());
    g.drawText (label, juce::Rectangle<float> (x + 29.0f, y, w - 39.0f, h), juce::Justification::centredLeft, true);
}

// An overload beside Component::hitTest (int, int), which stays as it is, so the whole strip still
// receives the mouse. The results 1 for Mic, 2 for Music and 0 for neither are also the values of
// hover.
int OnAirStrip::hitTest (juce::Point<int> point) const
{
    if (micChip.contains (point))
        return 1;
    if (musicChip.contains (point))
        return 2;
    return 0;
}

void OnAirStrip::setHover (int target)
{
    // Mouse moves arrive in streams; only a change of target updates the cursor and tooltip and
    // repaints.
    if (target == hover)
        return;
    hover = target;
    setMouseCursor (target != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (target == 1)
        setTooltip (TRANS ("Mic on / off (the same as the Mic switch)"));
    else if (target == 2)
        setTooltip (TRANS ("Music on / off (the same as the Music switch)"));
    else
        setTooltip (cutNotice);
    repaint();
}

void OnAirStrip::mouseMove (const juce::MouseEvent& e)
{
    setHover (hitTest (e.getPosition()));
}

void OnAirStrip::mouseExit (const juce::MouseEvent&)
{
    setHover (0);
}

void OnAirStrip::mouseUp (const juce::MouseEvent& e)
{
    const int target = hitTest (e.getPosition());
    // Switches left from a paint before the preview stopped are gone.
    if (target == 0 || processor.quickActions == nullptr || ! previewPlaying (processor))
        return;
    const int kind = target == 1 ? QuickActions::Mic : QuickActions::Music;
    // Flips the value read now, not the micOn or musicOn of the last paint, which may be up to a
    // timer tick old.
    processor.quickActions->setToggle (kind, ! processor.quickActions->isToggleOn (kind));
    repaint();
}

void OnAirStrip::timerCallback()
{
    const bool rec = processor.recorder.recording.load();
    if (previewPlaying (processor) == onAir && switchOn (processor, QuickActions::Mic) == micOn
        && switchOn (processor, QuickActions::Music) == musicOn && rec == recording)
        return;
    // Paint does not store this flag, so it must be kept here; otherwise one change would cause a
    // repaint on every tick. The other three are refreshed by paint.
    recording = rec;
    repaint();
}
