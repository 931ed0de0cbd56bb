// Geometry, hit areas and drawing of the recordings page.

#include "takes/ui/RecordingsBrowser.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/FormatDuration.h"
#include "ui/HelpFooter.h"
#include "ui/Icons.h"
#include "ui/OnAirStrip.h"
#include "ui/TextMeasure.h"

namespace
{

juce::Font rbPlainFont (float height) { return juce::Font (height); }
juce::Font rbBoldFont (float height) { return juce::Font (height, juce::Font::bold); }

// The 22 px are 11 px of padding on each side of the centred label. placeTakeRow sizes the chips
// with this and paintCard adds the same widths up to find where the hint starts, so both must
// measure through here.
int rbStemChipWidth (const juce::String& label)
{
    return textmeasure::width (label, rbBoldFont (11.5f)) + 22;
}

// Cuts a strip off the caller's rectangle and returns it; the rectangle shrinks in place, so the
// order of calls decides the layout. The amount is held between 0 and what is left: asking for 36
// px of an area 20 px wide returns 20 and leaves an empty area, which later cuts handle without
// special cases.
juce::Rectangle<int> rbTakeLeft (juce::Rectangle<int>& area, int n)
{
    return area.removeFromLeft (juce::jlimit (0, juce::jmax (0, area.getWidth()), n));
}

juce::Rectangle<int> rbTakeRight (juce::Rectangle<int>& area, int n)
{
    return area.removeFromRight (juce::jlimit (0, juce::jmax (0, area.getWidth()), n));
}

juce::Rectangle<int> rbTakeTop (juce::Rectangle<int>& area, int n)
{
    return area.removeFromTop (juce::jlimit (0, juce::jmax (0, area.getHeight()), n));
}

juce::Rectangle<int> rbTakeBottom (juce::Rectangle<int>& area, int n)
{
    return area.removeFromBottom (juce::jlimit (0, juce::jmax (0, area.getHeight()), n));
}

// A chip of the given width and height centred on its slot.
juce::Rectangle<int> rbChipOnSlot (juce::Rectangle<int> slot, int width, int height)
{
    return juce::Rectangle<int> (width, height).withCentre (slot.getCentre());
}

// Parts that are not on the page at the moment are kept as empty rectangles, and those can never
// be hit.
bool rbHits (juce::Rectangle<int> r, juce::Point<int> p)
{
    return ! r.isEmpty() && r.contains (p);
}
} // namespace

//==============================================================================
int RecordingsBrowser::chipWidthFor (const juce::String& text)
{
    // The 49 px are a 14 px icon, a 7 px gap and 14 px of padding at either end. drawChip takes 28
    // of them off again to get the width of icon, gap and label, so the two numbers have to change
    // together.
    return textmeasure::width (text, rbBoldFont (12.5f)) + 49;
}

juce::String RecordingsBrowser::formatPlayTime (double seconds)
{
    // Fractions are cut off, not rounded, so 59.9 shows as 00:59. Negative, infinite and NaN
    // lengths count as 0, since casting the last two to an integer is undefined.
    const auto s = seconds > 0.0 && std::isfinite (seconds) ? (juce::int64) seconds : (juce::int64) 0;
    if (s < 3600)
        return juce::String::formatted ("%02d:%02d", (int) (s / 60), (int) (s % 60));
    // From one hour on the hours come first and without padding: 3725 seconds give 1:02:05.
    return juce::String::formatted ("%d:%02d:%02d", (int) (s / 3600), (int) ((s / 60) % 60), (int) (s % 60));
}

// Compares calendar dates in the local time zone, not the time between the two moments: 23:59 and
// 00:01 two minutes later are different days.
bool RecordingsBrowser::isSameLocalDay (juce::int64 a, juce::int64 b)
{
    const juce::Time ta (a), tb (b);
    return ta.getYear() == tb.getYear() && ta.getMonth() == tb.getMonth() && ta.getDayOfMonth() == tb.getDayOfMonth();
}

juce::String RecordingsBrowser::formatTakeDate (juce::int64 t, juce::int64 now)
{
    const juce::Time time (t);
    const auto hm = time.formatted ("%H:%M");
    if (isSameLocalDay (t, now))
        return TRANS ("Today") + " " + hm;
    // Steps back 24 hours in milliseconds and compares the calendar day again. A take of 23:50
    // looked at ten past midnight is therefore "Yesterday", although it is only 20 minutes old.
    if (isSameLocalDay (t, now - 86400000))
        return TRANS ("Yesterday") + " " + hm;
    return time.formatted ("%d/%m/%Y") + " " + hm;
}

// Recognises a stem by its exact file name; any other name is labelled as the mix. The result is
// translated, so it serves for display and measuring, while comparisons such as takeHasStem use
// the file name.
juce::String RecordingsBrowser::stemLabel (const juce::File& stem)
{
    const auto name = stem.getFileName();
    if (name == "Vocal (processed).wav")
        return TRANS ("Vocal (processed)");
    if (name == "Vocal (dry).wav")
        return TRANS ("Vocal (dry)");
    if (name == "Backing.wav")
        return TRANS ("Backing");
    return TRANS ("Mix");
}

bool RecordingsBrowser::takeHasStem (const TakeEntry& take, const juce::String& fileName)
{
    for (const auto& s : take.stems)
        if (s.getFileName() == fileName)
            return true;
    return false;
}

// Returns 0 or 1 for the two buttons at the right of a list row, or -1 beside them, with the point
// relative to the row. In a row 800 wide and 46 high they cover x 732 to 759 and 762 to 789, y 9
// to 36; the 2 px between them belong to neither. paintListBoxItem draws with the same formula, so
// a change here must be made there too.
int RecordingsBrowser::rowButtonAt (int w, int h, juce::Point<int> p)
{
    const int y = 3 + (h - 34) / 2;
    for (int i = 0; i < 2; ++i)
        if (juce::Rectangle<int> (w - 68 + 30 * i, y, 28, 28).contains (p))
            return i;
    return -1;
}

void RecordingsBrowser::drawPlayButton (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> area, bool playing,
                                        bool hovered)
{
    if (area.isEmpty())
        return;
    g.setColour (hovered ? pal.accentRed.brighter (0.15f) : pal.accentRed);
    g.fillEllipse (area.toFloat());
    // The play icon sits 1 px to the right of the centre, the pause icon exactly on it.
    StudioIcons::drawIcon (g, playing ? 65 : 64,
                           area.toFloat().withSizeKeepingCentre (16.0f, 16.0f).translated (playing ? 0.0f : 1.0f, 0.0f),
                           pal.onAccent, 2.0f);
}

void RecordingsBrowser::drawPreviewVolume (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> vol, float gain)
{
    if (vol.isEmpty())
        return;
    // Icon and text stay inside the 24 px on the left and the 54 px on the right that resized
    // keeps clear of the slider.
    StudioIcons::drawIcon (g, 38, juce::Rectangle<float> ((float) vol.getX() + 1.0f, (float) vol.getCentreY() - 8.0f, 16.0f, 16.0f),
                           pal.accentBlue, 1.9f);
    g.setColour (pal.textPrimary);
    g.setFont (rbBoldFont (12.5f));
    // The slider ends at -40 dB and moves in steps of 0.5, so only its lowest position reads "off"
    // and the next one reads -39.5 dB. Comparing with -39.99 instead of -40 leaves room for float
    // rounding.
    g.drawText (gain <= -39.99f ? TRANS ("off") : juce::String (gain, 1) + " dB",
                vol.withTrimmedLeft (juce::jmax (0, vol.getWidth() - 54)), juce::Justification::centredRight, false);
}

void RecordingsBrowser::drawChip (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> area, int icon,
                                  const juce::String& label, juce::Colour colour, bool hovered, bool primary)
{
    const auto r = area.toFloat();
    // A primary chip is filled with its colour and hovering only makes the fill denser. The others
    // are neutral until hovered, when their outline and ink take on the colour.
    g.setColour (primary ? colour.withAlpha (hovered ? 0.95f : 0.85f) : (hovered ? pal.controlHover : pal.comboBg));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (primary ? colour : (hovered ? colour.withAlpha (0.7f) : pal.comboBorder));
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
    const auto ink = primary ? pal.onAccent : (hovered ? colour : pal.textPrimary);
    // Icon, gap and label are centred as one group. A chip of the width chipWidthFor gives has
    // room for all of it; in a narrower one the group is held to the area less 20 px and the label
    // gives way, because the icon is cut off first.
    const int contentWidth = juce::jmax (0, juce::jmin (chipWidthFor (label) - 28, area.getWidth() - 20));
    auto content = juce::Rectangle<int> (contentWidth, area.getHeight()).withCentre (area.getCentre());
    auto iconArea = rbTakeLeft (content, 14);
    StudioIcons::drawIcon (g, icon, iconArea.withSizeKeepingCentre (14, 14).toFloat(), ink, 1.9f);
    rbTakeLeft (content, 7);
    g.setColour (ink);
    g.setFont (rbBoldFont (12.5f));
    // The scale of 1.0 forbids squeezing the letters, so a label that is too long is shortened
    // instead.
    g.drawFittedText (label, content, juce::Justification::centredLeft, 1, 1.0f);
}

//==============================================================================
std::pair<int, int> RecordingsBrowser::minimumContentSize() const
{
    // The 108 px are what resized and nameWidth spend around the name and the chips: 32 of card
    // padding, 24 for three gaps between chips, 12 after the name area, 38 for the rename button
    // and its spacing, and 2 of slack on the name. Changing any of these there means changing the
    // sum here.
    int nameRow = textmeasure::width ("Take 0000-00-00 00-00-00", rbBoldFont (16.0f)) + 108;
    for (const char* label : { "Open folder", "Download", "Edit & export", "Make a video" })
        nameRow += chipWidthFor (TRANS (label));
    // The 62 px are 32 of card padding and three gaps of 10: before the preset chip, after "Listen
    // to" and before the hint. The 28 added per stem below are the chip's 22 px of padding and the
    // 6 px gap after it.
    int stemsRow = textmeasure::width (TRANS ("Listen to"), rbPlainFont (12.0f)) + chipWidthFor (TRANS ("Copy preset"))
                   + textmeasure::width (TRANS ("Edit & export works on Vocal (processed) + Backing"), rbPlainFont (12.0f)) + 62;
    for (const char* label : { "Mix", "Vocal (processed)", "Backing", "Vocal (dry)" })
        stemsRow += textmeasure::width (TRANS (label), rbBoldFont (11.5f)) + 28;
    // Translated labels are measured, so the minimum width depends on the language; 560 is its
    // lower bound.
    return { juce::jmax (560, nameRow, stemsRow), 460 + footerOffset };
}

void RecordingsBrowser::resized()
{
    const int W = getWidth(), H = getHeight();
    // The card gets a quarter of the height above 590, up to 120 px, and the list gets the rest:
    // 252 px at a height of 590, 302 at 790, 372 from 1070 on. It never gets taller than the page.
    const int C = juce::jmin (H, 252 + juce::jlimit (0, 120, (H - 590) / 4));
    layout.card = { 0, 0, W, C };
    auto inner = layout.card.withTrimmedLeft (16).withTrimmedRight (16).withTrimmedTop (14).withTrimmedBottom (14);
    inner.setWidth (juce::jmax (0, inner.getWidth()));
    inner.setHeight (juce::jmax (0, inner.getHeight()));

    auto header = rbTakeTop (inner, 42);
    // Slots are cut from the right, so the first entry ends up rightmost and the row reads in
    // reverse order on screen. Both arrays are walked by the same index and must stay in step, as
    // must the labels minimumContentSize measures.
    juce::Rectangle<int>* chips[] = { &layout.openFolderChip, &layout.downloadChip, &layout.editChip, &layout.videoChip };
    const char* labels[] = { "Open folder", "Download", "Edit & export", "Make a video" };
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            rbTakeRight (header, 8);
        const int w = chipWidthFor (TRANS (labels[i]));
        *chips[i] = rbChipOnSlot (rbTakeRight (header, w), w, 30);
    }
    // The name gets what the chips left of the header, less a 12 px gap. The 16 and 14 repeat the
    // card's padding, and the space below the 24 px is used by the line with date and length.
    layout.nameArea = { 16, 14, juce::jmax (0, header.getWidth() - 12), 24 };

    rbTakeTop (inner, 6);
    layout.stemsRow = rbTakeTop (inner, 26);
    rbTakeTop (inner, 8);
    // The transport is cut from the bottom before the waveform takes what remains, so the waveform
    // alone absorbs changes of the card's height. In a card of 252 px it is 98 px high.
    auto transport = rbTakeBottom (inner, 36);
    rbTakeBottom (inner, 8);
    layout.waveform = inner;

    layout.playButton = rbTakeLeft (transport, 36);
    rbTakeLeft (transport, 12);
    layout.timeArea = rbTakeLeft (transport, 130);
    layout.volumeArea = rbTakeRight (transport, 210);
    layout.onAirArea = transport.withTrimmedRight (juce::jmin (12, transport.getWidth()));
    // Works on a copy, as layout.volumeArea must stay whole for drawPreviewVolume. Of its 210 px
    // the slider gets 132.
    auto vol = layout.volumeArea;
    rbTakeLeft (vol, 24);
    rbTakeRight (vol, 54);
    volume.setBounds (vol.withSizeKeepingCentre (vol.getWidth(), juce::jmin (28, vol.getHeight())));
    onAir->setBounds (layout.onAirArea);

    // Keeps an open rename editor on the name when the page is resized in the middle of a rename.
    if (renameEditor.isVisible())
        renameEditor.setBounds (layout.nameArea.getX(), layout.nameArea.getY() - 4, layout.nameArea.getWidth(), 30);

    layout.listHeader = { 0, C + 14, W, 30 };
    const int folderWidth = chipWidthFor (TRANS ("Recordings folder"));
    layout.recordingsFolderChip = { W - folderWidth, C + 15, folderWidth, 28 };
    // With footerOffset at 20 the footer is 36 px high.
    const int footerHeight = footerOffset < 14 ? 30 : footerOffset + 16;
    layout.footer = { 0, H - footerHeight, W, footerHeight };
    const int listTop = layout.listHeader.getBottom() + 4;
    // At a height of 590 the list runs from 300 to 548, room for five full rows and part of a
    // sixth. On a very low page the height stops at 0 instead of going negative.
    layout.list = { 0, listTop, W, juce::jmax (0, layout.footer.getY() - 6 - listTop) };
    footer->setBounds (layout.footer);
    list.setBounds (layout.list);
    // Has to come last, since it reads the name area and the stems row set above.
    placeTakeRow();
}

// The width the name is drawn in, which also decides where the rename button goes. The 38 px held
// back are the 6 px gap, the 24 px button and 8 px to spare: in a name area of 300 a name
// measuring 180 gets 182, one measuring 400 gets 262. The inner jmax keeps the upper limit from
// falling below the lower one in a narrow area.
int RecordingsBrowser::nameWidth() const
{
    const auto* take = selectedTake();
    const int laidOut = take != nullptr ? textmeasure::width (take->name, rbBoldFont (16.0f)) + 2 : 0;
    return juce::jlimit (60, juce::jmax (60, layout.nameArea.getWidth() - 38), laidOut);
}

// Runs from resized and again at each paint, because these parts depend on the selected take and
// on the rename editor, which change without a resize. hitTarget reads the rectangles it leaves
// behind. Everything is emptied first, so nothing of the previous take stays clickable.
void RecordingsBrowser::placeTakeRow()
{
    for (auto& c : stemChips)
        c = {};
    presetChip = {};
    layout.renameButton = {};
    const auto* take = selectedTake();
    if (take == nullptr)
        return;
    if (! renameEditor.isVisible())
        layout.renameButton = { layout.nameArea.getX() + nameWidth() + 6, layout.nameArea.getCentreY() - 12, 24, 24 };
    auto row = layout.stemsRow;
    // The preset chip is cut off before the stems are placed, so they can only use the room it
    // leaves.
    if (take->hasSettings)
    {
        const int w = chipWidthFor (TRANS ("Copy preset"));
        presetChip = rbChipOnSlot (rbTakeRight (row, w), w, 24);
        rbTakeRight (row, 10);
    }
    const int listenWidth = textmeasure::width (TRANS ("Listen to"), rbPlainFont (12.0f)) + 10;
    rbTakeLeft (row, listenWidth);
    int x = row.getX();
    // A chip keeps the index of its stem, which hitTarget and selectedStem rely on; the limit of
    // four is the size of stemChips.
    for (int i = 0; i < juce::jmin (4, take->stems.size()); ++i)
    {
        const int w = rbStemChipWidth (stemLabel (take->stems[i]));
        // A stem that does not fit keeps an empty rectangle and x stays where it is, so a shorter
        // label after it may still find room.
        if (x + w <= row.getRight())
        {
            stemChips[(size_t) i] = { x, row.getCentreY() - 11, w, 22 };
            x += w + 6;
        }
    }
}

int RecordingsBrowser::hitTarget (juce::Point<int> p) const
{
    // Tested before the selection, because the recordings folder can be opened with no take in the
    // list. All other targets belong to the selected take.
    if (rbHits (layout.recordingsFolderChip, p))
        return recordingsFolderChip;
    const auto* take = selectedTake();
    if (take == nullptr)
        return none;
    // The rename button is tested against the editor here as well, since its rectangle is only
    // emptied at the next placeTakeRow.
    const std::pair<juce::Rectangle<int>, int> order[] = {
        { layout.playButton, playButton },   { renameEditor.isVisible() ? juce::Rectangle<int>() : layout.renameButton, renameButton },
        { layout.editChip, editChip },       { layout.videoChip, videoChip },
        { layout.downloadChip, downloadChip }, { layout.openFolderChip, openFolderChip },
        { presetChip, copyPresetChip }, { layout.waveform, waveform }
    };
    for (const auto& [r, t] : order)
        if (rbHits (r, p))
            return t;
    // Stems are numbered upwards from firstStemChip, so the third one gives 12. Those values have
    // no names of their own, and a new target must not be given a number from 10 to 13.
    for (int i = 0; i < juce::jmin (4, take->stems.size()); ++i)
        if (rbHits (stemChips[(size_t) i], p))
            return firstStemChip + i;
    return none;
}

juce::Rectangle<int> RecordingsBrowser::hoverLabelBounds() const
{
    const auto& box = layout.waveform;
    // Uses the longer of the two lengths, so the label works as soon as either the thumbnail or
    // the player knows one. paintCard computes the same total for the time it writes into the
    // label.
    const double total = juce::jmax (thumbnail.getTotalLength(), playerLength());
    if (hoverTarget != waveform || hoverX < 0 || total <= 0.0)
        return {};
    // The label stands 6 px to the right of the pointer and flips to 6 px on its left when it
    // would leave the waveform. With a right edge of 784 and the pointer at 740 it would end at
    // 798, so it covers 682 to 734 instead.
    int x = hoverX + 6;
    if (x + 52 > box.getRight())
        x = hoverX - 58;
    return { x, box.getY() + 4, 52, 18 };
}

//==============================================================================
void RecordingsBrowser::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    // A ListBox may ask for rows beyond the last one to be drawn, so the index is checked before
    // it is used.
    if (! juce::isPositiveAndBelow (row, (int) takes.size()))
        return;
    const auto& pal = lookAndFeel.palette;
    const auto& take = takes[(size_t) row];
    const juce::Rectangle<int> box (2, 3, w - 4, h - 6);
    g.setColour (selected ? pal.accentRed.withAlpha ((juce::uint8) 31) : pal.comboBg.withAlpha ((juce::uint8) 140));
    g.fillRoundedRectangle (box.toFloat(), 8.0f);
    if (selected)
    {
        g.setColour (pal.accentRed.withAlpha ((juce::uint8) 178));
        g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 8.0f, 1.0f);
    }

    const bool playing = selected && isPreviewPlaying();
    StudioIcons::drawIcon (g, playing ? 59 : 34, juce::Rectangle<int> (14, 0, 18, h).withSizeKeepingCentre (16, 16).toFloat(),
                           selected ? pal.accentRed : pal.textSecondary, 1.8f);

    // This flag hides the member of the same name for the rest of the function; the row number is
    // only reachable through this->.
    const bool hoveredRow = row == this->hoveredRow;
    for (int b = 0; b < 2; ++b)
    {
        // The same rectangle as in rowButtonAt, so that the drawn button is the one that reacts.
        const juce::Rectangle<int> area (w - 68 + 30 * b, 3 + (h - 34) / 2, 28, 28);
        const auto colour = b == 0 ? pal.accentBlue : pal.accentRed;
        const bool hovered = hoveredRow && hoveredRowButton == b;
        if (hovered)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 36));
            g.fillRoundedRectangle (area.toFloat(), 7.0f);
        }
        const auto ink = hovered ? colour
                                 : (hoveredRow || selected ? pal.textSecondary : pal.textMuted.withAlpha ((juce::uint8) 178));
        StudioIcons::drawIcon (g, b == 0 ? 61 : 68, area.toFloat().withSizeKeepingCentre (15.0f, 15.0f), ink, 1.8f);
    }

    // The columns end 8 px before the buttons and are cut from the right: badge, length, size and
    // date with their gaps take 346 px, and the name gets the remainder, 336 px in a row 800 wide.
    auto cols = juce::Rectangle<int> (42, box.getY(), juce::jmax (0, w - 76 - 42), box.getHeight());
    const auto badge = rbTakeRight (cols, 30);
    g.setColour (pal.textMuted.withAlpha ((juce::uint8) 46));
    const auto badgeBox = badge.withSizeKeepingCentre (24, 18);
    g.fillRoundedRectangle (badgeBox.toFloat(), 5.0f);
    g.setColour (pal.textSecondary);
    g.setFont (rbBoldFont (10.5f));
    g.drawText (juce::String (take.stems.size()), badgeBox, juce::Justification::centred, false);

    g.setFont (rbBoldFont (12.5f));
    g.drawText (formatPlayTime (take.seconds), rbTakeRight (cols, 70), juce::Justification::centredRight, false);
    rbTakeRight (cols, 12);
    g.setFont (rbPlainFont (12.0f));
    g.drawText (formatDecimalSize (take.totalBytes), rbTakeRight (cols, 72),
                juce::Justification::centredRight, false);
    rbTakeRight (cols, 12);
    g.drawText (formatTakeDate (take.timeMs, nowMs()), rbTakeRight (cols, 150), juce::Justification::centredRight, false);

    g.setColour (pal.textPrimary);
    g.setFont (selected ? rbBoldFont (13.5f) : rbPlainFont (13.5f));
    g.drawFittedText (take.name, cols, juce::Justification::centredLeft, 1, 1.0f);
}

void RecordingsBrowser::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    // Must run before the card is drawn, so that the chips match the take selected now.
    placeTakeRow();
    paintCard (g, pal);

    // The list header.
    juce::String heading = TRANS ("RECENT RECORDINGS") + "  (" + juce::String ((int) takes.size()) + ")";
    if (! takes.empty())
    {
        juce::int64 total = 0;
        for (const auto& t : takes)
            total += t.totalBytes;
        heading << "  " << juce::String::charToString (0x00b7) << "  " << formatDecimalSize (total);
    }
    g.setColour (pal.textMuted);
    g.setFont (rbBoldFont (11.5f));
    // Keeps 210 px at the right free for the folder chip; a heading that is too long ends in an
    // ellipsis.
    g.drawText (heading, layout.listHeader.withTrimmedRight (juce::jmin (210, layout.listHeader.getWidth())),
                juce::Justification::centredLeft, true);
    drawChip (g, pal, layout.recordingsFolderChip, 2, TRANS ("Recordings folder"), pal.accentBlue,
              hoverTarget == recordingsFolderChip, false);

    if (takes.empty())
    {
        g.setColour (pal.textMuted);
        g.setFont (rbPlainFont (12.5f));
        g.drawText (TRANS ("Your takes will appear here, newest first."), layout.list, juce::Justification::centred, true);
    }
}

void RecordingsBrowser::paintCard (juce::Graphics& g, const ThemePalette& pal)
{
    const auto card = layout.card.toFloat();
    g.setColour (pal.sectionBg);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (pal.sectionBorder);
    g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.0f);

    const auto* take = selectedTake();
    // Everything below relies on a take being there. hitTarget stops at the same condition, so the
    // empty card has nothing to click.
    if (take == nullptr)
    {
        g.setColour (pal.textSecondary);
        g.setFont (rbPlainFont (14.0f));
        g.drawFittedText (TRANS ("No recordings yet. Press Audio Rec to record your first take."), layout.card.reduced (24),
                          juce::Justification::centred, 2);
        return;
    }

    // Name, rename button and info line.
    const auto& name = layout.nameArea;
    // During a rename the editor stands in this place, so neither the name nor its button is
    // painted.
    if (! renameEditor.isVisible())
    {
        g.setColour (pal.textPrimary);
        g.setFont (rbBoldFont (16.0f));
        g.drawFittedText (take->name, name.withWidth (nameWidth()), juce::Justification::centredLeft, 1, 1.0f);
        const auto& rb = layout.renameButton;
        if (hoverTarget == renameButton)
        {
            g.setColour (pal.controlHover);
            g.fillRoundedRectangle (rb.toFloat(), 6.0f);
        }
        StudioIcons::drawIcon (g, 66, rb.toFloat().withSizeKeepingCentre (14.0f, 14.0f),
                               hoverTarget == renameButton ? pal.accentBlue : pal.textMuted, 1.8f);
    }
    StudioIcons::drawIcon (g, 67,
                           juce::Rectangle<float> ((float) (name.getX() + (juce::jmin (name.getWidth(), 13) - 12) / 2),
                                                   (float) name.getY() + 25.0f, 12.0f, 12.0f),
                           pal.textMuted, 1.8f);
    g.setColour (pal.textSecondary);
    g.setFont (rbPlainFont (12.0f));
    g.drawFittedText (formatTakeDate (take->timeMs, nowMs()) + "   " + formatPlayTime (take->seconds),
                      juce::Rectangle<int> (name.getX() + 19, name.getY() + 22, juce::jmax (0, name.getWidth() - 19), 18),
                      juce::Justification::centredLeft, 1);

    // Stems row.
    auto row = layout.stemsRow;
    // Repeats the cuts of placeTakeRow, so that the text and the hint line up with the chips
    // placed there.
    if (! presetChip.isEmpty())
    {
        rbTakeRight (row, chipWidthFor (TRANS ("Copy preset")));
        rbTakeRight (row, 10);
    }
    g.setColour (pal.textMuted);
    g.setFont (rbPlainFont (12.0f));
    const auto listenTo = TRANS ("Listen to");
    g.drawText (listenTo, rbTakeLeft (row, textmeasure::width (listenTo, rbPlainFont (12.0f)) + 10),
                juce::Justification::centredLeft, false);
    int used = 0;
    for (int i = 0; i < juce::jmin (4, take->stems.size()); ++i)
        used += rbStemChipWidth (stemLabel (take->stems[i])) + 6;
    // The hint names the two separate stems only when the take has both; with just one of them it
    // speaks of the mix.
    const bool lines = takeHasStem (*take, "Vocal (processed).wav") && takeHasStem (*take, "Backing.wav");
    const auto hint = lines ? TRANS ("Edit & export works on Vocal (processed) + Backing")
                            : TRANS ("Edit & export works on the Mix (record with mode [3] or [4] for voice and music apart)");
    const int hintLeft = row.getX() + used + 10;
    // The area reaches 4 px beyond the row above and below, giving 34 px for a hint that wraps
    // onto two lines.
    if (hintLeft < row.getRight())
        g.drawFittedText (hint, juce::Rectangle<int> (hintLeft, row.getY() - 4, row.getRight() - hintLeft, row.getHeight() + 8),
                          juce::Justification::centredRight, 2, 1.0f);
    g.setFont (rbBoldFont (11.5f));
    for (int i = 0; i < juce::jmin (4, take->stems.size()); ++i)
    {
        const auto chip = stemChips[(size_t) i];
        // Stems that found no room in placeTakeRow have no rectangle and are not drawn.
        if (chip.isEmpty())
            continue;
        const bool chosen = i == selectedStem;
        const bool hovered = hoverTarget == firstStemChip + i;
        g.setColour (chosen ? pal.accentRed.withAlpha (0.16f) : (hovered ? pal.controlHover : pal.comboBg));
        g.fillRoundedRectangle (chip.toFloat(), 11.0f);
        g.setColour (chosen ? pal.accentRed.withAlpha (0.85f) : pal.comboBorder);
        g.drawRoundedRectangle (chip.toFloat().reduced (0.5f), 11.0f, 1.0f);
        g.setColour (chosen ? pal.accentRed.brighter (0.3f) : pal.textSecondary);
        g.drawText (stemLabel (take->stems[i]), chip, juce::Justification::centred, false);
    }

    // Header chips.
    drawChip (g, pal, layout.videoChip, 99, TRANS ("Make a video"), pal.accentCyan, hoverTarget == videoChip, false);
    drawChip (g, pal, layout.editChip, 36, TRANS ("Edit & export"), pal.accentRed, hoverTarget == editChip, true);
    drawChip (g, pal, layout.downloadChip, 61, TRANS ("Download"), pal.accentBlue, hoverTarget == downloadChip, false);
    drawChip (g, pal, layout.openFolderChip, 2, TRANS ("Open folder"), pal.accentBlue, hoverTarget == openFolderChip, false);
    if (! presetChip.isEmpty())
        drawChip (g, pal, presetChip, 55, TRANS ("Copy preset"), pal.accentBlue, hoverTarget == copyPresetChip, false);

    // Waveform.
    const auto& box = layout.waveform;
    g.setColour (pal.comboBg);
    g.fillRoundedRectangle (box.toFloat(), 8.0f);
    const double total = juce::jmax (thumbnail.getTotalLength(), playerLength());
    const auto rate = processor.takePlayer.sampleRate.load();
    // The transport reports its position in samples; dividing by the player's rate gives seconds.
    // While the rate is still 0 the position counts as the start, which avoids a division by zero.
    const double position = rate > 0.0 ? (double) processor.takePlayer.transport.getNextReadPosition() / rate : 0.0;
    // 30 seconds into 120, in a waveform starting at x 16 and 768 wide, gives 208. The fraction is
    // capped at 1, so the marker cannot run past the right edge.
    const int playX = total > 0.0 ? box.getX() + (int) std::lround (juce::jmin (1.0, position / total) * box.getWidth())
                                  : box.getX();
    if (thumbnail.getTotalLength() > 0.0)
    {
        // The whole waveform is drawn twice with different clips: muted to the right of the
        // playhead, then red to its left. As both passes use the same area, the halves join
        // without a seam.
        const auto wave = box.reduced (6);
        {
            juce::Graphics::ScopedSaveState s (g);
            g.reduceClipRegion (box.withLeft (playX));
            g.setColour (pal.textMuted.withAlpha (0.65f));
            thumbnail.drawChannels (g, wave, 0.0, thumbnail.getTotalLength(), 1.0f);
        }
        // The block above has already restored the graphics state. Without that, this clip would
        // be intersected with the first one and nothing would be left to draw on.
        juce::Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (box.withRight (playX));
        g.setColour (pal.accentRed);
        thumbnail.drawChannels (g, wave, 0.0, thumbnail.getTotalLength(), 1.0f);
    }
    else
    {
        g.setColour (pal.textMuted);
        g.setFont (rbPlainFont (12.0f));
        g.drawText (TRANS ("Loading waveform..."), box, juce::Justification::centred, false);
    }
    if (const auto label = hoverLabelBounds(); ! label.isEmpty())
    {
        g.setColour (pal.textSecondary.withAlpha (0.5f));
        g.fillRect (hoverX, box.getY() + 3, 1, juce::jmax (0, box.getHeight() - 6));
        g.setColour (pal.popupBg.withAlpha (0.92f));
        g.fillRoundedRectangle (label.toFloat(), 4.0f);
        g.setColour (pal.textPrimary);
        g.setFont (rbBoldFont (11.0f));
        // The reverse of the playhead's mapping, from a pixel back to seconds: in the same
        // waveform x 208 gives 30 of 120 seconds.
        const double at = box.getWidth() > 0 ? (double) (hoverX - box.getX()) / box.getWidth() * total : 0.0;
        g.drawText (formatPlayTime (at), label, juce::Justification::centred, false);
    }
    g.setColour (pal.textPrimary);
    // The playhead is 2 px wide with playX at its middle, and is drawn last so that it lies over
    // the waveform and the hover marker.
    g.fillRect (juce::Rectangle<float> ((float) playX - 1.0f, (float) box.getY() + 2.0f, 2.0f,
                                        (float) juce::jmax (0, box.getHeight() - 4)));

    // Transport row.
    drawPlayButton (g, pal, layout.playButton, isPreviewPlaying(), hoverTarget == playButton);
    g.setColour (pal.textPrimary);
    g.setFont (rbBoldFont (13.0f));
    // The length stored with the take is shown unless the player reports a longer one.
    g.drawText (formatPlayTime (position) + " / " + formatPlayTime (juce::jmax (take->seconds, playerLength())),
                layout.timeArea, juce::Justification::centredLeft, false);
    drawPreviewVolume (g, pal, layout.volumeArea, processor.takePlayer.gainDb.load());
}
