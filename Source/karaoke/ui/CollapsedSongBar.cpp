// The song panel collapsed to one bar: time, title, save, recording controls and key row when
// there is room, the progress bar and the button that opens the full panel.
#include "karaoke/ui/KaraokeContent.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "ui/TextFunctions.h"

using KContent = KaraokeWindow::Content;

// Controls are cut from the row's right end first and the texts share what remains, so the order
// of the calls is the layout.
void KContent::paintCollapsedSongBar (juce::Graphics& g, juce::Rectangle<int> b)
{
    const auto& pal = palette();
    paintPanelBackground (g, b);
    // Neither track is drawn here. Emptying their rectangles stops markerAt and the seek test from
    // answering at places left over from an earlier paint.
    markerTrackBounds = timelineBounds = {};

    const bool hasVideo = pageVideoId.isNotEmpty();
    auto* song = currentSongId.isEmpty() ? nullptr : library.findSong (currentSongId);
    const double t = songTimeNow();
    // The current duration wins, then the one kept with the song; 0 leaves the progress bar
    // unfilled.
    const double d = songDuration > 0.0 ? songDuration : song != nullptr ? song->duration : 0.0;

    // Leaves 6 pixels at the bottom: a bar 56 high gets a row of 50 with its buttons 10 below the
    // top. Under 7 pixels the row is empty.
    const int rh = b.getHeight() >= 7 ? b.getHeight() - 6 : 0;
    juce::Rectangle<int> row (b.getX() + 14, b.getY(), juce::jmax (b.getWidth() - 28, 0), rh);
    // A control of width c from the row's right end, shifted left by half of any shortfall.
    const auto control = [&row, &b, rh] (int c) {
        const int w = juce::jmin (row.getWidth(), c);
        const auto r = row.removeFromRight (w);
        // With 60 pixels left for a control of 100, the result is 60 wide and starts 20 pixels
        // further left.
        return juce::Rectangle<int> (r.getX() - (c - w) / 2, b.getY() + (rh - 30) / 2, w, 30);
    };
    const auto gap = [&row] (int w) { row.removeFromRight (juce::jmin (w, row.getWidth())); };

    paintIconButton (g, control (30), 9, false, [this] {
        library.timelineCollapsed = false;
        markLibraryChanged();
        resized();
        repaint();
    });
    gap (10);
    if (hasVideo)
    {
        const bool saved = song != nullptr && song->saved;
        const auto text = saved ? TRANS ("Song saved") : TRANS ("Save song");
        paintTextButton (g, control (ceilTextWidth (juce::Font (13.0f, juce::Font::bold), text) + 26), text, pal.accentCyan,
                         saved ? 1 : 0, [this] { toggleSaved(); }, true, 12.5f);
        gap (12);
    }
    // Shown only if more than 260 pixels stay for the times and the title: controls 140 wide need
    // a row wider than 400.
    if (const int rw = recordControlsWidth(); rw + 260 < row.getWidth())
    {
        paintRecordControls (g, control (rw));
        gap (12);
    }
    // The same test, made on what the recording controls have left over.
    if (hasVideo)
        if (const int kw = keyRowWidth (song); kw + 260 < row.getWidth())
        {
            auto keyRow = row.removeFromRight (kw).withY (b.getY()).withHeight (rh);
            paintKeyRow (g, keyRow, song, hasVideo);
            gap (12);
        }

    const auto timeFont = juce::Font (18.0f, juce::Font::bold), durFont = juce::Font (13.0f);
    const auto column = [&row] (int w) { return row.removeFromLeft (juce::jmin (w, row.getWidth())); };
    g.setFont (timeFont);
    g.setColour (pal.textPrimary);
    // The width comes from the font and not from the current time, so the texts after it don't
    // move as the digits change.
    g.drawText (formatMinutesSeconds (t), column (timeFieldWidth (timeFont, {}) + 4), juce::Justification::centredLeft, false);
    g.setFont (durFont);
    g.setColour (pal.textSecondary);
    g.drawText ("/ " + formatMinutesSeconds (d), column (timeFieldWidth (durFont, "/ ") + 10), juce::Justification::centredLeft, false);
    if (hasVideo)
    {
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.setColour (pal.textPrimary);
        g.drawText (pageTitle, row.withTrimmedLeft (juce::jmin (14, row.getWidth())), juce::Justification::centredLeft, true);
    }

    // The mouse handlers read this rectangle, so the drawn bar and the place that seeks stay
    // together.
    seekBarBounds = { b.getX() + 14, b.getBottom() - 8, juce::jmax (0, b.getWidth() - 28), 4 };
    g.setColour (pal.comboBorder);
    g.fillRoundedRectangle (seekBarBounds.toFloat(), 2.0f);
    // Guards the division below. At 45 of 180 seconds a quarter is filled, and a time past the end
    // fills the bar without overrunning it.
    if (d > 0.0)
    {
        g.setColour (pal.accentCyan);
        g.fillRoundedRectangle (seekBarBounds.toFloat().withWidth ((float) seekBarBounds.getWidth() * (float) juce::jlimit (0.0, 1.0, t / d)), 2.0f);
    }
}
