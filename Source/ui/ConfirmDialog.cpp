/*
 * Lays out, draws and runs a question with a cancel and a confirm button, and words the question
 * asked on quitting. resized() measures the text and stores the rectangles that painting and mouse
 * handling then share, so what is drawn is also what reacts. The body text is laid out afresh from
 * the options both when measuring and when painting. makeQuitConfirmOptions turns a QuitState into
 * such options, using the "**" markers that bodyLayout understands.
 */
#include "ui/ConfirmDialog.h"

#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

#include <cmath>

namespace
{
juce::Font buttonFont() { return juce::Font (13.5f, juce::Font::bold); }

// Rounded up so that the whole-pixel width never falls short of the text. It measures with the
// font paint() draws the labels in; a different font there would break the button widths.
int labelWidth (const juce::String& text) { return (int) std::ceil (buttonFont().getStringWidthFloat (text)); }
} // namespace

ConfirmDialog::ConfirmDialog (ModernLookAndFeel* lf, Options o, std::function<void()> confirm,
                              std::function<void()> cancel)
    : lookAndFeel (lf), options (std::move (o)), onConfirm (std::move (confirm)), onCancel (std::move (cancel))
{
    // Filled in before the first layout, since resized() measures this text; getOptions() then
    // also returns the label really shown.
    if (options.cancelText.isEmpty())
        options.cancelText = TRANS ("Cancel");
    setWantsKeyboardFocus (true);
    // The height of 1 is a placeholder. setSize calls resized() at once, which measures the text
    // and sets the real height, so the options and a valid lookAndFeel must already be in place.
    setSize (460, 1);
}

ConfirmDialog::~ConfirmDialog() = default;

// Builds the title, message and bullets as one attributed string wrapped to the width. Colours
// come from the palette at the time of the call, so a repaint picks up the current theme.
juce::TextLayout ConfirmDialog::bodyLayout (int width) const
{
    const auto& p = lookAndFeel->palette;
    juce::AttributedString s;
    s.setLineSpacing (3.0f);
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);

    mrlive::kit::appendText (s, options.title, juce::Font (15.0f, juce::Font::bold), p.textPrimary);
    if (options.message.isNotEmpty())
    {
        s.append ("\n", juce::Font (8.0f, juce::Font::plain), p.textSecondary);
        bool bold = false;
        int start = 0;
        // Appends the message from `start` up to `end` in the current weight. It reads `start` and
        // `bold` by reference, so it has to run before the loop changes them; an empty stretch
        // adds nothing.
        auto piece = [&] (int end) {
            if (end > start)
                mrlive::kit::appendText (s, options.message.substring (start, end),
                                         juce::Font (13.0f, bold ? juce::Font::bold : juce::Font::plain),
                                         bold ? p.textPrimary : p.textSecondary);
        };
        // Each "**" ends a piece and flips the weight. In "a **b** c" the markers sit at 2 and 5:
        // "a " is added plain, `start` becomes 4, "b" is added bold, `start` becomes 7, and the
        // call after the loop adds " c" plain. A marker without a partner leaves the rest bold.
        for (int m = options.message.indexOf ("**"); m >= 0; m = options.message.indexOf (start, "**"))
        {
            piece (m);
            bold = ! bold;
            start = m + 2;
        }
        piece (options.message.length());
    }
    // The line break leads each bullet because neither the title nor the message ends with one.
    for (const auto& bullet : options.bullets)
        mrlive::kit::appendText (s, "\n" + juce::String::charToString (0x2022) + "  " + bullet,
                                 juce::Font (13.0f, juce::Font::plain), p.textSecondary);

    juce::TextLayout layout;
    // The width has a floor of 80 so that a very narrow component still gets a usable layout; the
    // huge height keeps the text from being limited vertically.
    layout.createLayout (s, (float) juce::jmax (80, width), 10000000.0f);
    return layout;
}

void ConfirmDialog::resized()
{
    const int W = getWidth();
    // The text column starts at 60, which is the 44 px badge plus a gap of 16. T is at least 44,
    // so the buttons stay below the badge even when the text is a single line.
    const int T = juce::jmax (44, (int) std::ceil (bodyLayout (W - 60).getHeight()));
    iconBounds = juce::Rectangle<int> (0, 0, 44, 44).getIntersection ({ 0, 0, juce::jmax (0, W), 44 });
    textBounds = { 60, 0, juce::jmax (0, W - 60), T };

    const int y = T + 22;
    // The 60 is 24 for the icon and its gap plus 18 of padding on each side. The confirm button
    // takes its width first, and cancel gets what remains to the left of a 10 px gap, down to
    // zero.
    const int confirmW = juce::jmax (0, juce::jmin (W, labelWidth (options.confirmText) + 60));
    confirmBounds = { W - confirmW, y, confirmW, 38 };
    const int gapRight = confirmBounds.getX() - 10;
    const int cancelW = juce::jmax (0, juce::jmin (gapRight, labelWidth (options.cancelText) + 36));
    cancelBounds = { gapRight - cancelW, y, cancelW, 38 };

    // setSize calls resized() again, but the width and therefore T are unchanged, so the second
    // pass finds the height right and stops. With text 30 px high, T is 44, the buttons start at
    // 66 and the height is 106.
    if (getHeight() != T + 62)
        setSize (W, T + 62);
}

void ConfirmDialog::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto accent = options.kind == 1 ? p.accentRed : p.accentBlue;

    g.setColour (accent.withAlpha (0.14f));
    g.fillEllipse (iconBounds.toFloat());
    StudioIcons::drawIcon (g, options.icon, iconBounds.toFloat().reduced (10.0f), accent, 2.0f);

    mrlive::kit::drawTextLayout (g, bodyLayout (textBounds.getWidth()), textBounds.toFloat(), juce::Justification::left);

    const auto font = buttonFont();
    g.setFont (font);

    g.setColour (hover == 1 ? p.controlHover : p.comboBg);
    g.fillRoundedRectangle (cancelBounds.toFloat(), 9.0f);
    g.setColour (p.comboBorder);
    g.drawRoundedRectangle (cancelBounds.toFloat().reduced (0.5f), 9.0f, 1.0f);
    g.setColour (p.textPrimary);
    g.drawText (options.cancelText, cancelBounds, juce::Justification::centred, false);

    // A copy is brightened, because the focus ring below still uses the plain accent. The factor
    // 1.12 turns a brightness of 0.5 into 0.56, and the result is capped at 1.
    auto fill = accent;
    if (hover == 2)
        fill = fill.withBrightness (juce::jmin (1.0f, fill.getBrightness() * 1.12f));
    g.setColour (fill);
    g.fillRoundedRectangle (confirmBounds.toFloat(), 9.0f);
    const int lw = labelWidth (options.confirmText);
    const int contentW = lw + 24;
    // Centres icon and label as one block. A 50 px label gives a 110 px button and 74 px of
    // content, so the icon starts 18 px in and the label 24 px after it.
    const int cx = confirmBounds.getX() + (confirmBounds.getWidth() - contentW) / 2;
    StudioIcons::drawIcon (g, options.confirmIcon,
                           juce::Rectangle<float> ((float) cx, (float) confirmBounds.getCentreY() - 8.0f, 16.0f, 16.0f),
                           p.onAccent, 2.1f);
    g.setColour (p.onAccent);
    g.drawText (options.confirmText, juce::Rectangle<int> (cx + 24, confirmBounds.getY(), lw + 4, confirmBounds.getHeight()),
                juce::Justification::centredLeft, false);

    // The ring marks the button that Enter would press, so it is drawn only for kind 0, the one
    // kind in which Enter confirms.
    if (hasKeyboardFocus (false) && options.kind == 0)
    {
        g.setColour (accent.withAlpha (0.45f));
        g.drawRoundedRectangle (confirmBounds.toFloat().expanded (2.5f), 10.0f, 1.5f);
    }
}

void ConfirmDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    // 1 is cancel, 2 is confirm and 0 is neither; paint() picks the button fills by these numbers.
    const int h = cancelBounds.contains (pos) ? 1 : confirmBounds.contains (pos) ? 2 : 0;
    if (h != hover)
    {
        hover = h;
        setMouseCursor (h != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void ConfirmDialog::mouseExit (const juce::MouseEvent&)
{
    if (hover != 0)
    {
        hover = 0;
        repaint();
    }
}

void ConfirmDialog::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    if (confirmBounds.contains (pos))
    {
        if (onConfirm)
            onConfirm();
    }
    else if (cancelBounds.contains (pos))
    {
        if (onCancel)
            onCancel();
    }
}

bool ConfirmDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // A key with Shift, Ctrl or Alt is never an answer; returning false leaves it for other
    // handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Returning false without calling anything means a stray Enter cannot confirm a
        // destructive question. Escape, below, cancels in every kind.
        if (options.kind != 0)
            return false;
        if (onConfirm)
            onConfirm();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onCancel)
            onCancel();
        return true;
    }
    return false;
}

// Picks the wording from how many activities would be interrupted: none, exactly one, or several
// listed as bullets. Kind 1 is set for all of them, so Enter never quits.
ConfirmDialog::Options makeQuitConfirmOptions (QuitState state)
{
    ConfirmDialog::Options o;
    o.kind = 1;
    o.confirmText = TRANS ("Quit");
    o.confirmIcon = 150;
    o.cancelText = TRANS ("Stay");

    // virtualCamera is not counted, as it only changes the wording while on air. Recording with
    // karaoke gives 2 and so the bulleted form.
    const int count = (state.recording ? 1 : 0) + (state.onAir ? 1 : 0) + (state.karaoke ? 1 : 0);
    if (count == 0)
    {
        o.icon = 25;
        o.title = TRANS ("Mirel Studio will close");
        o.message = TRANS ("Your voice stops going through Mirel. Your settings, presets and chosen singer are saved, so it opens as you left it.");
    }
    else if (count >= 2)
    {
        // With at least two running and none of them on air, they must be recording and karaoke,
        // so the other icon is the one the recording-only case uses.
        o.icon = state.onAir ? 42 : 34;
        o.title = TRANS ("What is running will stop");
        o.message = TRANS ("Your settings, presets and chosen singer are saved.");
        if (state.recording)
            o.bullets.add (TRANS ("The take being recorded stops; what you recorded is saved"));
        if (state.onAir)
            o.bullets.add (state.virtualCamera ? TRANS ("Live apps lose Mirel's picture and sound")
                                               : TRANS ("Live apps lose Mirel's sound"));
        if (state.karaoke)
            o.bullets.add (TRANS ("The Karaoke window closes and the song stops"));
    }
    else if (state.recording)
    {
        o.icon = 34;
        o.title = TRANS ("The take being recorded will stop");
        o.message = TRANS ("What you have recorded **is saved** in Recordings, as when you click Stop. Your settings, presets and chosen singer are saved too.");
    }
    else if (state.onAir)
    {
        o.icon = 42;
        o.title = state.virtualCamera ? TRANS ("Live apps will lose Mirel's picture and sound")
                                      : TRANS ("Live apps will lose Mirel's sound");
        o.message = state.virtualCamera
                        ? TRANS ("TikTok LIVE Studio, OBS and other live apps stop getting Mirel Camera and your tuned voice. **End the live in that app first.** Your settings, presets and chosen singer are saved.")
                        : TRANS ("TikTok LIVE Studio, OBS and other live apps stop getting your tuned voice. **End the live in that app first.** Your settings, presets and chosen singer are saved.");
    }
    else
    {
        // The count is 1 here and it is neither recording nor on air, so karaoke is what is
        // running.
        o.icon = 11;
        o.title = TRANS ("The Karaoke window will close");
        o.message = TRANS ("The song playing stops. Your settings, presets and chosen singer are saved.");
    }

    // Never "saved" when the settings file could not be written.
    if (state.unsavedSettingsFile.isNotEmpty())
    {
        // Each message above claims that the settings are saved, so the whole message is replaced,
        // not extended. `lead` brings back the part that is still true. With two or more running
        // it stays empty, because the bullets already say what stops.
        juce::String lead;
        if (count == 0)
            lead = TRANS ("Your voice stops going through Mirel.");
        else if (count == 1 && state.recording)
            lead = TRANS ("What you have recorded **is saved** in Recordings, as when you click Stop.");
        else if (count == 1 && state.onAir)
            lead = state.virtualCamera
                       ? TRANS ("TikTok LIVE Studio, OBS and other live apps stop getting Mirel Camera and your tuned voice. **End the live in that app first.**")
                       : TRANS ("TikTok LIVE Studio, OBS and other live apps stop getting your tuned voice. **End the live in that app first.**");
        else if (count == 1)
            lead = TRANS ("The song playing stops.");
        // The file name goes in after translation, so a translated text can place %file% wherever
        // its grammar needs it.
        const auto unsaved = TRANS ("**Your settings could not be saved**: %file% cannot be written, so the next start opens without this session's choices.")
                                 .replace ("%file%", state.unsavedSettingsFile);
        o.message = lead.isEmpty() ? unsaved : lead + " " + unsaved;
    }
    return o;
}
