// The song panel under the video: time and title, save, recording controls, the key row with the
// singer and suggestion chips, the marker legend, the marker track with its time scale, the
// progress bar and the editor or hint row.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/SongPanelDrawing.h"

#include "I18n.h"
#include "KeyNames.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "presets/VoiceProfiles.h"
#include "ui/Icons.h"
#include "ui/TextFunctions.h"
#include "ui/main/MainWindowFunctions.h"

#include <cmath>

using KContent = KaraokeWindow::Content;

namespace
{
juce::Font panelBold (float height) { return juce::Font (height, juce::Font::bold); }
juce::Font panelPlain (float height) { return juce::Font (height); }

// Takes up to `width` off the row's right end.
juce::Rectangle<int> panelFromRight (juce::Rectangle<int>& row, int width) { return row.removeFromRight (juce::jmin (width, row.getWidth())); }
// Like its twin above, it is limited to what the row still has, so in a narrow row the last items
// shrink to nothing instead of getting a negative width.
juce::Rectangle<int> panelFromLeft (juce::Rectangle<int>& row, int width) { return row.removeFromLeft (juce::jmin (width, row.getWidth())); }

// A 30 px high item centred in its slot.
juce::Rectangle<int> panelItem30 (juce::Rectangle<int> slot) { return slot.withSizeKeepingCentre (slot.getWidth(), juce::jmin (30, slot.getHeight())); }

// An icon of the chips, 3 px right of the centre of the first `lead` px and `top` px from the top.
void panelChipIcon (juce::Graphics& g, juce::Rectangle<int> chip, int icon, float size, float lead, float top, juce::Colour c)
{
    // For a chip at x 100 with a lead of 30 the centre is 118, so a 14 px icon spans 111 to 125
    // and clears the text, which starts at 132.
    const float cx = (float) chip.getX() + lead / 2.0f + 3.0f;
    StudioIcons::drawIcon (g, icon, { cx - size / 2.0f, (float) chip.getY() + top, size, size }, c, 1.9f);
}

// The raw value is a float, so 0.5 and above counts as on. A missing parameter counts as off.
bool panelAiKeyOn (LarimonAudioProcessor& p)
{
    const auto* v = p.parameters.getRawParameterValue ("AI_KEY");
    return v != nullptr && v->load() >= 0.5f;
}

} // namespace

// Builds the texts for both keyRowWidth and paintKeyRow, so measuring and painting agree. With a
// known key of 9 and a transposition of 2, main names key 11 and side shows the shift. With an
// unknown key there is nothing to add the shift to, so main shows the shift itself and side stays
// empty.
KContent::KeyRowTexts KContent::keyRowTexts (const KaraokeSong* song)
{
    auto& p = processor;
    KeyRowTexts k;
    // A missing song and an original key of -1 both count as unknown.
    k.known = song != nullptr && song->originalKey >= 0;
    k.transpose = song != nullptr ? song->transpose : 0;
    if (k.known)
        k.key = effectchoices::keyName (song->originalKey, song->originalScale);
    else if (panelAiKeyOn (p))
        k.key = p.keyAnalysis.keyStatus.load() == 1 ? TRANS ("Listening...") : TRANS ("Waiting...");
    else
        k.key = TRANS ("Turn on AI Key");
    if (k.known)
        k.main = effectchoices::keyName (song->originalKey + k.transpose, song->originalScale);
    else
        k.main = k.transpose == 0 ? TRANS ("Original key") : halfStepText (k.transpose);
    if (k.known && k.transpose != 0)
        k.side = halfStepText (k.transpose);
    return k;
}

// Picks the labelled step as the shortest one at least 58 px wide, then the small ticks as the
// shortest step that divides it and is at least 7 px wide. At 4 px per second, 10 s is 40 px and
// too tight, so major is 15. 2 s doesn't divide 15, 5 s does and is 20 px, so minor is 5.
std::pair<int, int> timeScaleSteps (double pixelsPerSecond)
{
    static constexpr int steps[] = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600 };
    // Remains 600 for songs so long or panels so narrow that no step reaches 58 px.
    int major = 600;
    for (int s : steps)
        if (s * pixelsPerSecond >= 58.0)
        {
            major = s;
            break;
        }
    // 0 tells paintTimeline to draw no small ticks.
    int minor = 0;
    for (int s : steps)
        if (s < major && major % s == 0 && s * pixelsPerSecond >= 7.0)
        {
            minor = s;
            break;
        }
    return { major, minor };
}

// The page's duration comes first, then the one stored with the song. 0 means unknown, and callers
// must check for it before dividing.
double KContent::songLength()
{
    if (songDuration > 0.0)
        return songDuration;
    if (auto* song = currentSong(); song != nullptr && song->duration > 0.0)
        return song->duration;
    return 0.0;
}

// Turns a mouse position into song time, clamped to the song. With a track from x 100, 400 px
// wide, and a 200 s song, x 200 gives 50 s and x 50 gives 0.
double KContent::timeAtX (int x)
{
    const double len = songLength();
    if (len <= 0.0)
        return 0.0;
    // Without a marker track the seek bar serves as the scale.
    const auto track = markerTrackBounds.getWidth() > 0 ? markerTrackBounds : seekBarBounds;
    if (track.getWidth() <= 0)
        return 0.0;
    return juce::jlimit (0.0, len, (double) (x - track.getX()) / (double) track.getWidth() * len);
}

// The inverse of timeAtX on the marker track. Times outside the song land on the track's ends, and
// an unknown length gives its left edge.
float KContent::xForTime (double seconds)
{
    const double len = songLength();
    if (len <= 0.0)
        return (float) markerTrackBounds.getX();
    return (float) (markerTrackBounds.getX() + juce::jlimit (0.0, len, seconds) / len * markerTrackBounds.getWidth());
}

// The step sizes come from the area's width but the positions from xForTime, so the area must have
// the marker track's left edge and width, and markerTrackBounds must be set before the call.
void KContent::paintTimeline (juce::Graphics& g, juce::Rectangle<int> area, double length)
{
    if (length <= 0.0 || area.getWidth() <= 0)
        return;
    const auto& pal = palette();
    const auto [major, minor] = timeScaleSteps ((double) area.getWidth() / length);
    const float top = (float) area.getY();
    // Small ticks are drawn first, so that the longer major ones cover them where both fall on the
    // same time.
    if (minor > 0)
    {
        g.setColour (pal.textMuted.withAlpha ((juce::uint8) 0x8c));
        // Multiplying the index keeps the ticks exact, where adding up steps could drift.
        for (int i = 0; (double) i * minor <= length; ++i)
            g.fillRect (xForTime ((double) i * minor) - 0.5f, top, 1.0f, 4.0f);
    }
    const auto font = panelPlain (11.0f);
    g.setFont (font);
    // The small tolerance keeps the last label when the length falls a hair short of a full step;
    // xForTime clamps its position to the track's end.
    for (int i = 0; (double) i * major <= length + 0.001; ++i)
    {
        const double t = (double) i * major;
        const float x = xForTime (t);
        g.setColour (pal.textMuted);
        g.fillRect (x - 0.5f, top, 1.0f, 7.0f);
        const auto label = formatMinutesSeconds (t);
        const float w = font.getStringWidthFloat (label) + 4.0f;
        // Keeps the first and last labels inside the area: a 30 px label at the left edge x 100
        // would start at 85 and is moved to 100. The inner jmax keeps the upper limit from falling
        // below the lower one when the label is wider than the area.
        const float left = juce::jlimit ((float) area.getX(), juce::jmax ((float) area.getX(), (float) area.getRight() - w), x - w / 2.0f);
        g.setColour (pal.textSecondary);
        g.drawText (label, juce::Rectangle<float> (left, top + 6.0f, w, juce::jmax (0.0f, (float) area.getHeight() - 6.0f)),
                    juce::Justification::centred, false);
    }
}

juce::String KContent::suggestedKeyText()
{
    // keyRowWidth, paintSingerChips and the drawing rely on the same empty result, so no space is
    // reserved for a chip that isn't painted.
    const auto& s = processor.keyFit.suggestion;
    if (! s.on || adPlaying || currentSongId.isEmpty() || currentSong() == nullptr)
        return {};
    return TRANS ("Suggested") + " " + halfStepText (s.semitones);
}

// Must equal what paintKeyRow and paintSingerChips take from the row, so change them together.
// Besides the texts, the key chip takes 46, the gap 10, the two buttons 30 each, and the shift
// chip 46 plus 6 of margin: 168. A side text adds 8 more, giving 176.
int KContent::keyRowWidth (const KaraokeSong* song)
{
    const auto k = keyRowTexts (song);
    const auto a = panelBold (13.5f), b = panelBold (12.0f), c = panelBold (12.5f);
    int w = ceilTextWidth (a, k.key) + ceilTextWidth (a, k.main) + (k.side.isEmpty() ? 168 : ceilTextWidth (b, k.side) + 176);
    if (const auto* singer = mainwindow::findActiveSinger (processor))
    {
        const auto suggestion = suggestedKeyText();
        // The singer chip takes a gap of 8 and 56 around the name, 64 in all. The suggestion adds
        // a gap of 6 and 42 around its text, which makes 112.
        w += suggestion.isEmpty() ? ceilTextWidth (c, singer->name) + 64
                                  : ceilTextWidth (c, singer->name) + ceilTextWidth (c, suggestion) + 112;
    }
    return w;
}

// Takes its items off the left end of row, so the order of the calls is the order on screen and
// paintSingerChips gets what is left.
void KContent::paintKeyRow (juce::Graphics& g, juce::Rectangle<int>& row, const KaraokeSong* song, bool enabled)
{
    const auto& pal = palette();
    const auto k = keyRowTexts (song);
    const auto a = panelBold (13.5f), b = panelBold (12.0f);
    const bool aiOn = panelAiKeyOn (processor);

    // Key chip.
    const auto chip = panelItem30 (panelFromLeft (row, ceilTextWidth (a, k.key) + 46));
    const bool over = chip.contains (mousePos);
    g.setColour (pal.comboBg);
    g.fillRoundedRectangle (chip.toFloat(), 8.0f);
    // The border lights up under the mouse just while AI Key is off, which is when the chip can be
    // clicked.
    g.setColour (! aiOn && over ? pal.accentCyan : pal.comboBorder);
    g.drawRoundedRectangle (chip.toFloat().reduced (0.5f), 8.0f, 1.0f);
    panelChipIcon (g, chip, 11, 14.0f, 30.0f, 8.0f, k.known ? pal.accentCyan : pal.textMuted);
    g.setFont (a);
    g.setColour (k.known ? pal.textPrimary : pal.textSecondary);
    g.drawText (k.key, chip.withTrimmedLeft (32), juce::Justification::centredLeft, true);
    if (! aiOn)
        addHotspot (chip, [this] {
            // Hosts expect a normalised value, hence the conversion of 1.
            if (auto* p = processor.parameters.getParameter ("AI_KEY"))
                p->setValueNotifyingHost (p->convertTo0to1 (1.0f));
            repaint();
        });
    panelFromLeft (row, 10);

    // Looks the song up by the page's video id when clicked instead of holding the painted
    // pointer, which may be null for a song not yet in the library or stale by then.
    const auto step = [this] (int delta) {
        if (pageVideoId.isEmpty())
            return;
        auto& s = library.songFor ({ pageVideoId, pageTitle, pageChannel, songDuration });
        setSongKey (s, s.transpose + delta);
    };
    // The buttons stop at 12 half steps either way: at -12 this one is disabled, at 12 the plus
    // button.
    paintTextButton (g, panelItem30 (panelFromLeft (row, 30)), "-", pal.accentAmber, 2, [step] { step (-1); },
                     enabled && k.transpose > -12, 13.5f);

    // Shift chip.
    const int sideW = k.side.isEmpty() ? 0 : ceilTextWidth (b, k.side) + 8;
    const int chipW = sideW + 46 + ceilTextWidth (a, k.main);
    // The slot is 6 px wider than the chip and is then reduced by 3 on both sides, which leaves
    // the margin to the buttons.
    const auto shift = panelItem30 (panelFromLeft (row, chipW + 6).reduced (3, 0));
    const bool zero = k.transpose == 0;
    g.setColour (pal.accentAmber.withAlpha (zero ? 0.08f : 0.14f));
    g.fillRoundedRectangle (shift.toFloat(), 8.0f);
    g.setColour (zero ? pal.accentAmber.withAlpha (0.6f) : pal.accentAmber);
    g.drawRoundedRectangle (shift.toFloat().reduced (0.6f), 8.0f, 1.2f);
    panelChipIcon (g, shift, 0, 14.0f, 30.0f, 8.0f, pal.accentAmber);
    g.setFont (a);
    g.setColour (pal.accentAmber);
    // The main text is held to its own width plus 2 px, so it can't run into the side text drawn
    // from the right end.
    g.drawText (k.main, shift.withTrimmedLeft (32).withWidth (juce::jmin (juce::jmax (0, shift.getWidth() - 32), ceilTextWidth (a, k.main) + 2)),
                juce::Justification::centredLeft, true);
    if (sideW > 0)
    {
        g.setFont (b);
        g.setColour (pal.accentAmber.withAlpha ((juce::uint8) 0xbf));
        g.drawText (k.side, shift.withTrimmedRight (12).removeFromRight (sideW), juce::Justification::centredRight, false);
    }

    paintTextButton (g, panelItem30 (panelFromLeft (row, 30)), "+", pal.accentAmber, 2, [step] { step (1); },
                     enabled && k.transpose < 12, 13.5f);
    paintSingerChips (g, row);
}

void KContent::paintSingerChips (juce::Graphics& g, juce::Rectangle<int>& row)
{
    const auto* singer = mainwindow::findActiveSinger (processor);
    // No singer means no suggestion chip either, which matches the width keyRowWidth reserves.
    if (singer == nullptr)
        return;
    const auto& pal = palette();
    const auto font = panelBold (12.5f);
    panelFromLeft (row, 8);
    const auto chip = panelItem30 (panelFromLeft (row, ceilTextWidth (font, singer->name) + 56));
    const bool hovered = chip.contains (mousePos);
    g.setColour (hovered ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (chip.toFloat(), 8.0f);
    g.setColour (hovered ? pal.accentCyan.withAlpha ((juce::uint8) 0x99) : pal.comboBorder);
    g.drawRoundedRectangle (chip.toFloat().reduced (0.5f), 8.0f, 1.0f);
    panelChipIcon (g, chip, 102, 13.0f, 28.0f, 8.5f, pal.textSecondary);
    // The arrow's centre is 14 px from the right edge and its left side at 19.5, inside the 22 px
    // trimmed from the name.
    StudioIcons::drawIcon (g, 8, juce::Rectangle<float> (11.0f, 11.0f).withCentre ({ (float) chip.getRight() - 11.0f - 3.0f, (float) chip.getCentreY() }),
                           pal.textSecondary, 1.9f);
    g.setFont (font);
    g.setColour (pal.textPrimary);
    g.drawText (singer->name, chip.withTrimmedLeft (28).withTrimmedRight (22), juce::Justification::centredLeft, true);
    // The chip's rectangle is captured by value and turned into screen coordinates on the click,
    // so the menu opens in the right place even if the window has moved since painting.
    addHotspot (chip, [this, chip] {
        if (auto* window = dynamic_cast<KaraokeWindow*> (getParentComponent()); window != nullptr && window->onSingerMenu)
            window->onSingerMenu (localAreaToGlobal (chip));
    });

    const auto text = suggestedKeyText();
    if (text.isEmpty())
        return;
    panelFromLeft (row, 6);
    const auto sug = panelItem30 (panelFromLeft (row, ceilTextWidth (font, text) + 42));
    const bool over = sug.contains (mousePos);
    g.setColour (pal.accentAmber.withAlpha (over ? 0.26f : 0.14f));
    g.fillRoundedRectangle (sug.toFloat(), 8.0f);
    g.setColour (pal.accentAmber.withAlpha (over ? 0.9f : 0.55f));
    g.drawRoundedRectangle (sug.toFloat().reduced (0.5f), 8.0f, 1.0f);
    panelChipIcon (g, sug, 1, 13.0f, 28.0f, 8.5f, pal.accentAmber);
    g.setColour (pal.accentAmber);
    g.drawText (text, sug.withTrimmedLeft (28), juce::Justification::centredLeft, true);
    // The song and the suggested shift are read again on the click, so the current suggestion is
    // applied and a song that has gone is left alone.
    addHotspot (sug, [this] {
        if (auto* song = currentSong())
            setSongKey (*song, processor.keyFit.suggestion.semitones);
    });
}

// Lays out and paints in one pass. The three bounds it stores are what timeAtX and xForTime
// convert with, so they must be set before the time scale, the markers and the play line are
// drawn.
void KContent::buildSongPanel (juce::Graphics& g, juce::Rectangle<int> b)
{
    if (b.isEmpty())
    {
        // Cleared bounds keep later mouse positions from matching a panel that isn't there;
        // timeAtX then returns 0.
        markerTrackBounds = timelineBounds = seekBarBounds = {};
        return;
    }
    if (library.timelineCollapsed)
    {
        paintCollapsedSongBar (g, b);
        return;
    }
    const auto& pal = palette();
    paintPanelBackground (g, b);
    const int x0 = b.getX() + 16, W = juce::jmax (0, b.getWidth() - 32);
    int y = b.getY() + 12, left = juce::jmax (0, b.getHeight() - 24);
    // Cuts rows from the top and shortens them once the height runs out. The rows and gaps add up
    // to 200, so with 24 of padding a 224 px panel shows everything. At 180 px the rows down to
    // the seek bar fit and the bottom row gets a height of 0.
    const auto take = [&] (int h) {
        h = juce::jmin (h, left);
        const juce::Rectangle<int> r (x0, y, W, h);
        y += h;
        left -= h;
        return r;
    };
    auto header = take (30);
    take (8);
    const auto second = take (30);
    take (10);
    markerTrackBounds = take (40);
    timelineBounds = take (20);
    take (6);
    seekBarBounds = take (8);
    take (12);
    // Shared by the marker editor and the hint. The editor needs a selected index that still
    // exists in the song's markers; otherwise the hint takes the row while a video is open.
    const auto bottom = take (36);

    const bool hasVideo = pageVideoId.isNotEmpty();
    auto* song = currentSong();
    const double len = songLength();

    // Header row.
    const auto timeFont = panelBold (22.0f), durFont = panelPlain (14.0f);
    g.setColour (pal.textPrimary);
    g.setFont (timeFont);
    g.drawText (formatMinutesSeconds (songTimeNow()), panelFromLeft (header, timeFieldWidth (timeFont, {}) + 6),
                juce::Justification::centredLeft, false);
    g.setColour (pal.textSecondary);
    g.setFont (durFont);
    g.drawText ("/ " + formatMinutesSeconds (len), panelFromLeft (header, timeFieldWidth (durFont, "/ ") + 6),
                juce::Justification::centredLeft, false);
    paintIconButton (g, panelItem30 (panelFromRight (header, 30)), 8, false, [this] {
        library.timelineCollapsed = true;
        selectedMarker = -1;
        markLibraryChanged();
        resized();
        repaint();
    });
    panelFromRight (header, 10);
    // What gives way first as the row narrows: the title, then the save button; the recording
    // control stays while it fits.
    const int rw = recordControlsWidth();
    const bool saved = song != nullptr && song->saved;
    const auto saveText = saved ? TRANS ("Song saved") : TRANS ("Save song");
    const int saveWidth = ceilTextWidth (panelBold (13.0f), saveText) + 30;
    // The recording controls are measured first, since the save button below may use just the
    // space they leave.
    const bool record = rw <= header.getWidth();
    // Both gaps count too: a 90 px save button beside 100 px of recording controls needs 216. From
    // 100 to 215 px just the recording controls appear.
    if (hasVideo && record && saveWidth + 12 + rw + 14 <= header.getWidth())
    {
        paintTextButton (g, panelItem30 (panelFromRight (header, saveWidth)), saveText, pal.accentCyan, saved ? 1 : 0,
                         [this] { toggleSaved(); }, true, 13.0f);
        panelFromRight (header, 12);
    }
    if (record)
    {
        paintRecordControls (g, panelItem30 (panelFromRight (header, rw)));
        panelFromRight (header, 14);
    }
    if (hasVideo)
    {
        g.setColour (pal.textPrimary);
        g.setFont (panelBold (15.0f));
        g.drawText (pageTitle, header.withTrimmedLeft (10), juce::Justification::centredLeft, true);
    }

    // Key row and legend.
    int legendWidth = W;
    // The legend has the whole width unless the key row is painted.
    if (hasVideo)
    {
        const int w = keyRowWidth (song);
        // The key row is shown whole at the right end or not at all, as its chips would be useless
        // when cut.
        if (w < W)
        {
            juce::Rectangle<int> row (x0 + W - w, second.getY(), w, second.getHeight());
            paintKeyRow (g, row, song, true);
            // Leaves up to 16 px between the legend and the key row: with W 800 and a key row of
            // 500, the legend gets 284.
            legendWidth = W - w - juce::jmin (W - w, 16);
        }
    }
    const auto legendFont = panelPlain (12.5f);
    g.setFont (legendFont);
    int lx = x0;
    // Stops at the first name that doesn't fit, so a narrow legend shows the first types in order
    // without gaps.
    for (int type = 0; type < 5; ++type)
    {
        const auto name = markerTypeName (type);
        const int iw = ceilTextWidth (legendFont, name) + 30;
        if (lx + iw > x0 + legendWidth)
            break;
        paintMarkerIcon (g, type, { (float) lx + 6.0f, (float) second.getCentreY() }, 11.0f, markerColour (pal, type));
        g.setColour (pal.textSecondary);
        g.drawText (name, lx + 16, second.getY(), iw - 16, second.getHeight(), juce::Justification::centredLeft, false);
        lx += iw;
    }

    // Marker track and time scale.
    if (! markerTrackBounds.isEmpty())
    {
        g.setColour (pal.comboBg);
        g.fillRoundedRectangle (markerTrackBounds.toFloat(), 8.0f);
        g.setColour (pal.comboBorder);
        g.drawRoundedRectangle (markerTrackBounds.toFloat().reduced (0.5f), 8.0f, 1.0f);
    }
    paintTimeline (g, timelineBounds, len);
    if (song != nullptr && len > 0.0)
        paintMarkers (g, *song);
    // Serves the play line and the progress bar alike, which works because the track and the seek
    // bar share their left edge and width.
    const float playX = xForTime (songTimeNow());
    // The line is inset 2 px at the top and bottom, so a track of 4 px or less leaves nothing to
    // draw.
    if (len > 0.0 && markerTrackBounds.getHeight() > 4)
    {
        g.setColour (pal.textPrimary.withAlpha ((juce::uint8) 0xd9));
        g.fillRect (playX - 1.0f, (float) markerTrackBounds.getY() + 2.0f, 2.0f, (float) markerTrackBounds.getHeight() - 4.0f);
    }
    // A press without movement isn't a drag yet. The index is checked against the list, which may
    // have become shorter since the drag began.
    const bool dragging = markerDrag != noDrag && dragMoved && song != nullptr && dragIndex >= 0
                          && dragIndex < (int) song->markers.size();
    if (len > 0.0 && (dragging || markerTrackBounds.getUnion (timelineBounds).contains (mousePos)))
    {
        // While hovering, the label shows the time under the mouse, which is where a click would
        // point.
        double t = timeAtX (mousePos.x);
        if (dragging)
        {
            const auto& m = song->markers[(size_t) dragIndex];
            // While dragging, the label follows the marker's own time rather than the mouse. For
            // the end edge that is start plus value: 40 and 8 show 48 s.
            t = markerDrag == endEdgeDrag ? m.t + m.value : m.t;
        }
        const float x = xForTime (t);
        g.setColour (pal.accentCyan.withAlpha ((juce::uint8) 0xcc));
        g.fillRect (x - 0.5f, (float) markerTrackBounds.getY(), 1.0f, (float) markerTrackBounds.getHeight());
        const auto label = formatMinutesSecondsTenths (t);
        const auto font = panelBold (11.5f);
        const float w = font.getStringWidthFloat (label) + 12.0f;
        // Kept within the track as in paintTimeline, again with a guard for a label wider than the
        // track.
        const float lx0 = juce::jlimit ((float) markerTrackBounds.getX(),
                                        juce::jmax ((float) markerTrackBounds.getX(), (float) markerTrackBounds.getRight() - w), x - w / 2.0f);
        // 18 px above the track, but never over the key row: then it reaches into the track's top.
        const float top = juce::jmax ((float) markerTrackBounds.getY() - 18.0f, (float) second.getBottom() + 1.0f);
        // In a full-height panel starting at y 0 the key row ends at 80 and the track starts at
        // 90, so top is 81 rather than 72 and the box reaches 8 px into the track.
        const juce::Rectangle<float> box (lx0, top, w, 17.0f);
        g.setColour (pal.accentCyan);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (pal.ink);
        g.setFont (font);
        g.drawText (label, box, juce::Justification::centred, false);
    }

    // Progress bar.
    if (! seekBarBounds.isEmpty())
    {
        // The drawn bar is 5 px high and centred in the taller seek area.
        const auto bar = seekBarBounds.toFloat().withSizeKeepingCentre ((float) seekBarBounds.getWidth(), 5.0f);
        g.setColour (pal.comboBorder);
        g.fillRoundedRectangle (bar, 2.5f);
        if (len > 0.0)
        {
            g.setColour (pal.accentCyan);
            // The jmax keeps the filled part from getting a right edge to the left of the bar.
            g.fillRoundedRectangle (bar.withRight (juce::jmax (bar.getX(), playX)), 2.5f);
            g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ playX, bar.getCentreY() }));
        }
    }

    // Editor or hint.
    if (song != nullptr && selectedMarker >= 0 && selectedMarker < (int) song->markers.size())
        markerEditor (g, bottom, song->markers[(size_t) selectedMarker]);
    else if (hasVideo)
    {
        g.setColour (pal.textMuted);
        g.setFont (panelPlain (12.5f));
        g.drawText (TRANS ("Click the marker track to add a marker there. Click a marker to edit or delete it."), bottom,
                    juce::Justification::centredLeft, true);
    }
}
