/*
 * Builds the editor page for one equaliser, either the six voice bands or the eight music bands,
 * chosen once by the constructor flag. layoutPage computes every rectangle into layout, and both
 * the painting code and hoverAt read it, so what is drawn and what is clicked stay in step. A
 * click becomes a parameter write through setParameter, while the knobs write through slider
 * attachments that selectBand binds to the selected band. Painting reads the bands back from the
 * processor rather than from a copy, and a 50 ms timer repaints, so changes made elsewhere show up
 * too. The header with the switch, profile picker and compare button exists only in music mode.
 */
#include "ui/pages/EqPage.h"

#include "ModernLookAndFeel.h"
#include "dsp/ParamIDs.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "dsp/MusicEqProfiles.h"
#include "presets/PresetFavorites.h"
#include "presets/SpeakerProfileEntries.h"
#include "ui/HelpFooter.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "presets/ui/PresetPicker.h"
#include "ui/pages/MusicTools.h"

#include <cmath>

namespace
{
// Indexed by the filter type number, so the order must match the cases in typeDescription and
// isCut. NEEDS_TRANS only marks the literals; typeName translates them at the moment of use.
const char* const typeNames[] = { NEEDS_TRANS ("Low Cut"), NEEDS_TRANS ("Low Shelf"), NEEDS_TRANS ("Bell"),
                                  NEEDS_TRANS ("High Shelf"), NEEDS_TRANS ("High Cut") };

// The clamp keeps an out-of-range type from reading past the table: 7 gives the last name, -1 the
// first.
juce::String typeName (int type) { return TRANS (typeNames[juce::jlimit (0, 4, type)]); }
// The two cut types have no gain, so the page disables the gain knob for them and shows a slope or
// a dash in place of a dB value.
bool isCut (int type) { return type == 0 || type == 4; }
// Rounded up so that a box sized from this is not a fraction of a pixel too narrow for its text.
int textWidth (const juce::String& t, const juce::Font& f) { return (int) std::ceil (f.getStringWidthFloat (t)); }
// The literal holds bytes beyond ASCII, which a juce::String made from a plain char pointer does
// not accept, hence the explicit UTF-8 pointer.
const juce::String dotSeparator() { return juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")); }

juce::String typeDescription (int type)
{
    switch (type)
    {
        case 0: return TRANS ("Low Cut: removes everything below the point (rumble, stage thumps)");
        case 1: return TRANS ("Low Shelf: raises or lowers the whole low end below the point");
        case 3: return TRANS ("High Shelf: raises or lowers the whole top end above the point");
        case 4: return TRANS ("High Cut: removes everything above the point (hiss, harshness)");
        // Type 2 lands here, and so does a number outside 0 to 4.
        default: return TRANS ("Bell: raises or lowers a range around the point; Q sets how wide");
    }
}
} // namespace

// The order matters: selectBand needs the graph, and setSize at the end triggers resized and with
// it layoutPage, which uses the graph, the footer, the chip and noteShown. Create new child
// components before setSize if layoutPage places them.
EqPage::EqPage (LarimonAudioProcessor& p, ModernLookAndFeel& l, bool isMusic) : processor (p), lf (l), music (isMusic)
{
    graph = std::make_unique<EqGraph> (processor, lf, true, music ? EqGraph::musicMode : EqGraph::voiceMode);
    graph->onBandSelected = [this] (int band) { selectBand (band); };
    // The handler is looked up when an edit arrives, so an owner may assign onChange after the
    // page is built.
    graph->onChange = [this] {
        if (onChange)
            onChange();
    };
    addAndMakeVisible (*graph);

    if (music)
        footer = std::make_unique<HelpFooter> (
            &lf,
            NEEDS_TRANS ("Shapes the music only, not your voice: what you hear through Mirel, the speakers, the stream and "
                         "recordings. It follows your speakers and room, not the vocal preset."),
            std::vector<HelpFooter::Link> { { NEEDS_TRANS ("Music EQ guide"), "music-eq" },
                                            { NEEDS_TRANS ("Speaker profiles"), "speaker-profiles" } },
            true, 20);
    else
        footer = std::make_unique<HelpFooter> (
            &lf,
            NEEDS_TRANS ("Shapes your mic voice only, not the music, in the stream, headphones and recordings. Drag a "
                         "point, then fine-tune with the knobs."),
            std::vector<HelpFooter::Link> { { NEEDS_TRANS ("EQ & de-esser guide"), "eq-de-esser" } }, true, 20);
    addAndMakeVisible (*footer);

    for (auto& k : knobs)
    {
        k.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The sweep runs from 1.22 pi to 2.78 pi, evenly around 2 pi (straight up), which is about
        // 281 degrees of travel with the gap at the bottom.
        k.setRotaryParameters (juce::MathConstants<float>::pi * 1.22f, juce::MathConstants<float>::pi * 2.78f, true);
        // The hover test also lets scroll-wheel turns count, not only drags. Capturing k by
        // reference works because the knobs are members of the page.
        k.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        // Only the user's own turns count: re-attaching and parameter echoes do not.
        k.onValueChange = [this, &k] {
            if (! attaching && k.isMouseOverOrDragging() && onChange)
                onChange();
        };
        addAndMakeVisible (k);
    }

    if (music)
    {
        chip = std::make_unique<ToolsChip> (processor, lf);
        chip->onClick = [this] {
            if (onOpenMusicTools)
                onOpenMusicTools();
        };
        addAndMakeVisible (*chip);
        // Set before the first layout, because layoutPage reserves room for the headphones note
        // only when this is true.
        noteShown = processor.controls.outputRoute.load() == LarimonAudioProcessor::routeMusicDirect;
        profileText = profileLabel();
    }
    // Band indices start at 0, so the music page opens on the band labelled 5 and the voice page
    // on the one labelled 1.
    selectBand (music ? 4 : 0);
    setSize (860, 562);
    startTimer (50);
}

// Closing the page while the compare button is held must not leave the processor in compare mode,
// so the hold is released here. The attachments are dropped explicitly while the knobs they listen
// to still exist.
EqPage::~EqPage()
{
    stopTimer();
    releaseCompare();
    picker.reset();
    for (auto& a : attachments)
        a.reset();
}

// This and the next two helpers are where the voice and music band sets part ways. Code that goes
// through them works for both modes without checking music itself.
juce::String EqPage::bandId (int band, const char* suffix) const
{
    return music ? musicEqParamId (band, suffix) : voiceEqParamId (band, suffix);
}

EqBand EqPage::currentBand (int band) const
{
    return music ? processor.equaliserBands.getMusicEqBand (band) : processor.equaliserBands.getVoiceEqBand (band);
}

EqBand EqPage::defaultBand (int band) const
{
    return music ? defaultMusicEqBand (band) : MultiBandEq::defaultVoiceBand (band);
}

// Parameters hold floats, so a switch counts as on above 0.5. An unknown id reads as off.
bool EqPage::flagOn (const char* id) const
{
    auto* raw = processor.parameters.getRawParameterValue (id);
    return raw != nullptr && raw->load() > 0.5f;
}

// Only the Music EQ has a master switch here; the voice page counts as enabled at all times.
// Painting uses this to grey the band cells.
bool EqPage::enabled() const { return ! music || flagOn (ParamIDs::MUSIC_EQ_ON); }

// Takes the value in real units (Hz, dB, type number) and converts it to the 0 to 1 range that
// setValueNotifyingHost expects. The begin and end calls make each write a complete gesture for
// the host. An unknown id is ignored.
void EqPage::setParameter (const juce::String& id, float value)
{
    if (auto* param = processor.parameters.getParameter (id))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (value));
        param->endChangeGesture();
    }
}

// Makes one band current for the graph, the knobs and the lower controls. The index is clamped, so
// an out-of-range request picks the nearest band.
void EqPage::selectBand (int band)
{
    selected = juce::jlimit (0, getBandCount() - 1, band);
    graph->selectedBand = selected;
    graph->repaint();
    // Binding a knob moves it to the new band's value and fires onValueChange. The flag holds
    // until this method returns, so selecting a band is not reported as an edit.
    const juce::ScopedValueSetter<bool> quiet (attaching, true);
    // All old attachments go before any new one is made. The assignment below builds the new
    // attachment first and destroys the old one after, so a surviving old one would copy the new
    // band's values into the previous band.
    for (auto& a : attachments)
        a.reset();
    // This order fixes the meaning of the knobs: 0 is frequency, 1 is gain, 2 is Q. The return
    // values below, the timer and the value texts in paint rely on it.
    const char* suffixes[] = { ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN, ParamIDs::BAND_Q };
    for (size_t k = 0; k < 3; ++k)
        attachments[k] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameters, bandId (selected, suffixes[k]), knobs[k]);
    // Set after the attachments, since creating one installs its own double-click value on the
    // slider. Alt-click resets as well as double-click, and the gain knob returns to 0 dB.
    const auto d = defaultBand (selected);
    knobs[0].setDoubleClickReturnValue (true, d.frequency, juce::ModifierKeys::altModifier);
    knobs[1].setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    knobs[2].setDoubleClickReturnValue (true, d.q, juce::ModifierKeys::altModifier);
    repaint();
}

// Uses fewer decimals as the number grows: 850 gives "850 Hz", 2500 gives "2.50 kHz" and 12500
// gives "12.5 kHz".
juce::String EqPage::frequencyText (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    return juce::String (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
}

juce::String EqPage::gainText (float db)
{
    // The 0.05 threshold matches the one shown decimal: 3 gives "+3.0 dB", while 0.04 gives "0.0
    // dB" with no plus sign. Negative values bring their own minus.
    return (db > 0.05f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String EqPage::qText (float q) { return juce::String (q, 2); }

juce::String EqPage::headphonesNoteText()
{
    return TRANS ("Your headphones hear the original music straight from the computer, not through Mirel. The Music EQ "
                  "still shapes the stream and recordings, but you won't hear it in the headphones.");
}

// An empty key and a key that is not in the profile table both give the invitation to choose. The
// timer compares this text with profileText to notice a changed profile, edited state or language.
juce::String EqPage::profileLabel() const
{
    const auto key = processor.equaliserBands.getMusicEqProfile();
    const auto* row = key.isEmpty() ? nullptr : findMusicEqProfile (key);
    if (row == nullptr)
        return TRANS ("Choose a speaker profile");
    auto text = TRANS (row->name);
    if (processor.equaliserBands.isMusicEqProfileEdited())
        text << dotSeparator() << TRANS ("edited");
    return text;
}

void EqPage::toggleProfilePicker()
{
    // The picker object stays around after it is closed, so a non-null pointer does not mean it is
    // open. It must also be visible and attached to a parent.
    if (picker != nullptr && picker->isVisible() && picker->getParentComponent() != nullptr)
    {
        picker->dismiss();
        return;
    }
    showPicker();
}

void EqPage::showPicker()
{
    PresetPicker::Labels labels;
    labels.placeholder = TRANS ("Search speaker profiles");
    labels.emptyFavourites = TRANS ("Click a star to keep a profile here");
    labels.noMatch = TRANS ("No profile matches \"%1\"");
    // The first name is left blank, so the four speaker groups 0 to 3 take positions 1 to 4 in the
    // list.
    labels.groupNames.add ({});
    for (int g = 0; g < 4; ++g)
        labels.groupNames.add (speakerProfileGroupTitle (g));
    labels.showSaveFooter = labels.editableUserGroup = labels.showNewBadge = false;

    // The old picker is destroyed first; assigning over it would build the second one while the
    // first still exists.
    picker.reset();
    picker = std::make_unique<PresetPicker> (lf);
    picker->setLabels (labels);
    // The callbacks hold a weak reference and do nothing once the page is gone.
    juce::WeakReference<EqPage> weak (this);
    picker->onChoose = [weak] (int index) {
        auto* page = weak.get();
        // Profile entries are numbered from 100, so index 103 means row 3 of musicEqProfiles.
        // Other indices are ignored, which also guards the array access below.
        if (page == nullptr || index < 100 || index >= 100 + numMusicEqProfiles)
            return;
        page->processor.equaliserBands.applyMusicEqProfile (musicEqProfiles[(size_t) (index - 100)].id);
        // The new name may wrap onto more lines and make the header taller, so a repaint alone
        // would not be enough. The layout also refreshes profileText.
        page->layoutPage();
        page->repaint();
    };
    picker->onToggleFavourite = [weak] (const juce::String& id) {
        auto* page = weak.get();
        if (page == nullptr)
            return;
        // The favourite is stored first and the list rebuilt from scratch afterwards, so the
        // entries reflect the new star. The current row is worked out again for the new list.
        toggleFavorite (id, presetFavoritesFile());
        if (page->picker != nullptr)
            page->picker->setItems (buildSpeakerProfileEntries(),
                                    currentSpeakerProfileIndex (page->processor.equaliserBands.getMusicEqProfile()));
    };
    picker->setItems (buildSpeakerProfileEntries(), currentSpeakerProfileIndex (processor.equaliserBands.getMusicEqProfile()));
    picker->showAt (*this, layout.profile, false);
}

void EqPage::resized() { layoutPage(); }

// Places everything from the current size, mode and texts. It runs on resize, after a profile is
// chosen, and from the timer when the note or profile label changes.
void EqPage::layoutPage()
{
    const int W = getWidth(), H = getHeight();
    const int n = getBandCount();
    // Clearing everything leaves the music-only rectangles empty on the voice page. An empty
    // rectangle contains no point, so hoverAt can test them without asking for the mode.
    layout = {};
    int b = 0;
    if (music)
    {
        // Sized for both captions, including the one shown only while the button is held, because
        // pressing it does not run the layout again. The 50 covers the 34 px icon margin plus
        // space on the right.
        const int c = juce::jmax (190, 50 + textWidth (TRANS ("Compare before / after"), juce::Font (13.0f, juce::Font::bold)),
                                  50 + textWidth (TRANS ("Now: the music without EQ"), juce::Font (10.5f, juce::Font::bold)));
        profileText = profileLabel();
        // The profile box gets what is left: at width 860 with a 190 px compare button, t is 408.
        // It spans 250 to 658, and the button starts at 670 after a 12 px gap.
        const int t = W - c - 262;
        // The wrapping width t - 56 and this font must match the drawing in paintHeader, or a long
        // name would be cut off. The 26 px added next cover the caption line above the name.
        const int a = mrlive::kit::textHeight (profileText, juce::Font (13.0f, juce::Font::bold), t - 56);
        const int u = juce::jmax (40, a + 26);
        layout.musicSwitch = { 0, (u - 32) / 2 + 2, 230, 32 };
        layout.profile = { 250, 2, t, u };
        layout.compare = { W - c, 2, c, u };
        b = juce::jmax (44, u + 8);
        if (noteShown)
        {
            // Measured with the same font and the same 234 px deduction that drawNote uses. Change
            // both together.
            const int nh = juce::jmax (44, mrlive::kit::textHeight (headphonesNoteText(), juce::Font (12.5f), W - 234) + 18);
            layout.note = { 0, b, W, nh };
            b += nh + 8;
        }
    }
    // The music graph normally ends at 268 and is pushed down only when the header leaves it less
    // than 150 px. With a one-line profile and a 44 px note, b is 100, so the graph still ends at
    // 268 and is 168 px high.
    const int o = music ? juce::jmax (268, b + 150) : 290;
    layout.graph = { 0, b, W, o - b };
    graph->setBounds (layout.graph);
    if (chip != nullptr)
    {
        const int A = textWidth (chip->getText(), juce::Font (12.0f, juce::Font::bold)) + 58;
        layout.chip = { layout.graph.getRight() - A - 10, b + 8, A, 26 };
        chip->setBounds (layout.chip);
        // The chip overlaps the graph's top right corner and has to stay above it. Passing false
        // avoids taking the keyboard focus.
        chip->toFront (false);
    }
    const int g = music ? 6 : 8;
    // Integer division, so a few pixels may stay unused at the right. At width 860, eight music
    // cells are (860 - 42) / 8 = 102 px wide and six voice cells are (860 - 40) / 6 = 136 px.
    const int C = (W - (n - 1) * g) / n;
    const int h = music ? 74 : 52;
    for (int i = 0; i < n; ++i)
    {
        layout.cells[(size_t) i] = { i * (C + g), o + 12, C, h };
        layout.power[(size_t) i] = { layout.cells[(size_t) i].getRight() - 28, o + 18, 22, 22 };
    }
    // Both modes normally meet at the same height: 268 + 12 + 74 + 18 for music and 290 + 12 + 52
    // + 18 for voice are both 372.
    const int y1 = o + 12 + h + 18;
    for (int k = 0; k < 5; ++k)
        layout.types[(size_t) k] = { 92 * k, y1, 88, 30 };
    layout.bandSwitch = { 0, y1 + 42, 120, 32 };
    layout.resetBand = { 128, y1 + 42, 140, 32 };
    // The five type buttons end at 456 and the knobs start at 476. At width 860 each knob cell is
    // 384 / 3 = 128 px wide, with the 72 px knob centred in it.
    const int K = (W - 476) / 3;
    for (int k = 0; k < 3; ++k)
    {
        layout.knobCells[(size_t) k] = { 476 + k * K, y1 - 6, K, 150 };
        layout.knobs[(size_t) k] = { 476 + k * K + K / 2 - 36, y1 - 6 + 4, 72, 72 };
        knobs[(size_t) k].setBounds (layout.knobs[(size_t) k]);
    }
    const int F = 36;
    layout.footer = { 0, H - F, W, F };
    footer->setBounds (layout.footer);
    layout.info = { 0, y1 + 84, 456, juce::jmax (20, H - F - y1 - 90) };
    // An attached picker is shown again at the new profile box, otherwise it would stay where the
    // old one was.
    if (picker != nullptr && picker->getParentComponent() != nullptr)
        picker->showAt (*this, layout.profile, false);
}

void EqPage::timerCallback()
{
    // The type can change without a click on this page, for example from the host, so the gain
    // knob's state is refreshed on each tick.
    const auto band = currentBand (selected);
    const bool gainOn = ! isCut (band.type);
    knobs[1].setEnabled (gainOn);
    knobs[1].setAlpha (gainOn ? 1.0f : 0.35f);
    if (! music)
    {
        // On the voice page only the part below the graph shows live band values, so the area
        // above is left out of the repaint.
        repaint (0, layout.graph.getBottom(), getWidth(), getHeight() - layout.graph.getBottom());
        return;
    }
    const bool note = processor.controls.outputRoute.load() == LarimonAudioProcessor::routeMusicDirect;
    // noteShown must be updated before layoutPage reads it, and layoutPage itself stores the new
    // profileText. After that both comparisons match again and the next tick does not repeat the
    // layout.
    if (note != noteShown || profileLabel() != profileText)
    {
        noteShown = note;
        layoutPage();
    }
    repaint();
}

// Finds the control under the mouse and stores it in hover and hoverIndex, which mouseDown acts on
// and paint highlights. The index is a band or a filter type, and -1 for targets that stand alone.
void EqPage::hoverAt (juce::Point<int> p)
{
    auto target = HoverTarget::none;
    int index = -1;
    for (int i = 0; i < getBandCount() && target == HoverTarget::none; ++i)
    {
        // The power button lies inside its band's cell, so it is tested first; the other way round
        // the cell would swallow its clicks.
        if (layout.power[(size_t) i].contains (p))
            target = HoverTarget::bandPower, index = i;
        else if (layout.cells[(size_t) i].contains (p))
            target = HoverTarget::band, index = i;
    }
    for (int k = 0; k < 5 && target == HoverTarget::none; ++k)
        if (layout.types[(size_t) k].contains (p))
            target = HoverTarget::filterType, index = k;
    if (target == HoverTarget::none)
    {
        if (layout.bandSwitch.contains (p))
            target = HoverTarget::bandSwitch;
        else if (layout.resetBand.contains (p))
            target = HoverTarget::resetBand;
        else if (layout.musicSwitch.contains (p))
            target = HoverTarget::musicEqSwitch;
        else if (layout.compare.contains (p))
            target = HoverTarget::compare;
        else if (layout.profile.contains (p))
            target = HoverTarget::profile;
    }
    // Repainting and changing the cursor only on a real change keeps plain mouse movement cheap.
    if (target != hover || index != hoverIndex)
    {
        hover = target;
        hoverIndex = index;
        setMouseCursor (target != HoverTarget::none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void EqPage::mouseMove (const juce::MouseEvent& e) { hoverAt (e.getPosition()); }

void EqPage::mouseExit (const juce::MouseEvent&)
{
    hover = HoverTarget::none;
    hoverIndex = -1;
    repaint();
}

void EqPage::mouseDown (const juce::MouseEvent& e)
{
    // Refreshes the target from the click position, since a press may arrive without a mouse move
    // before it.
    hoverAt (e.getPosition());
    const auto band = currentBand (selected);
    auto changed = [this] {
        if (onChange)
            onChange();
    };
    switch (hover)
    {
        case HoverTarget::band: selectBand (hoverIndex); break;
        case HoverTarget::bandPower:
            // Switches the clicked band without selecting it, so the knobs stay on the current
            // one.
            setParameter (bandId (hoverIndex, ParamIDs::BAND_ON), currentBand (hoverIndex).on ? 0.0f : 1.0f);
            changed();
            break;
        case HoverTarget::filterType:
            setParameter (bandId (selected, ParamIDs::BAND_TYPE), (float) hoverIndex);
            changed();
            break;
        case HoverTarget::bandSwitch:
            setParameter (bandId (selected, ParamIDs::BAND_ON), band.on ? 0.0f : 1.0f);
            changed();
            break;
        case HoverTarget::resetBand:
        {
            // Each of the five writes is a gesture of its own, but onChange is called once, after
            // the last, so the listener sees the fully reset band.
            const auto d = defaultBand (selected);
            setParameter (bandId (selected, ParamIDs::BAND_ON), d.on ? 1.0f : 0.0f);
            setParameter (bandId (selected, ParamIDs::BAND_TYPE), (float) d.type);
            setParameter (bandId (selected, ParamIDs::BAND_FREQ), d.frequency);
            setParameter (bandId (selected, ParamIDs::BAND_GAIN), d.gain);
            setParameter (bandId (selected, ParamIDs::BAND_Q), d.q);
            changed();
            break;
        }
        case HoverTarget::musicEqSwitch: setParameter (ParamIDs::MUSIC_EQ_ON, flagOn (ParamIDs::MUSIC_EQ_ON) ? 0.0f : 1.0f); break;
        case HoverTarget::compare:
            // compareHeld records that this page started the comparison, while the flag in the
            // processor's controls passes it on. releaseCompare clears both.
            compareHeld = true;
            processor.controls.musicCompareHeld.exchange (true);
            break;
        case HoverTarget::profile: toggleProfilePicker(); break;
        case HoverTarget::none: break;
    }
    repaint();
}

void EqPage::mouseUp (const juce::MouseEvent&)
{
    // JUCE sends the release to the component that got the press, even when the mouse has moved
    // away. Testing the held state rather than the hover target ends the comparison wherever the
    // button is let go.
    if (compareHeld)
    {
        releaseCompare();
        repaint();
    }
}

void EqPage::releaseCompare()
{
    // Lets the destructor call this unconditionally: a page that is not holding the button leaves
    // the shared flag alone.
    if (! compareHeld)
        return;
    compareHeld = false;
    processor.controls.musicCompareHeld.exchange (false);
}

void EqPage::drawToggleButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool on,
                               bool over, juce::Colour colour)
{
    const auto& p = lf.palette;
    const auto area = r.toFloat();
    if (on)
    {
        // The cast selects the 0 to 255 overload of withAlpha, so 0x2E is 46 / 255, about 18
        // percent. The text below is drawn in whatever colour was set last: the band colour when
        // on, textPrimary when off.
        g.setColour (colour.withAlpha ((juce::uint8) 0x2E));
        g.fillRoundedRectangle (area, 8.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (area.reduced (0.5f), 8.0f, 1.0f);
    }
    else
    {
        g.setColour (over ? p.cardBgBottom : p.comboBg);
        g.fillRoundedRectangle (area, 8.0f);
        g.setColour (over ? p.accentBlue.withAlpha ((juce::uint8) 0x99) : p.comboBorder);
        g.drawRoundedRectangle (area.reduced (0.5f), 8.0f, 1.0f);
        g.setColour (p.textPrimary);
    }
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawFittedText (text, r.reduced (6, 0), juce::Justification::centred, 1);
}

void EqPage::drawNote (juce::Graphics& g)
{
    const auto& p = lf.palette;
    const auto r = layout.note.toFloat();
    g.setColour (p.accentAmber.withAlpha (p.isDark ? 0.12f : 0.10f));
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (p.accentAmber.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (r.reduced (0.5f), 9.0f, 1.0f);
    StudioIcons::drawIcon (g, 57, { r.getX() + 18.0f, r.getCentreY() - 8.0f, 16.0f, 16.0f }, p.accentAmber, 1.85f);
    // The text area must keep the width measured in layoutPage, the note's width less 234, or the
    // lines would wrap differently from the reserved height.
    mrlive::kit::drawText (g, headphonesNoteText(), juce::Font (12.5f), p.textPrimary,
                           { r.getX() + 56.0f, r.getY(), r.getWidth() - 234.0f, r.getHeight() },
                           juce::Justification::centredLeft);
}

void EqPage::paintHeader (juce::Graphics& g)
{
    const auto& p = lf.palette;
    const bool eqOn = flagOn (ParamIDs::MUSIC_EQ_ON);

    {
        const auto r = layout.musicSwitch;
        const float cy = (float) r.getCentreY();
        g.setColour (eqOn ? p.accentCyan : p.comboBorder);
        g.fillRoundedRectangle ((float) r.getX(), cy - 11.0f, 40.0f, 22.0f, 11.0f);
        g.setColour (juce::Colours::white);
        // The 16 px thumb sits 3 px from either end of the 40 px track: 3 when off, and 21 when
        // on, since 21 + 16 + 3 = 40.
        g.fillEllipse ((float) r.getX() + (eqOn ? 21.0f : 3.0f), cy - 8.0f, 16.0f, 16.0f);
        g.setColour (p.textPrimary.withAlpha (hover == HoverTarget::musicEqSwitch ? 1.0f : 0.92f));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (TRANS ("Music EQ"), r.withTrimmedLeft (50), juce::Justification::centredLeft, true);
    }
    auto buttonFrame = [&] (juce::Rectangle<int> r, bool over) {
        g.setColour (over ? p.cardBgBottom : p.comboBg);
        g.fillRoundedRectangle (r.toFloat(), 8.0f);
        g.setColour (over ? p.accentBlue.withAlpha (0.6f) : p.comboBorder);
        g.drawRoundedRectangle (r.toFloat().reduced (0.5f), 8.0f, 1.0f);
    };
    {
        const auto r = layout.profile;
        const float cy = (float) r.getCentreY();
        buttonFrame (r, hover == HoverTarget::profile);
        StudioIcons::drawIcon (g, 41, { (float) r.getX() + 10.0f, cy - 8.0f, 16.0f, 16.0f }, p.accentBlue, 1.85f);
        g.setColour (p.textMuted);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (TRANS ("Speaker profile"), r.getX() + 34, r.getY() + 5, r.getWidth() - 56, 14, juce::Justification::centredLeft);
        // Draws the cached text that layoutPage measured, not a fresh label, so the text always
        // fits its box. The box is a + 26 high for a text height of a, which leaves a + 1 here.
        mrlive::kit::drawText (g, profileText, juce::Font (13.0f, juce::Font::bold), p.textPrimary,
                               { (float) r.getX() + 34.0f, (float) r.getY() + 21.0f, (float) r.getWidth() - 56.0f,
                                 (float) r.getHeight() - 25.0f },
                               juce::Justification::topLeft);
        juce::Path chevron;
        const float x = (float) r.getRight();
        chevron.startNewSubPath (x - 20.0f, cy - 2.0f);
        chevron.lineTo (x - 16.0f, cy + 2.0f);
        chevron.lineTo (x - 12.0f, cy - 2.0f);
        g.setColour (p.textSecondary);
        g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    {
        const auto r = layout.compare;
        const float cy = (float) r.getCentreY();
        if (compareHeld)
        {
            g.setColour (p.accentAmber.withAlpha (0.16f));
            g.fillRoundedRectangle (r.toFloat(), 8.0f);
            g.setColour (p.accentAmber);
            g.drawRoundedRectangle (r.toFloat().reduced (0.5f), 8.0f, 1.0f);
        }
        else
            buttonFrame (r, hover == HoverTarget::compare);
        StudioIcons::drawIcon (g, 38, { (float) r.getX() + 10.0f, cy - 8.0f, 16.0f, 16.0f },
                               compareHeld ? p.accentAmber : p.accentBlue, 1.85f);
        g.setColour (p.textMuted);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (compareHeld ? TRANS ("Now: the music without EQ") : TRANS ("Hold to hear"), r.getX() + 34, r.getY() + 5,
                    r.getWidth() - 44, 14, juce::Justification::centredLeft);
        g.setColour (compareHeld ? p.accentAmber : p.textPrimary);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (TRANS ("Compare before / after"), r.getX() + 34, r.getY() + 21, r.getWidth() - 44, 18,
                    juce::Justification::centredLeft);
    }
    if (noteShown)
        drawNote (g);
}

void EqPage::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    if (music)
        paintHeader (g);

    const bool on = enabled();
    const auto sel = currentBand (selected);
    const auto selColour = EqGraph::bandColour (selected);
    for (int i = 0; i < getBandCount(); ++i)
    {
        const auto r = layout.cells[(size_t) i];
        const auto band = currentBand (i);
        // With the Music EQ switched off all cells turn grey, the selected one included, while
        // their names and values stay readable.
        const auto c = on ? EqGraph::bandColour (i) : p.textMuted;
        const bool isSel = i == selected;
        const bool over = hover == HoverTarget::band && hoverIndex == i;
        g.setColour (isSel ? c.withAlpha (p.isDark ? 0.22f : 0.12f) : over ? p.cardBgBottom : p.comboBg);
        g.fillRoundedRectangle (r.toFloat(), 9.0f);
        g.setColour (isSel ? c : p.comboBorder);
        g.drawRoundedRectangle (r.toFloat().reduced (0.5f), 9.0f, isSel ? 1.6f : 1.0f);
        const juce::Rectangle<float> dot ((float) r.getX() + (music ? 8.0f : 10.0f), (float) r.getY() + 8.0f, 18.0f, 18.0f);
        g.setColour (band.on ? c : p.textMuted);
        g.fillEllipse (dot);
        g.setColour (p.onAccent);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (juce::String (i + 1), dot, juce::Justification::centred);

        const auto nameColour = band.on ? p.textPrimary : p.textMuted;
        // The narrower music cells stack name, frequency and gain on three lines. The voice cells
        // put frequency and gain on one line under the name, and leave the gain out for cuts.
        if (music)
        {
            g.setColour (nameColour);
            g.setFont (juce::Font (11.5f, juce::Font::bold));
            g.drawText (typeName (band.type), r.getX() + 8, r.getY() + 29, r.getWidth() - 16, 14, juce::Justification::centredLeft, true);
            g.setColour (p.textSecondary);
            g.setFont (juce::Font (11.0f));
            g.drawText (frequencyText (band.frequency), r.getX() + 8, r.getY() + 44, r.getWidth() - 16, 13,
                        juce::Justification::centredLeft, true);
            g.drawText (isCut (band.type) ? TRANS ("12 dB/oct") : gainText (band.gain), r.getX() + 8, r.getY() + 57,
                        r.getWidth() - 16, 13, juce::Justification::centredLeft, true);
        }
        else
        {
            g.setColour (nameColour);
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawFittedText (typeName (band.type), r.getX() + 34, r.getY() + 6, r.getWidth() - 70, 20,
                              juce::Justification::centredLeft, 1);
            g.setColour (p.textSecondary);
            g.setFont (juce::Font (11.0f));
            auto text = frequencyText (band.frequency);
            if (! isCut (band.type))
                text << "  " << gainText (band.gain);
            g.drawFittedText (text, r.getX() + 10, r.getY() + 28, r.getWidth() - 10, r.getHeight() - 32,
                              juce::Justification::centredLeft, 1);
        }

        const auto pw = layout.power[(size_t) i].toFloat();
        if (hover == HoverTarget::bandPower && hoverIndex == i)
        {
            g.setColour (p.cardBgBottom);
            g.fillEllipse (pw);
        }
        juce::Path power;
        const auto centre = pw.getCentre().translated (0.0f, 1.0f);
        // JUCE measures these angles clockwise from the top. Since 5.683 is 2 pi - 0.6, the ring
        // stays open by 0.6 radians on each side of the top, where the stem is drawn.
        power.addCentredArc (centre.x, centre.y, 6.0f, 6.0f, 0.0f, 0.6f, 5.683f, true);
        power.startNewSubPath (pw.getCentreX(), pw.getCentreY() - 6.5f);
        power.lineTo (pw.getCentreX(), pw.getCentreY() + 0.5f);
        g.setColour (band.on ? c : p.textMuted);
        g.strokePath (power, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    for (int k = 0; k < 5; ++k)
    {
        const auto r = layout.types[(size_t) k];
        const bool current = sel.type == k;
        const bool over = hover == HoverTarget::filterType && hoverIndex == k;
        g.setColour (current ? selColour : over ? p.cardBgBottom : p.comboBg);
        g.fillRoundedRectangle (r.toFloat(), 8.0f);
        g.setColour (current ? selColour : p.comboBorder);
        g.drawRoundedRectangle (r.toFloat().reduced (0.5f), 8.0f, 1.0f);
        g.setColour (current ? p.onAccent : p.textPrimary);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawFittedText (typeName (k), r.reduced (4, 0), juce::Justification::centred, 1);
    }

    drawToggleButton (g, layout.bandSwitch,
                      TRANS ("Band %n%").replace ("%n%", juce::String (selected + 1)) + ": " + (sel.on ? TRANS ("On") : TRANS ("Off")),
                      sel.on, hover == HoverTarget::bandSwitch, selColour);
    drawToggleButton (g, layout.resetBand, TRANS ("Reset band"), false, hover == HoverTarget::resetBand, selColour);

    {
        const auto r = layout.info;
        const auto description = typeDescription (sel.type);
        // The description may wrap, so its measured height decides where the mouse hint starts, 4
        // px below it.
        const int dh = mrlive::kit::textHeight (description, juce::Font (12.0f), r.getWidth());
        mrlive::kit::drawText (g, description, juce::Font (12.0f), p.textSecondary, r.toFloat(), juce::Justification::topLeft);
        mrlive::kit::drawText (g, TRANS ("Drag a node to move it, scroll over it to change Q, double-click to switch it on/off"),
                               juce::Font (11.0f), p.textMuted, r.toFloat().withTrimmedTop ((float) dh + 4.0f),
                               juce::Justification::topLeft);
    }

    // The sliders have no text box of their own, so their values are written here from the band
    // just read. The order follows the knobs: frequency, gain, Q.
    const juce::String values[] = { frequencyText (sel.frequency), isCut (sel.type) ? juce::String ("-") : gainText (sel.gain),
                                    qText (sel.q) };
    const juce::String captions[] = { TRANS ("Freq"), TRANS ("Gain (dB)"), TRANS ("Q (width)") };
    for (int k = 0; k < 3; ++k)
    {
        const auto r = layout.knobCells[(size_t) k];
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        // The knob fills the cell from 4 to 76 px, so the value at 80 and the caption at 100 sit
        // clear of it.
        g.drawText (values[k], r.getX(), r.getY() + 80, r.getWidth(), 18, juce::Justification::centred, true);
        g.setColour (p.textSecondary);
        g.setFont (juce::Font (11.5f));
        g.drawText (captions[k], r.getX() + 4, r.getY() + 100, r.getWidth() - 8, 16, juce::Justification::centredTop, true);
    }
}
