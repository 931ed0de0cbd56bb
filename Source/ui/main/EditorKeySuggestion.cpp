// The strip over the music key cell: "Change music key for", the active singer's button and the
// processor's transposition suggestion as a chip that fades in and rings when it changes.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "ui/StudioToast.h"
#include "ui/TextFunctions.h"
#include "ui/main/EditorPaintKit.h"
#include "ui/main/MainWindowFunctions.h"

using namespace editorpaint;

namespace
{
constexpr float stripFont = 10.5f;
// Marks "no suggestion shown" in shownSuggestionSemitones. It has to stay outside the range of
// real suggestions, because 0 is a valid number of semitones.
constexpr int noSuggestion = 32767;
constexpr double fadeMs = 300.0, ringMs = 1200.0;

juce::String suggestionText (int semitones) { return TRANS ("Suggested") + " " + halfStepText (semitones); }
} // namespace

double LarimonAudioProcessorEditor::keyStripNow() const
{
    // A clock set in keyStripState replaces the system timer, which lets the animation run on
    // controlled time.
    return keyStripState.clock ? keyStripState.clock() : juce::Time::getMillisecondCounterHiRes();
}

void LarimonAudioProcessorEditor::setMusicTranspose (int semitones)
{
    const int value = juce::jlimit (-12, 12, semitones);
    if (auto* param = processor.parameters.getParameter (ParamIDs::MUSIC_TRANSPOSE))
    {
        // The gesture calls bracket the change so that a host can record it as one edit. The value
        // is snapped to a legal step and converted, as the host interface expects 0 to 1.
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (param->getNormalisableRange().snapToLegalValue ((float) value)));
        param->endChangeGesture();
    }
    requestRepaint (layout.keyRow.expanded (0, 8));
}

void LarimonAudioProcessorEditor::layoutSingerButtons() { layoutKeyStrip(); }

void LarimonAudioProcessorEditor::layoutKeyStrip()
{
    auto& caption = keyStripState.musicKeyCaption;
    // Emptied first, so the early return below leaves no old rectangles that could still be
    // hovered or clicked.
    caption = layout.singerButton = layout.keySuggestionsButton = {};
    const auto cell = layout.musicKeyCell;
    const auto* singer = mainwindow::findActiveSinger (processor);
    if (singer == nullptr || cell.isEmpty())
        return;

    const auto& fit = processor.keyFit;
    // Width of the chip, or 0 without a suggestion. The 33 pixels hold the 23 before the text,
    // where the icon sits, and 10 after it.
    const int c = fit.suggestion.on ? width (suggestionText (fit.suggestion.semitones), stripFont) + 33 : 0;
    const int t = width (TRANS ("Change music key for"), stripFont);
    const int n = width (singer->name, stripFont);
    const int room = cell.getWidth() - 24;
    // When space is short the singer's name goes first and the caption second, each shrinking to
    // its icons. With t = 110, n = 40 and c = 100 the full strip needs 319. A room of 336 keeps
    // everything, 296 drops the name (s = 38, total 273), and 256 drops the caption too (p = 21,
    // total 159).
    const int s = room < t + n + c + 69 ? 38 : n + 44;
    const int p = room < t + s + c + 25 ? 21 : t + 25;

    // Centres the three parts as one block over the cell. The strip is 14 high and starts 7 above
    // the cell, so it straddles the cell's top edge.
    const int x0 = cell.getX() + cell.getWidth() / 2 - (p + s + c) / 2;
    const int y = cell.getY() - 7;
    caption = { x0, y, p, 14 };
    layout.singerButton = { x0 + p, y, s, 14 };
    if (c > 0)
        layout.keySuggestionsButton = { x0 + p + s, y, c, 14 };
}

void LarimonAudioProcessorEditor::paintKeyStrip (juce::Graphics& g)
{
    // Laid out again on each paint, because the text widths depend on the current singer,
    // suggestion and language.
    layoutKeyStrip();
    keyStripState.animating = false;
    const auto& fit = processor.keyFit;
    const double now = keyStripNow();

    // What is shown drives the animation: a first suggestion fades in, a changed one rings.
    if (fit.suggestion.on)
    {
        // Recorded before the early returns below, so refreshKeyStrip() does not keep seeing a
        // change when no strip can be drawn. A new source with the same number of semitones rings
        // as well.
        if (shownSuggestionSemitones == noSuggestion)
        {
            shownSuggestionSemitones = fit.suggestion.semitones;
            shownSuggestionSource = fit.suggestionSource;
            keyStripState.suggestionAppearTime = now;
        }
        else if (shownSuggestionSemitones != fit.suggestion.semitones || shownSuggestionSource != fit.suggestionSource)
        {
            shownSuggestionSemitones = fit.suggestion.semitones;
            shownSuggestionSource = fit.suggestionSource;
            keyStripState.suggestionChangeTime = now;
        }
    }
    else
        shownSuggestionSemitones = noSuggestion;

    const auto caption = keyStripState.musicKeyCaption;
    const auto button = layout.singerButton;
    const auto chip = layout.keySuggestionsButton;
    if (caption.isEmpty() || ! g.clipRegionIntersects (caption.getUnion (button).getUnion (chip).expanded (8)))
        return;
    const auto* singer = mainwindow::findActiveSinger (processor);
    if (singer == nullptr)
        return;

    const auto& pal = lookAndFeel->palette;
    // The parts touch each other, so joining the caption with the last one also covers the button
    // between them.
    const auto strip = caption.getUnion (chip.isEmpty() ? button : chip);
    fill (g, strip.toFloat(), pal.sectionBg, 7.0f);

    icon (g, 11, { caption.getX() + 7.0f, caption.getCentreY() - 5.0f, 10.0f, 10.0f }, pal.caution, 1.8f);
    if (caption.getWidth() > 21)
        text (g, TRANS ("Change music key for"), caption.withTrimmedLeft (22), stripFont, pal.textSecondary);

    const bool buttonHovered = hoverTarget == 18;
    if (buttonHovered)
        fill (g, button.withWidth (button.getWidth() + (chip.isEmpty() ? 0 : 8)).toFloat(), pal.controlHover, 7.0f);
    const auto ink = buttonHovered ? pal.textPrimary : pal.textSecondary;
    icon (g, 102, { button.getX() + 7.0f, button.getCentreY() - 5.0f, 10.0f, 10.0f }, ink, 1.8f);
    // 38 is the collapsed width, which has room for the two icons only.
    if (button.getWidth() > 38)
        text (g, singer->name, { button.getX() + 24, button.getY(), button.getWidth() - 40, button.getHeight() },
              stripFont, ink);
    icon (g, 8, { button.getRight() - 15.0f, button.getCentreY() - 4.5f, 9.0f, 9.0f }, ink, 1.8f);

    if (! chip.isEmpty())
    {
        // Both run from 0 to 1 and stay at 1 when finished. Halfway through the ring, at 600 ms,
        // pulse is 0.5: the outline sits 4 pixels outside the chip with a corner of 10, at half
        // its starting strength.
        const float appear = (float) juce::jlimit (0.0, 1.0, (now - keyStripState.suggestionAppearTime) / fadeMs);
        const float pulse = (float) juce::jlimit (0.0, 1.0, (now - keyStripState.suggestionChangeTime) / ringMs);
        // Tells refreshKeyStrip() to go on requesting repaints until both have reached 1.
        keyStripState.animating = appear < 1.0f || pulse < 1.0f;
        const auto r = chip.toFloat();
        if (pulse < 1.0f)
        {
            g.setColour (pal.caution.withAlpha ((1.0f - pulse) * 0.35f * appear));
            g.drawRoundedRectangle (r.expanded (pulse * 4.0f + 2.0f), pulse * 4.0f + 8.0f, 1.5f);
        }
        fill (g, r, pal.caution.withAlpha (appear * (hoverTarget == 19 ? 0.30f : 0.18f)), 7.0f);
        icon (g, 1, { r.getX() + 7.0f, r.getCentreY() - 5.0f, 10.0f, 10.0f }, pal.caution.withAlpha (appear), 1.8f);
        text (g, suggestionText (fit.suggestion.semitones), chip.withTrimmedLeft (23), stripFont,
              pal.warnText.withAlpha (appear));
    }

    outline (g, strip.toFloat(), pal.sectionBorder, 8.0f); // drawn half a pixel inside
}

void LarimonAudioProcessorEditor::refreshKeyStrip()
{
    const auto& fit = processor.keyFit;
    const int wanted = fit.suggestion.on ? fit.suggestion.semitones : noSuggestion;
    const bool changed = wanted != shownSuggestionSemitones
                         || (fit.suggestion.on && fit.suggestionSource != shownSuggestionSource);
    // Lets this be called often: a strip at rest with an unchanged suggestion costs neither layout
    // nor repaint.
    if (! changed && ! keyStripState.animating)
        return;
    auto stripArea = [this] {
        return keyStripState.musicKeyCaption.getUnion (layout.singerButton).getUnion (layout.keySuggestionsButton).expanded (8);
    };
    // Taken before the new layout. Repainting the old and the new area together clears what a
    // shrinking or vanishing strip leaves behind.
    const auto before = stripArea();
    layoutKeyStrip();
    requestRepaint (before.getUnion (stripArea()));
}

void LarimonAudioProcessorEditor::applyKeySuggestion()
{
    const auto& fit = processor.keyFit;
    const auto* singer = mainwindow::findActiveSinger (processor);
    if (! fit.suggestion.on || singer == nullptr)
        return;
    const int d = fit.suggestion.semitones;
    // A copy, so the toast text does not depend on the singer pointer after the key has been
    // changed.
    const auto singerName = singer->name;

    // The song's own key for a library song that is playing (not during an advertisement).
    auto* content = karaokeWindow != nullptr ? karaokeWindow->getContent() : nullptr;
    // Stays null without a karaoke window, during an advertisement, with no current song, or when
    // the library does not find the song. The suggestion then goes to the general transpose
    // parameter instead.
    auto* song = content != nullptr && ! content->adPlaying && content->currentSongId.isNotEmpty()
                     ? content->library.findSong (content->currentSongId)
                     : nullptr;
    if (song != nullptr)
        content->setSongKey (*song, d);
    else
        setMusicTranspose (d);

    StudioToast::show (StudioToast::done, TRANS ("Beat moved to suit %1").replace ("%1", singerName),
                       TRANS ("Transpose %1. Use - / + if you'd like it a little different.")
                           .replace ("%1", halfStepText (d)),
                       3500, this);
    requestRepaint (layout.keyRow.expanded (0, 10));
}
