/*
 * Lets the user choose a finishing colour for the whole mix and the treatment of the backing
 * music. The state is two juce::var values, master and music, parsed at each use and replaced as a
 * whole. A click goes from mouseDown through itemAt to a setter, which calls onBeforeChange while
 * the old value is still in place, stores the new one and reports it through onMasterChanged or
 * onMusicChanged. setSettings brings values in and calls none of these. resized stores the
 * rectangles that painting and hit testing share.
 */
#include "takes/editor/ui/MasterPanel.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "dsp/MusicEqProfiles.h"
#include "dsp/ParamIDs.h"
#include "takes/export/MasterColour.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <cmath>
#include <numeric>

namespace
{
// One chip of the colour row. A null description draws no text below the chips, and a negative
// icon leaves the label alone.
struct PresetText
{
    const char* label;
    const char* description;
    int icon;
};

// The row is the preset number that goes into masterColourToVar, so moving a row would give stored
// values another name. The texts are only marked here and translated where they are used.
const PresetText presetTexts[] = {
    { NEEDS_TRANS ("Off"), nullptr, -1 },
    { NEEDS_TRANS ("Warm"), NEEDS_TRANS ("More body in the lows, softer highs, a little tube colour"), 28 },
    { NEEDS_TRANS ("Bright"), NEEDS_TRANS ("Clearer voice and more air on top, less mud, a bit wider"), 27 },
    { NEEDS_TRANS ("Vintage (tape)"), NEEDS_TRANS ("Tape: a bass bump, rolled-off highs, warm saturation, a bit narrower"), 40 },
    { NEEDS_TRANS ("Loud for livestream"),
      NEEDS_TRANS ("Dense and forward: the voice cuts through phone speakers, quiet parts come up"), 19 },
    { NEEDS_TRANS ("Soft ballad"), NEEDS_TRANS ("Gentle: less edge, light compression, wider and airy"), 47 },
};
constexpr int numPresets = 6;
constexpr int numLevellerChips = 4;

// Indexed by the group of a music EQ profile; musicEqMenu walks all four.
const char* const eqGroupTitles[] = { NEEDS_TRANS ("Singing alone"), NEEDS_TRANS ("At home"), NEEDS_TRANS ("Events"),
                                      NEEDS_TRANS ("Music styles") };

const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

juce::Font boldFont (float h) { return juce::Font (h, juce::Font::bold); }

float rawParameter (LarimonAudioProcessor& p, const char* id)
{
    if (auto* v = p.parameters.getRawParameterValue (id))
        return v->load();
    // An unknown id reads as 0, which the switches tested against 0.5 take as off.
    return 0.0f;
}

void setUpSlider (juce::Slider& s)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setRange (0.0, 100.0, 1.0);
}

void showEnabled (juce::Slider& s, bool enabled)
{
    s.setEnabled (enabled);
    s.setAlpha (enabled ? 1.0f : 0.4f);
}
} // namespace

MasterPanel::MasterPanel (ModernLookAndFeel& h, LarimonAudioProcessor& p) : host (h), processor (p)
{
    // onBeforeChange comes at the start of a drag, and amountMoved and vocalMoved leave it out
    // while dragging is set. A whole drag is thus announced once, though each step of the slider
    // still reports its new value.
    for (auto* s : { &amountSlider, &vocalSlider })
    {
        setUpSlider (*s);
        s->onDragStart = [this] {
            dragging = true;
            if (onBeforeChange)
                onBeforeChange();
        };
        s->onDragEnd = [this] { dragging = false; };
        addAndMakeVisible (*s);
    }
    amountSlider.setValue (60.0, juce::dontSendNotification);
    amountSlider.onValueChange = [this] { amountMoved(); };
    vocalSlider.onValueChange = [this] { vocalMoved(); };
    showEnabled (amountSlider, false);
    showEnabled (vocalSlider, false);
}

//==============================================================================
int MasterPanel::currentPreset() const
{
    // Parsed from master each time, so there is no second copy that could fall out of step.
    return parseMasterColour (master).preset;
}

float MasterPanel::currentAmount() const
{
    return parseMasterColour (master).amount;
}

void MasterPanel::setSettings (const juce::var& newMaster, const juce::var& newMusic, bool lines)
{
    // The values may be the panel's own, handed out through a callback.
    const juce::var m = newMaster, mu = newMusic;
    master = m;
    music = mu;
    hasLines = lines;
    const auto colour = parseMasterColour (master);
    // During a drag the slider leads. The owner may answer a change callback by calling this
    // method, and setting the slider then would pull it away from the mouse.
    if (! dragging)
    {
        // Without a preset the slider shows 60, the amount setPreset starts with when coming from
        // Off.
        amountSlider.setValue (colour.preset > 0 ? colour.amount : 60.0, juce::dontSendNotification);
        vocalSlider.setValue (MusicEdit::fromVar (music).vocalReduce, juce::dontSendNotification);
    }
    showEnabled (amountSlider, colour.preset > 0);
    showEnabled (vocalSlider, hasLines);
    // Ids 1, 2 and from 200 belong to the backing controls, which itemAt does not report without
    // lines. The hover is cleared here because it would otherwise stay until the mouse moves.
    if (! hasLines && (hoverId == 1 || hoverId == 2 || hoverId >= 200))
        setHover (0);
    repaint();
}

void MasterPanel::setColourStatus (const juce::String& text)
{
    if (text == colourStatus)
        return;
    colourStatus = text;
    repaint (colourStatusArea);
}

void MasterPanel::setBackingStatus (const juce::String& text, bool isError)
{
    if (text == backingStatus && isError == backingStatusIsError)
        return;
    backingStatus = text;
    backingStatusIsError = isError;
    repaint (backingStatusArea);
}

//==============================================================================
void MasterPanel::setPreset (int preset)
{
    preset = juce::jlimit (0, numPresets - 1, preset);
    const int from = currentPreset();
    if (preset == from)
        return;
    if (onBeforeChange)
        onBeforeChange();
    // The amount goes along from one preset to another but starts at 60 from Off: Warm at 35 to
    // Bright stays at 35, while Warm at 35 to Off and then to Bright gives 60.
    const float amount = from > 0 ? currentAmount() : 60.0f;
    master = masterColourToVar ({ preset, amount });
    // Silent, or amountMoved could run and report the same change a second time.
    amountSlider.setValue (amount, juce::dontSendNotification);
    showEnabled (amountSlider, preset > 0);
    if (onMasterChanged)
        onMasterChanged (master);
    repaint();
}

void MasterPanel::amountMoved()
{
    const int preset = currentPreset();
    if (preset == 0)
        return;
    if (! dragging && onBeforeChange)
        onBeforeChange();
    master = masterColourToVar ({ preset, (float) std::round (amountSlider.getValue()) });
    if (onMasterChanged)
        onMasterChanged (master);
    repaint();
}

void MasterPanel::vocalMoved()
{
    if (! hasLines)
        return;
    if (! dragging && onBeforeChange)
        onBeforeChange();
    auto edit = MusicEdit::fromVar (music);
    edit.vocalReduce = (float) std::round (vocalSlider.getValue());
    changeMusic (edit);
}

// The common end of the backing changes. onBeforeChange must have been called by then, since music
// is overwritten at once.
void MasterPanel::changeMusic (const MusicEdit& edit)
{
    music = edit.toVar();
    if (onMusicChanged)
        onMusicChanged (music);
    repaint();
}

float MasterPanel::levellerTarget (int chip)
{
    // 0 stands for off; the real targets are all negative, so the two can't be confused. Chip
    // numbers outside 0 to 3 take the nearest end.
    static const float targets[] = { 0.0f, -20.0f, -18.0f, -16.0f };
    return targets[juce::jlimit (0, numLevellerChips - 1, chip)];
}

juce::String MasterPanel::levellerLabel (int chip)
{
    const float target = levellerTarget (chip);
    if (target >= 0.0f)
        return TRANS ("Off");
    return minusSign + juce::String (juce::roundToInt (-target)) + " LUFS";
}

void MasterPanel::setLeveller (int chip)
{
    if (! hasLines)
        return;
    auto edit = MusicEdit::fromVar (music);
    const float target = levellerTarget (chip);
    // A click on the chosen chip stops here, before anything is announced. A stored level that is
    // not in the table equals no chip.
    if (edit.levelLufs == target)
        return;
    if (onBeforeChange)
        onBeforeChange();
    edit.levelLufs = target;
    changeMusic (edit);
}

void MasterPanel::setMusicEqProfile (const juce::String& profileId)
{
    if (! hasLines)
        return;
    if (onBeforeChange)
        onBeforeChange();
    auto edit = MusicEdit::fromVar (music);
    // An empty or unknown id turns the EQ off. A known one has its bands copied into the edit, so
    // the take keeps the curve itself and not just a name.
    const auto* row = profileId.isNotEmpty() ? findMusicEqProfile (profileId) : nullptr;
    edit.eq = row != nullptr;
    edit.eqName = row != nullptr ? juce::String (row->id) : juce::String();
    if (row != nullptr)
        std::copy (row->bands.begin(), row->bands.end(), edit.bands.begin());
    changeMusic (edit);
}

void MasterPanel::useCurrentMusicSettings()
{
    if (! hasLines)
        return;
    if (onBeforeChange)
        onBeforeChange();
    // Starts from a fresh edit, not from the stored one: a tool that is off in the main window
    // goes back to its default in the take.
    MusicEdit edit;
    if (rawParameter (processor, ParamIDs::MUSIC_EQ_ON) > 0.5f)
    {
        auto& eq = processor.equaliserBands;
        edit.eq = true;
        for (int i = 0; i < MusicEdit::numBands; ++i)
            edit.bands[(size_t) i] = eq.getMusicEqBand (i);
        const auto profile = eq.getMusicEqProfile();
        // The profile's name is kept only if its row exists and its bands are unedited. Otherwise
        // the copied bands go under "live", which musicEqLabel shows as the EQ of the main window.
        const bool asProfile = profile.isNotEmpty() && findMusicEqProfile (profile) != nullptr && ! eq.isMusicEqProfileEdited();
        edit.eqName = asProfile ? profile : juce::String ("live");
    }
    if (rawParameter (processor, ParamIDs::MUSIC_VOX_ON) > 0.5f)
        edit.vocalReduce = juce::jlimit (0.0f, 100.0f, rawParameter (processor, ParamIDs::MUSIC_VOX_AMOUNT));
    // The parameter counts the targets from 0 while chip 0 is Off, hence the 1: a value of 1
    // becomes chip 2, which is -18 LUFS.
    if (rawParameter (processor, ParamIDs::MUSIC_LEVEL_ON) > 0.5f)
        edit.levelLufs = levellerTarget (1 + juce::jlimit (0, 2, juce::roundToInt (rawParameter (processor, ParamIDs::MUSIC_LEVEL_TARGET))));
    // Set without a notification, so that vocalMoved does not send a change of its own ahead of
    // this one.
    vocalSlider.setValue (edit.vocalReduce, juce::dontSendNotification);
    changeMusic (edit);
}

juce::String MasterPanel::musicEqLabel (const MusicEdit& edit)
{
    if (! edit.eq)
        return TRANS ("Off");
    if (edit.eqName == "live")
        return TRANS ("Music EQ of the main window");
    // The name alone decides and the bands are not compared. A name that is neither "live" nor in
    // the table ends up as Custom.
    if (const auto* row = findMusicEqProfile (edit.eqName))
        return TRANS (row->name);
    return TRANS ("Custom");
}

ChoiceMenu MasterPanel::musicEqMenu() const
{
    const auto edit = MusicEdit::fromVar (music);
    ChoiceMenu menu;
    menu.sections.push_back ({ {}, { MenuChoice::make (1, TRANS ("Off"), {}, ! edit.eq) } });
    for (int group = 0; group < 4; ++group)
    {
        MenuSection section { TRANS (eqGroupTitles[group]), {} };
        for (int i = 0; i < numMusicEqProfiles; ++i)
        {
            const auto& row = musicEqProfiles[(size_t) i];
            // The id is 100 plus the place in the whole table, not in the group, so that
            // openMusicEqMenu can turn it back into a row.
            if (row.group == group && juce::String (row.id) != "flat")
                section.choices.push_back (MenuChoice::make (100 + i, TRANS (row.name), {}, edit.eq && edit.eqName == row.id));
        }
        if (! section.choices.empty())
            menu.sections.push_back (std::move (section));
    }
    return menu;
}

juce::PopupMenu MasterPanel::inTwoColumns (const ChoiceMenu& menu)
{
    std::vector<int> rows;
    // Height in rows: a title counts as one, an empty section as none.
    for (const auto& section : menu.sections)
        rows.push_back (section.choices.empty() ? 0 : (int) section.choices.size() + (section.title.isNotEmpty() ? 1 : 0));
    const int total = std::accumulate (rows.begin(), rows.end(), 0);
    // The break after section k - 1 that leaves the taller column shortest.
    size_t split = rows.size();
    int tallest = total, left = 0;
    for (size_t k = 1; k < rows.size(); ++k)
    {
        left += rows[k - 1];
        // Sections of 1, 4, 5, 6 and 8 rows make 24. Breaks after 1, 5, 10 and 16 rows leave a
        // taller column of 23, 19, 14 and 16, so the break goes before the fourth section. On a
        // tie the earlier break stays.
        if (std::max (left, total - left) < tallest)
        {
            tallest = std::max (left, total - left);
            split = k;
        }
    }
    juce::PopupMenu popup;
    for (size_t k = 0; k < menu.sections.size(); ++k)
    {
        const auto& section = menu.sections[k];
        if (section.choices.empty())
            continue;
        // An untitled section is set off by a separator, unless it opens the menu or the second
        // column.
        if (k == split && popup.getNumItems() > 0)
            popup.addColumnBreak();
        else if (section.title.isEmpty() && popup.getNumItems() > 0)
            popup.addSeparator();
        ChoiceMenu one;
        one.sections = { section };
        const auto part = ChoiceMenu::toPopupMenu (one);
        for (juce::PopupMenu::MenuItemIterator it (part); it.next();)
            popup.addItem (it.getItem());
    }
    return popup;
}

void MasterPanel::openMusicEqMenu()
{
    if (! hasLines)
        return;
    juce::Component::SafePointer<MasterPanel> self (this);
    // The panel may be deleted while the menu is open, so the answer reaches it through the
    // SafePointer. An answer outside the ids of musicEqMenu, such as 0, changes nothing.
    showIconPopupMenu (inTwoColumns (musicEqMenu()), this, localAreaToGlobal (eqBoxArea), [self] (int answer) {
        auto* panel = self.getComponent();
        if (panel == nullptr)
            return;
        if (answer == 1)
            panel->setMusicEqProfile ({});
        else if (answer >= 100 && answer < 100 + numMusicEqProfiles)
            panel->setMusicEqProfile (musicEqProfiles[(size_t) (answer - 100)].id);
    });
}

//==============================================================================
int MasterPanel::chipWidth (const juce::String& text)
{
    // 28 is the 14 pixels that paintChip leaves on each side, and the font must be the one used
    // there. Chips with an icon add 20 at the call, 14 for the icon and 6 for the gap after it.
    return textmeasure::width (text, boldFont (12.5f)) + 28;
}

juce::Rectangle<int> MasterPanel::presetChip (int i) const
{
    return i >= 0 && i < (int) presetChips.size() ? presetChips[(size_t) i] : juce::Rectangle<int>();
}

juce::Rectangle<int> MasterPanel::levellerChip (int j) const
{
    return j >= 0 && j < (int) levellerChips.size() ? levellerChips[(size_t) j] : juce::Rectangle<int>();
}

void MasterPanel::resized()
{
    auto area = getLocalBounds().withTrimmedLeft (12).withWidth (juce::jmax (0, getWidth() - 24));
    // Never takes more than is left, so in a low panel the last rows get no height. With two rows
    // of chips the rows add up to 500, the masterPanelHeight of TakeEditorLayout; a third row adds
    // 38.
    const auto take = [&area] (int h) { return area.removeFromTop (juce::jmin (h, area.getHeight())); };
    const auto sliderRow = [&take] (int h) {
        Row row;
        auto r = take (h);
        row.label = r.removeFromLeft (174);
        row.value = r.removeFromRight (56);
        row.control = r.withSizeKeepingCentre (r.getWidth(), 28);
        return row;
    };

    heading = take (34);
    description = take (40);

    // Preset chips, wrapping at the right edge.
    presetChips.clear();
    const int left = area.getX(), right = area.getRight();
    int x = left, rows = 1;
    std::vector<std::pair<int, int>> places; // x, row
    for (int i = 0; i < numPresets; ++i)
    {
        const int w = chipWidth (TRANS (presetTexts[i].label)) + (i == 0 ? 0 : 20);
        // The test x > left keeps a chip that is wider than the panel on the row it would start;
        // without it an empty row could come first.
        if (x > left && x + w > right)
        {
            x = left;
            ++rows;
        }
        places.push_back ({ x, rows - 1 });
        // y is 0 for now, because the area of the chips can be cut only when the number of rows is
        // known. The loop below sets it in steps of 38, the chip's 30 and a gap of 8.
        presetChips.push_back ({ x, 0, w, 30 });
        x += w + 8;
    }
    const auto chipsArea = take (rows * 38);
    for (size_t i = 0; i < presetChips.size(); ++i)
        presetChips[i].setY (chipsArea.getY() + places[i].second * 38);

    presetDescription = take (36);
    amountRow = sliderRow (46);
    colourStatusArea = take (26);
    backingHeading = take (34);
    backingDescription = take (40);

    auto eqRow = take (46);
    eqLabelArea = eqRow.removeFromLeft (174);
    const int buttonWidth = chipWidth (TRANS ("Use current music settings")) + 20;
    useCurrentArea = eqRow.removeFromRight (juce::jmin (buttonWidth, eqRow.getWidth())).withSizeKeepingCentre (juce::jmin (buttonWidth, eqRow.getWidth()), 30);
    // The box takes what the button leaves, less a gap of 10, down to nothing in a narrow panel.
    eqBoxArea = eqRow.withTrimmedRight (10).withSizeKeepingCentre (juce::jmax (0, eqRow.getWidth() - 10), 32);

    vocalRow = sliderRow (46);

    auto levellerRow = take (46);
    levellerLabelArea = levellerRow.removeFromLeft (174);
    levellerChips.clear();
    int cx = levellerRow.getX();
    for (int j = 0; j < numLevellerChips; ++j)
    {
        const int w = chipWidth (levellerLabel (j));
        levellerChips.push_back (juce::Rectangle<int> (cx, levellerRow.getY(), w, levellerRow.getHeight()).withSizeKeepingCentre (w, 30));
        cx += w + 8;
    }
    backingStatusArea = take (30);

    amountSlider.setBounds (amountRow.control);
    vocalSlider.setBounds (vocalRow.control);
}

// Returns 0 for nothing, 1 for the EQ box, 2 for the button with the current settings, 100 and up
// for the presets, 200 and up for the leveller. mouseDown, paint and setSettings rely on the same
// numbers. Without lines only the presets answer. The sliders are child components and get the
// mouse themselves.
int MasterPanel::itemAt (juce::Point<int> p) const
{
    for (int i = 0; i < (int) presetChips.size(); ++i)
        if (presetChips[(size_t) i].contains (p))
            return 100 + i;
    if (! hasLines)
        return 0;
    if (eqBoxArea.contains (p))
        return 1;
    if (useCurrentArea.contains (p))
        return 2;
    for (int j = 0; j < (int) levellerChips.size(); ++j)
        if (levellerChips[(size_t) j].contains (p))
            return 200 + j;
    return 0;
}

void MasterPanel::setHover (int id)
{
    if (id == hoverId)
        return;
    hoverId = id;
    setMouseCursor (id != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void MasterPanel::mouseMove (const juce::MouseEvent& e)
{
    setHover (itemAt (e.getPosition()));
}

void MasterPanel::mouseExit (const juce::MouseEvent&)
{
    setHover (0);
}

void MasterPanel::mouseDown (const juce::MouseEvent& e)
{
    const int id = itemAt (e.getPosition());
    // The higher range comes first, since ids from 200 would also pass the test for 100.
    if (id >= 200)
        setLeveller (id - 200);
    else if (id >= 100)
        setPreset (id - 100);
    else if (id == 1)
        openMusicEqMenu();
    else if (id == 2)
        useCurrentMusicSettings();
}

//==============================================================================
void MasterPanel::paintRowLabel (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> area, int icon,
                                 const juce::String& label) const
{
    auto r = area;
    StudioIcons::drawIcon (g, icon, r.removeFromLeft (16).withSizeKeepingCentre (16, 16).toFloat(), pal.textSecondary, 1.7f);
    r.removeFromLeft (8);
    g.setColour (pal.textPrimary);
    g.setFont (boldFont (13.0f));
    g.drawFittedText (label, r.withTrimmedRight (6), juce::Justification::centredLeft, 2, 0.85f);
}

void MasterPanel::paintSliderRow (juce::Graphics& g, const ThemePalette& pal, const Row& row, int icon,
                                  const juce::String& label, const juce::String& value) const
{
    paintRowLabel (g, pal, row.label, icon, label);
    g.setFont (boldFont (13.0f));
    // Drawn in the text colour that paintRowLabel has left set.
    g.drawFittedText (value, row.value, juce::Justification::centredRight, 1, 0.8f);
}

void MasterPanel::paintChip (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> area, int icon,
                             const juce::String& text, bool chosen, bool hovered) const
{
    const auto r = area.toFloat();
    g.setColour (chosen ? pal.accentBlue : (hovered ? pal.controlHover : pal.comboBg));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (hovered ? pal.accentBlue : (chosen ? pal.accentBlue : pal.comboBorder));
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, hovered ? 1.5f : 1.0f);
    const auto ink = chosen ? pal.onAccent : pal.textPrimary;
    auto content = area.reduced (14, 0);
    if (icon >= 0)
    {
        StudioIcons::drawIcon (g, icon, content.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), ink, 1.8f);
        content.removeFromLeft (6);
    }
    g.setColour (ink);
    g.setFont (boldFont (12.5f));
    // A scale of 1.0 forbids squeezing, so the text depends on the width from chipWidth. The 2
    // extra pixels on each side give room for small differences in measuring.
    g.drawFittedText (text, content.expanded (2, 0), juce::Justification::centred, 1, 1.0f);
}

void MasterPanel::paint (juce::Graphics& g)
{
    const auto& pal = host.palette;
    const auto colour = parseMasterColour (master);
    const auto edit = MusicEdit::fromVar (music);
    const auto section = [&] (juce::Rectangle<int> area, int icon, const juce::String& text) {
        auto r = area;
        StudioIcons::drawIcon (g, icon, r.removeFromLeft (18).withSizeKeepingCentre (18, 18).toFloat(), pal.accentBlue, 1.8f);
        r.removeFromLeft (8);
        g.setColour (pal.textPrimary);
        g.setFont (boldFont (15.0f));
        g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.85f);
    };
    const auto wrapped = [&] (juce::Rectangle<int> area, const juce::String& text, juce::Colour ink) {
        // Wrapped by word across the whole width; lines past the row are left out.
        const juce::Font font (12.5f);
        juce::GlyphArrangement glyphs;
        // The y passed is the baseline of the first line, so the ascent is added to keep that line
        // inside the area.
        glyphs.addJustifiedText (font, text, (float) area.getX(), (float) area.getY() + 2.0f + font.getAscent(),
                                 (float) area.getWidth(), juce::Justification::left);
        // Backwards, because removing a glyph moves the later ones down by one.
        for (int i = glyphs.getNumGlyphs(); --i >= 0;)
            if (glyphs.getGlyph (i).getBottom() > (float) area.getBottom() + 1.0f)
                glyphs.removeRangeOfGlyphs (i, 1);
        g.setColour (ink);
        glyphs.draw (g);
    };

    // Song colour.
    section (heading, 84, TRANS ("Song colour (the whole mix)"));
    wrapped (description,
             TRANS ("A finishing colour on the whole mix: EQ, light saturation, a 3-band compressor and the stereo width, then "
                    "the limiter to the loudness you export at. Colour amount 0 % is off."),
             pal.textSecondary);
    for (int i = 0; i < (int) presetChips.size(); ++i)
        paintChip (g, pal, presetChips[(size_t) i], presetTexts[i].icon, TRANS (presetTexts[i].label), colour.preset == i,
                   hoverId == 100 + i);
    if (colour.preset > 0 && presetTexts[colour.preset].description != nullptr)
        wrapped (presetDescription.withTrimmedTop (4), TRANS (presetTexts[colour.preset].description), pal.textSecondary);
    {
        // The layer fades the icon, label and value; the slider is a child component and gets its
        // own alpha from showEnabled. Begin and end depend on the same condition and must stay a
        // pair.
        juce::Graphics::ScopedSaveState faded (g);
        if (colour.preset == 0)
            g.beginTransparencyLayer (0.45f);
        paintSliderRow (g, pal, amountRow, 36, TRANS ("Colour amount"),
                        juce::String (juce::roundToInt (amountSlider.getValue())) + " %");
        if (colour.preset == 0)
            g.endTransparencyLayer();
    }
    if (colourStatus.isNotEmpty())
    {
        g.setColour (pal.textMuted);
        g.setFont (juce::Font (12.5f));
        g.drawFittedText (colourStatus, colourStatusArea, juce::Justification::centredLeft, 1, 0.85f);
    }

    // Backing music.
    g.setColour (pal.sectionBorder);
    g.fillRect (backingHeading.getX(), backingHeading.getY() + 4, backingHeading.getWidth(), 1);
    // Without lines all that paint draws from here on is faded in one layer, which is closed at
    // the end under the same condition.
    if (! hasLines)
        g.beginTransparencyLayer (0.45f);
    section (backingHeading.withTrimmedTop (6), 11, TRANS ("Backing music"));
    if (hasLines)
        wrapped (backingDescription,
                 TRANS ("The music tools of the main window, run once on this take's backing (the original Backing.wav does "
                        "not change). The leveller knows the whole song: one gain, verse and chorus keep their difference."),
                 pal.textSecondary);
    else
        wrapped (backingDescription, TRANS ("This take has only the Mix: the music can't be changed on its own."), pal.warnText);

    paintRowLabel (g, pal, eqLabelArea, 35, TRANS ("Music EQ"));
    {
        const auto box = eqBoxArea.toFloat();
        const bool hovered = hoverId == 1;
        g.setColour (hovered ? pal.controlHover : pal.comboBg);
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (hovered ? pal.accentBlue : pal.comboBorder);
        g.drawRoundedRectangle (box.reduced (0.5f), 7.0f, 1.0f);
        auto inner = eqBoxArea.reduced (12, 0);
        StudioIcons::drawIcon (g, 8, inner.removeFromRight (14).withSizeKeepingCentre (14, 14).toFloat(), pal.textSecondary, 1.8f);
        g.setColour (pal.textPrimary);
        g.setFont (boldFont (13.0f));
        g.drawFittedText (musicEqLabel (edit), inner.withTrimmedRight (6), juce::Justification::centredLeft, 1, 0.8f);
    }
    paintChip (g, pal, useCurrentArea, 51, TRANS ("Use current music settings"), false, hoverId == 2);

    paintSliderRow (g, pal, vocalRow, 13, TRANS ("Reduce original vocals"),
                    juce::roundToInt (vocalSlider.getValue()) == 0 ? TRANS ("Off")
                                                                   : juce::String (juce::roundToInt (vocalSlider.getValue())) + " %");

    paintRowLabel (g, pal, levellerLabelArea, 117, TRANS ("Song leveller"));
    for (int j = 0; j < (int) levellerChips.size(); ++j)
        paintChip (g, pal, levellerChips[(size_t) j], -1, levellerLabel (j), edit.levelLufs == levellerTarget (j),
                   hoverId == 200 + j);

    if (backingStatus.isNotEmpty())
    {
        g.setColour (backingStatusIsError ? pal.errorText : pal.textMuted);
        g.setFont (juce::Font (12.5f));
        g.drawFittedText (backingStatus, backingStatusArea, juce::Justification::centredLeft, 2, 0.85f);
    }
    if (! hasLines)
        g.endTransparencyLayer();
}
