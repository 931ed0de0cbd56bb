// The Tune page's singer row: measuring a voice range, naming and saving it, the singer menu.
#include "ui/pages/TunePage.h"

#include "ModernLookAndFeel.h"
#include "presets/PresetNames.h"
#include "presets/VoiceProfiles.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/main/MainWindowFunctions.h"

#include <cmath>

namespace
{
// How long singerRowTexts keeps showing the outcome of a save, counted from lastSaveTime.
constexpr double messageLifeMs = 5000.0;
// Menu id for a new singer. It has to stay clear of the ids of listed singers, which
// showSingerMenu numbers upwards from 1.
constexpr int newSingerItem = 1000;
// layoutSingerRow measures labels with this font and paintPill draws them with it, so the button
// widths match the text.
const juce::Font buttonFont() { return juce::Font (12.5f, juce::Font::bold); }
} // namespace

// Judges the singing so far in stages. Below 1 second only the time is reported, from 6 seconds a
// narrow spread is flagged, and from 12 seconds a result can be ready. Nothing is kept between
// calls, so it can be run again on a growing histogram.
VoiceRangeMeasurement measureVoiceRange (const VoiceRangeHistogram& h)
{
    VoiceRangeMeasurement m;
    const float T = h.getTotal();
    m.seconds = T;
    if (T < 1.0f)
        return m;
    // The lowest and highest tenth are left out, so brief stray notes hardly move these limits.
    m.low10 = h.noteAtFraction (0.1f);
    m.high90 = h.noteAtFraction (0.9f);
    const float spread = m.high90 - m.low10;
    m.tooNarrow = T >= 6.0f && spread < 4.0f;
    if (T >= 12.0f)
    {
        const float mid = (m.low10 + m.high90) / 2.0f;
        // Widens a small spread to 7 semitones around its middle. Limits of 55 and 60 give a
        // middle of 57.5 and a comfort zone of 54 to 61.
        m.comfort = spread < 7.0f ? NoteRange { mid - 3.5f, mid + 3.5f } : NoteRange { m.low10, m.high90 };
        // With less than 4 semitones, ready stays false however long the singing lasts. The
        // measurement goes on and the tooNarrow hint asks for more movement.
        if (spread >= 4.0f)
        {
            // The full range reaches at least 3 semitones beyond the comfort zone at both ends,
            // and further if the 2% and 98% points lie outside that. A comfort zone of 54 to 61
            // gives 51 to 64 or wider.
            m.range = { juce::jmin (m.comfort.low - 3.0f, h.noteAtFraction (0.02f)),
                        juce::jmax (m.comfort.high + 3.0f, h.noteAtFraction (0.98f)) };
            m.ready = true;
        }
    }
    return m;
}

// The result can be null when no singer is active, so it needs a test before use.
const SingerProfile* TunePage::activeSinger() const
{
    return mainwindow::findActiveSinger (processor);
}

// Begins a fresh take for the given singer; an empty id means the result will belong to a new one.
// The old take's measurement and any pending overwrite choice are dropped.
void TunePage::startMeasuring (const juce::String& singerId)
{
    selectedSingerId = singerId;
    overwriteSingerId = {};
    measurement = {};
    // Emptied before measuring is switched on, so notes from an earlier take don't count towards
    // this one.
    processor.keyFit.rangeMeasureHistogram.clear();
    // Remembers which start was ours. stopMeasuring compares this number with the shared counter.
    measurementNumber = ++processor.rangeMeasureCount.started;
    processor.keyFit.rangeMeasureOn = true;
    singerState = SingerState::measuring;
    hideNameEditor();
    layoutSingerRow();
    repaint();
}

void TunePage::stopMeasuring()
{
    // Switches measuring off only if no later start has happened. If this page holds number 3 and
    // the counter has moved on to 4, the running measurement belongs to someone else and is left
    // alone. Zero means this page has no start to undo.
    if (measurementNumber != 0 && processor.rangeMeasureCount.started == measurementNumber)
        processor.keyFit.rangeMeasureOn = false;
}

// Call this only while measuring: it doesn't check singerState, and a ready result moves the row
// straight on to naming.
void TunePage::updateMeasurement()
{
    measurement = measureVoiceRange (processor.keyFit.rangeMeasureHistogram);
    if (! measurement.ready)
        return;
    // Copied because the texts, the zone and the save all read these two fields after the
    // measurement is over.
    resultRange = measurement.range;
    resultComfort = measurement.comfort;
    enterNaming();
}

// Stops this page's measurement and shows the name editor.
void TunePage::enterNaming()
{
    stopMeasuring();
    // Set before layoutSingerRow, which gives the name editor and the menu button their space
    // according to the state.
    singerState = SingerState::naming;
    prepareNaming();
    showNameEditor (true);
    layoutSingerRow();
    repaint();
    // JUCE expects a component to be on screen when it takes the keyboard focus.
    if (isShowing())
        nameEditor.grabKeyboardFocus();
}

// The editor is made visible in both cases. Passing false locks it while the name can still be
// read, as the overwrite question needs.
void TunePage::showNameEditor (bool enabled)
{
    nameEditor.setVisible (true);
    nameEditor.setEnabled (enabled);
}

void TunePage::hideNameEditor()
{
    nameEditor.setVisible (false);
    nameEditor.setEnabled (false);
}

// Styles the editor from the current palette and fills in a suggested name, replacing what was
// typed. It reloads the singers first, so pointers into the old list shouldn't be kept across this
// call.
void TunePage::prepareNaming()
{
    const auto& p = lookAndFeel.palette;
    nameEditor.setColour (juce::TextEditor::backgroundColourId, p.comboBg);
    nameEditor.setColour (juce::TextEditor::outlineColourId, p.comboBorder);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, p.accentBlue);
    nameEditor.setColour (juce::TextEditor::textColourId, p.textPrimary);
    nameEditor.setColour (juce::TextEditor::highlightColourId, p.accentBlue.withAlpha ((juce::uint8) 0x4C));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, p.textPrimary);
    nameEditor.setColour (juce::CaretComponent::caretColourId, p.accentCyan);
    nameEditor.setFont (juce::Font (13.5f, juce::Font::bold));

    processor.reloadSingers();
    juce::String text;
    // If the selected singer is no longer in the reloaded list, the else branch clears the id and
    // the save is treated as a new singer.
    if (const auto* singer = processor.singers.findById (selectedSingerId); singer != nullptr && selectedSingerId.isNotEmpty())
    {
        text = singer->name;
    }
    else
    {
        selectedSingerId = {};
        const int count = (int) processor.singers.singers.size();
        // The number comes from the count alone: with two singers the suggestion is "Singer 3". If
        // that name is already taken, submitName asks before overwriting.
        text = count == 0 ? TRANS ("Main voice") : TRANS ("Singer %n%").replace ("%n%", juce::String (count + 1));
    }
    // The false argument keeps the editor from sending a text change message for text set by code.
    nameEditor.setText (text, false);
    // setFont affects only text added later, so the text already in the editor needs this call as
    // well.
    nameEditor.applyFontToAllText (juce::Font (13.5f, juce::Font::bold));
    nameEditor.selectAll();
}

// Ends in one of three ways: an empty name stays in naming, a name held by another singer leads to
// the overwrite question, and anything else is saved at once.
void TunePage::submitName()
{
    const auto name = sanitisePresetName (nameEditor.getText());
    if (name.isEmpty())
    {
        if (isShowing())
            nameEditor.grabKeyboardFocus();
        return;
    }
    processor.reloadSingers();
    const auto* other = processor.singers.findByName (name);
    // Matching the selected singer's own name is no clash, so measuring someone again under the
    // same name saves without a question.
    if (other != nullptr && other->id != selectedSingerId)
    {
        overwriteSingerId = other->id;
        stopMeasuring();
        singerState = SingerState::confirmOverwrite;
        // Locked because saveVoiceRange reads the name from the editor again once the overwrite is
        // confirmed.
        showNameEditor (false);
        layoutSingerRow();
        repaint();
        return;
    }
    saveVoiceRange (selectedSingerId);
}

// Saves the result under the given id, which is empty for a new singer. An empty return value from
// saveSingerRange is taken as failure and leads back to naming, with the measured range still held
// for another try.
void TunePage::saveVoiceRange (const juce::String& singerId)
{
    const auto name = sanitisePresetName (nameEditor.getText());
    const auto saved = processor.saveSingerRange (singerId, name, resultRange, resultComfort);
    // Set on success and on failure alike. lastSavedName tells the two apart: filled means saved,
    // empty means the save failed.
    lastSaveTime = nowMs();
    stopMeasuring();
    if (saved.isNotEmpty())
    {
        lastSavedName = name;
        overwriteSingerId = {};
        singerState = SingerState::idle;
        hideNameEditor();
    }
    else
    {
        lastSavedName = {};
        singerState = SingerState::naming;
        prepareNaming();
        showNameEditor (true);
    }
    layoutSingerRow();
    repaint();
}

// layoutSingerRow sizes the button from this text, so the row has to be laid out again whenever
// the state changes the label.
juce::String TunePage::primaryLabel() const
{
    switch (singerState)
    {
        case SingerState::idle:             return activeSinger() != nullptr ? TRANS ("Measure again") : TRANS ("Measure");
        case SingerState::measuring:        return TRANS ("Cancel");
        case SingerState::naming:           return TRANS ("Save voice");
        case SingerState::confirmOverwrite: return TRANS ("Overwrite");
    }
    return {};
}

// An empty text means there is no second button: layoutSingerRow then leaves its rectangle empty
// and paintPill draws nothing.
juce::String TunePage::secondaryLabel() const
{
    switch (singerState)
    {
        case SingerState::naming:           return TRANS ("Measure again");
        case SingerState::confirmOverwrite: return TRANS ("Use another name");
        case SingerState::idle:
        case SingerState::measuring:        break;
    }
    return {};
}

void TunePage::clickSingerPrimary()
{
    switch (singerState)
    {
        case SingerState::idle:
            // Starting from idle measures for the active singer, so the new range is offered under
            // their name.
            startMeasuring (mainwindow::getActiveSingerId (processor));
            break;
        case SingerState::measuring:
            // Cancelling only stops and hides; nothing has been saved by this point, so stored
            // singers are untouched.
            stopMeasuring();
            singerState = SingerState::idle;
            hideNameEditor();
            layoutSingerRow();
            repaint();
            break;
        case SingerState::naming:           submitName(); break;
        // Uses the id of the singer who already has this name, not the selected one, so the range
        // goes into the existing entry.
        case SingerState::confirmOverwrite: saveVoiceRange (overwriteSingerId); break;
    }
}

void TunePage::clickSingerSecondary()
{
    if (singerState == SingerState::naming)
    {
        startMeasuring (selectedSingerId);
    }
    else if (singerState == SingerState::confirmOverwrite)
    {
        // Goes back to naming with the measured range kept. The editor is refilled with the
        // suggested name, so the clashing text is gone.
        enterNaming();
        nameEditor.selectAll();
    }
}

void TunePage::showSingerMenu()
{
    juce::PopupMenu menu;
    int id = 1;
    for (const auto& s : processor.singers.singers)
    {
        auto label = s.name;
        if (s.id == processor.singers.main)
            label << "  (" << TRANS ("main voice") << ")";
        // Ids are list positions plus one, because a popup menu returns 0 when it is dismissed.
        // singerMenuChosen subtracts the one again.
        menu.addItem (id++, label, true, s.id == selectedSingerId);
    }
    if (! processor.singers.singers.empty())
        menu.addSeparator();
    menu.addItem (newSingerItem, TRANS ("New singer"), true, selectedSingerId.isEmpty());
    menu.setLookAndFeel (&lookAndFeel);

    // The menu runs asynchronously and the page may be deleted while it is open. The safe pointer
    // then turns null and the callback does nothing.
    juce::Component::SafePointer<TunePage> page (this);
    // The extra 38 pixels are the 32 of the menu button plus the 6 of the gap, so the menu spans
    // the editor and its button.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&nameEditor)
                            .withMinimumWidth (nameEditor.getWidth() + 38),
                        [page] (int result) {
                            if (page != nullptr && result != 0)
                                page->singerMenuChosen (result);
                        });
}

void TunePage::singerMenuChosen (int id)
{
    if (id == newSingerItem)
        selectedSingerId = {};
    else if (id >= 1 && id <= (int) processor.singers.singers.size())
        selectedSingerId = processor.singers.singers[(size_t) (id - 1)].id;
    else
        return;
    prepareNaming();
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    repaint();
}

// Places the controls from right to left, with a as the width still free. With 576 free, a primary
// of 96 and a secondary of 120, naming leaves 344 after the two gaps of 8. The menu button and its
// gap take 38 more, and the editor ends 306 pixels from x0. Each step takes no more than is left,
// so a can't turn negative.
void TunePage::layoutSingerRow()
{
    auto& l = layout;
    // Cleared first, so controls the current state doesn't use end up with empty rectangles, which
    // the painting code tests for.
    l.singerPrimary = l.singerSecondary = l.singerMenu = l.nameEditor = {};
    const auto row = l.singerRow;
    const int x0 = row.getX() + 12;
    int a = juce::jmax (0, row.getWidth() - 24);
    const int y = row.getY() + 10, h = juce::jmax (0, row.getHeight() - 20);
    const auto font = buttonFont();
    auto textWidth = [&] (const juce::String& s) { return (int) std::ceil (font.getStringWidthFloat (s)); };

    const int primaryWidth = juce::jmin (a, juce::jmax (textWidth (primaryLabel()) + 32, 96));
    l.singerPrimary = { x0 + a - primaryWidth, y, primaryWidth, h };
    a -= primaryWidth;
    const auto secondary = secondaryLabel();
    if (secondary.isNotEmpty())
    {
        a -= juce::jmin (a, 8);
        const int w = juce::jmin (a, juce::jmax (textWidth (secondary) + 32, 90));
        a -= w;
        l.singerSecondary = { x0 + a, y, w, h };
    }
    a -= juce::jmin (a, 8);
    if (singerState == SingerState::naming)
    {
        const int menuWidth = juce::jmin (a, 32);
        a -= menuWidth;
        l.singerMenu = { x0 + a, y, menuWidth, h };
        a -= juce::jmin (a, 6);
    }
    if (singerState == SingerState::naming || singerState == SingerState::confirmOverwrite)
    {
        const int w = juce::jmin (a, 170);
        l.nameEditor = { x0 + a - w, y, w, h };
    }
    // In states without an editor this sets empty bounds, so no old position is left behind.
    nameEditor.setBounds (l.nameEditor);
}

TunePage::SingerRowTexts TunePage::singerRowTexts() const
{
    const auto& p = lookAndFeel.palette;
    SingerRowTexts t;
    t.subtitleColour = p.textSecondary;
    const double now = nowMs();
    // A lastSaveTime of 0 means nothing has been saved yet, so no message is due.
    const bool recentSave = lastSaveTime > 0.0 && now - lastSaveTime < messageLifeMs;
    switch (singerState)
    {
        case SingerState::idle:
            if (const auto* singer = activeSinger())
            {
                t.title = TRANS ("Voice range") + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + singer->name;
                t.subtitle = TRANS ("Comfortable %1 - reach %2")
                                 .replace ("%1", voiceRangeText (singer->comfort))
                                 .replace ("%2", voiceRangeText (singer->range));
            }
            else
            {
                t.title = TRANS ("Voice range");
                t.subtitle = TRANS ("Sing a few lines of any song and Mirel suggests the beat key that suits you");
            }
            if (recentSave && lastSavedName.isNotEmpty())
            {
                t.subtitle = TRANS ("Saved for %1. The Transpose box now suggests a key for them.").replace ("%1", lastSavedName);
                t.subtitleColour = p.accentGreen;
            }
            break;
        case SingerState::measuring:
            t.title = TRANS ("Listening - sing a few lines, any song you know");
            // The hints are ordered by urgency: a muted mic comes first, since no advice about
            // singing helps until it is on. Then comes the narrow melody, and only after that the
            // range heard so far.
            if (processor.controls.micMuted.load())
            {
                t.subtitle = TRANS ("Your mic is muted: turn it on to be heard");
                t.subtitleColour = p.accentAmber;
            }
            else if (measurement.tooNarrow)
            {
                t.subtitle = TRANS ("Sing a melody that goes up and down, not one held note");
                t.subtitleColour = p.accentAmber;
            }
            else if (measurement.high90 > measurement.low10)
            {
                t.subtitle = TRANS ("Heard so far: %1").replace ("%1", voiceRangeText ({ measurement.low10, measurement.high90 }));
            }
            else
            {
                t.subtitle = TRANS ("Pauses are fine: only the notes you sing count");
            }
            break;
        case SingerState::naming:
            t.title = TRANS ("Your range: %1").replace ("%1", voiceRangeText (resultRange));
            // A recent save without a name is a failed one, as saveVoiceRange clears lastSavedName
            // in that case.
            if (recentSave && lastSavedName.isEmpty())
                t.subtitle = TRANS ("Voice range not saved");
            else
                t.subtitle = TRANS ("Comfortable %1 - save it under a name").replace ("%1", voiceRangeText (resultComfort));
            break;
        case SingerState::confirmOverwrite:
        {
            const auto* other = processor.singers.findById (overwriteSingerId);
            // The singer may have vanished from the list by now, so the text in the editor stands
            // in for the name.
            t.title = TRANS ("\"%1\" already exists").replace ("%1", other != nullptr ? other->name : nameEditor.getText());
            t.subtitle = TRANS ("Overwrite their saved range with the one you just sang?");
            t.subtitleColour = p.accentAmber;
            break;
        }
    }
    // Any subtitle given a colour of its own is also set in bold, so a new message needs only its
    // colour.
    t.subtitleBold = t.subtitleColour != p.textSecondary;
    return t;
}

// Picks the band of notes to tint for the current state: what has been sung so far, the new
// comfort zone, or the active singer's stored one. If none applies, the default zone is returned
// with an empty label. The label pointer may be null.
NoteRange TunePage::rangeZone (juce::String* label) const
{
    juce::String text;
    NoteRange zone;
    if (singerState == SingerState::measuring && measurement.high90 > measurement.low10)
    {
        zone = { measurement.low10, measurement.high90 };
        text = TRANS ("Sung so far");
    }
    else if (singerState == SingerState::naming || singerState == SingerState::confirmOverwrite)
    {
        zone = resultComfort;
        text = TRANS ("Comfortable zone");
    }
    else if (singerState == SingerState::idle)
    {
        if (const auto* singer = activeSinger())
        {
            zone = singer->comfort;
            text = TRANS ("%1's comfortable zone").replace ("%1", singer->name);
        }
    }
    if (label != nullptr)
        *label = text;
    return zone;
}

void TunePage::paintRangeZone (juce::Graphics& g, juce::Rectangle<float> P, float lo, float hi) const
{
    juce::String label;
    const auto zone = rangeZone (&label);
    // Skips an empty or reversed zone, and a window that would make yOf divide by zero.
    if (! (zone.low < zone.high) || ! (hi > lo))
        return;
    const auto& p = lookAndFeel.palette;
    auto yOf = [&] (float v) { return P.getY() + P.getHeight() - (v - lo) / (hi - lo) * P.getHeight(); };
    // Half a semitone is added at both ends so the outermost notes get their whole lane. A zone of
    // 55 to 62 is painted from 54.5 to 62.5, cut to the plot.
    const float top = juce::jmax (P.getY(), yOf (zone.high + 0.5f));
    const float bottom = juce::jmin (P.getBottom(), yOf (zone.low - 0.5f));
    // After cutting, a zone that lies wholly above or below the visible window has no height left.
    if (! (top < bottom))
        return;
    g.setColour (p.accentGreen.withAlpha (p.isDark ? 0.07f : 0.06f));
    g.fillRect (P.getX(), top, P.getWidth(), bottom - top);
    g.setColour (p.accentGreen.withAlpha ((juce::uint8) 0x73));
    // An edge line marks a real limit of the zone. Where the zone runs on past the top of the
    // plot, no line is drawn.
    if (top > P.getY() + 0.5f)
        g.fillRect (P.getX(), top, P.getWidth(), 1.0f);
    if (bottom < P.getBottom())
        g.fillRect (P.getX(), bottom - 1.0f, P.getWidth(), 1.0f);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (p.accentGreen.withAlpha ((juce::uint8) 0xD9));
    // The 18 pixels keep the label below the legend, which takes up the top of the plot. The
    // bottom limit is applied last and wins: with the plot top at 0 and the band ending at 20, the
    // label sits at 4.
    const float y = juce::jmin (juce::jmax (P.getY() + 18.0f, top + 2.0f), bottom - 16.0f);
    g.drawText (label, juce::Rectangle<float> (P.getX() + 8.0f, y, 240.0f, 14.0f), juce::Justification::centredLeft, false);
}

void TunePage::paintPill (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool filled, bool hovered) const
{
    // Lets paintSingerRow pass both buttons without checking whether the state shows them.
    if (area.isEmpty())
        return;
    const auto& p = lookAndFeel.palette;
    const auto r = area.toFloat();
    const float radius = r.getHeight() / 2.0f;
    if (filled)
    {
        const float k = hovered ? 0.9f : 1.0f;
        g.setGradientFill (juce::ColourGradient (p.accentBlue.withMultipliedAlpha (k), r.getTopLeft(),
                                                 p.accentCyan.withMultipliedAlpha (k), r.getBottomRight(), false));
        g.fillRoundedRectangle (r, radius);
        g.setColour (p.onAccent);
    }
    else
    {
        g.setColour (hovered ? p.cardBgBottom : p.comboBg);
        g.fillRoundedRectangle (r, radius);
        g.setColour (hovered ? p.accentBlue.withAlpha ((juce::uint8) 0x99) : p.comboBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
        g.setColour (p.textPrimary);
    }
    g.setFont (buttonFont());
    g.drawFittedText (text, area.reduced (10, 0), juce::Justification::centred, 1);
}

void TunePage::paintSingerRow (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    const auto row = layout.singerRow;
    const auto rowF = row.toFloat();
    const bool measuring = singerState == SingerState::measuring;
    g.setColour (measuring ? p.cardBgTop.interpolatedWith (p.accentGreen, p.isDark ? 0.07f : 0.04f) : p.cardBgTop);
    g.fillRoundedRectangle (rowF, 10.0f);
    g.setColour (measuring ? p.accentGreen.withAlpha ((juce::uint8) 0x8C) : p.cardBorder);
    g.drawRoundedRectangle (rowF.reduced (0.5f), 10.0f, 1.0f);

    // A wave from 0 to 1 that repeats about once a second, as 0.006 per millisecond completes a
    // turn in roughly 1047 ms. It swells the disc from 30 to 34 pixels and brightens it; outside
    // measuring it rests at 0.
    const float t = measuring ? 0.5f + 0.5f * (float) std::sin (0.006 * nowMs()) : 0.0f;
    const float d = 30.0f + 4.0f * t;
    const juce::Point<float> centre ((float) row.getX() + 27.0f, rowF.getCentreY());
    g.setColour (p.accentGreen.withAlpha (0.14f + 0.12f * t));
    g.fillEllipse (centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);
    StudioIcons::drawIcon (g, 59, juce::Rectangle<float> (15.0f, 15.0f).withCentre (centre), p.accentGreen, 1.9f);

    const auto texts = singerRowTexts();
    int right = layout.singerPrimary.getX();
    // The texts end 12 pixels before the leftmost control. The editor is tested first because it
    // is placed furthest left.
    if (! layout.nameEditor.isEmpty())
        right = layout.nameEditor.getX();
    else if (! layout.singerSecondary.isEmpty())
        right = layout.singerSecondary.getX();
    const int x = row.getX() + 54, w = juce::jmax (0, right - 12 - x);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.setColour (p.textPrimary);
    g.drawFittedText (texts.title, x, row.getY() + 8, w, 18, juce::Justification::centredLeft, 1);
    g.setFont (juce::Font (11.5f, texts.subtitleBold ? juce::Font::bold : juce::Font::plain));
    g.setColour (texts.subtitleColour);
    g.drawFittedText (texts.subtitle, x, row.getY() + 26, w, 18, juce::Justification::centredLeft, 1);

    if (measuring)
    {
        const juce::Rectangle<float> track ((float) row.getX() + 12.0f, (float) row.getBottom() - 5.0f,
                                            (float) juce::jmax (0, row.getWidth() - 24), 3.0f);
        g.setColour (p.knobTrack);
        g.fillRoundedRectangle (track, 1.5f);
        const float fraction = measureProgress();
        // The gradient runs over the whole track, not the filled part, so the colours stay in
        // place while the bar grows.
        g.setGradientFill (juce::ColourGradient (p.accentGreen, track.getTopLeft(), p.accentCyan, track.getTopRight(), false));
        g.fillRoundedRectangle (track.withWidth (fraction * track.getWidth()), 1.5f);
    }

    const bool hasActive = activeSinger() != nullptr;
    // The filled look marks the step that moves things forward. Cancel and measuring an already
    // known singer again get the plain look.
    const bool filled = singerState == SingerState::naming || singerState == SingerState::confirmOverwrite
                        || (singerState == SingerState::idle && ! hasActive);
    paintPill (g, layout.singerPrimary, primaryLabel(), filled, hoverTarget == HoverTarget::singerPrimary);
    paintPill (g, layout.singerSecondary, secondaryLabel(), false, hoverTarget == HoverTarget::singerSecondary);
    if (! layout.singerMenu.isEmpty())
    {
        const bool hovered = hoverTarget == HoverTarget::singerMenu;
        const auto r = layout.singerMenu.toFloat();
        g.setColour (hovered ? p.cardBgBottom : p.comboBg);
        g.fillRoundedRectangle (r, 7.0f);
        g.setColour (hovered ? p.accentBlue.withAlpha ((juce::uint8) 0x99) : p.comboBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
        StudioIcons::drawIcon (g, 102, juce::Rectangle<float> (14.0f, 14.0f).withCentre (r.getCentre()), p.textSecondary, 1.8f);
    }
}

float TunePage::measureProgress() const
{
    // 12 seconds is the time measureVoiceRange needs before it can be ready, so the two numbers
    // belong together. After 3 seconds the bar is at 0.25. It stays full if the singing goes on
    // longer because the spread is too small.
    return juce::jlimit (0.0f, 1.0f, measurement.seconds / 12.0f);
}
