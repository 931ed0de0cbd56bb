/*
 * Runs the recording strip from one timer. Clicks go through toggleRecording() or openFolder(),
 * while timerCallback() follows the recorder, measures free space, ends a take on a write error or
 * a nearly full disk, and lets old messages expire. Both paths write status, errorText and the
 * time stamps, which texts() turns into wording for paint(). Painting also sets linkArea, which
 * the mouse handlers test, so the link can be clicked only after it has been drawn.
 */
#include "ui/RecordingPanel.h"

#include "PluginProcessor.h"
#include "takes/FormatDuration.h"
#include "takes/TakeFolders.h"
#include "ui/FileManagerShowing.h"

#include <cerrno>
#include <cmath>

namespace
{
constexpr juce::int64 normalSpaceBytes = 2147483648LL; // below: the "low" wording
constexpr juce::uint64 stopBelowBytes = 157286400ULL;   // 150 MiB

juce::Font plainFont (float height) { return juce::Font (height); }
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> line, juce::Colour colour,
               const juce::Font& font, bool fitted)
{
    g.setColour (colour);
    g.setFont (font);
    if (fitted)
        g.drawFittedText (text, line, juce::Justification::centredLeft, 1);
    else
        g.drawText (text, line, juce::Justification::centredLeft, true);
}

// An offset wider than the line is cut to its width, leaving an empty rectangle at the right edge.
juce::Rectangle<int> fromX (juce::Rectangle<int> line, int dx)
{
    return line.withTrimmedLeft (juce::jmin (dx, line.getWidth()));
}
} // namespace

RecordingPanel::RecordingPanel (LarimonAudioProcessor& p, ModernLookAndFeel& owner) : processor (p), paletteOwner (owner)
{
    // Both functions must be set before refreshFreeSpace() below, which calls them.
    freeSpaceOf = [] (const juce::File& folder) { return takes::freeBytesForFolder (folder); };
    recordingsRoot = [] { return getRecordingsFolder(); };
    // Starting from the recorder's real state keeps the first tick from taking a running recording
    // for a change.
    lastRecording = processor.recorder.recording.load();
    // Matches the 1024 cap in drawLevelMeter(), so filling the vector while painting needs no
    // reallocation.
    meterValues.reserve (1024);
    refreshFreeSpace();
    startTimer (33);
}

RecordingPanel::~RecordingPanel()
{
    stopTimer();
}

void RecordingPanel::visibilityChanged()
{
    // While hidden the timer may be on its 1000 ms interval; switching here spares a newly shown
    // panel up to a second of stale display. A stopped timer stays stopped.
    if (isVisible() && isTimerRunning() && getTimerInterval() != 33)
        startTimer (33);
}

// Hands out the width from both ends, with R holding what is left. Each share is limited by R, so
// a narrow panel shrinks its parts to nothing without R going negative. At 600 by 60 the record
// button sits at x 1, the text takes 110 to 274, the meter 282 to 560 and the folder button starts
// at 569.
void RecordingPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int c1 = juce::jmin (W, 100);
    recordButton = { (c1 - 98) / 2, (H - 36) / 2, 98, 36 };
    int R = W - c1;
    const int g1 = juce::jmin (R, 10);
    R -= g1;
    const int x1 = c1 + g1;
    const int c3 = juce::jmin (R, 32);
    folderButton = { W - c3 + (c3 - 30) / 2, (H - 30) / 2, 30, 30 };
    R -= c3;
    R -= juce::jmin (R, 8);
    // The text gets at most half of the remaining width and never more than 164, so the meter
    // takes any extra.
    const int tw = juce::jmin (R, juce::jmin (R / 2, 164));
    textArea = { x1, 0, tw, H };
    R -= tw;
    const int g2 = juce::jmin (R, 8);
    meterArea = { x1 + tw + g2, 8, juce::jmax (0, R - g2), juce::jmax (0, H - 16) };
    linkArea = {};
}

juce::String RecordingPanel::withFreeSpace (const juce::String& text) const
{
    // An unmeasured (negative) amount is shown as zero bytes.
    const juce::int64 s = freeBytes < 1 ? 0 : freeBytes;
    // Seconds at the stems a new take writes (not a fixed 15 bytes a frame).
    const double seconds = takes::recordingSecondsThatFit (s, processor.getRecordStems(), processor.sampleRate.load());
    return text.replace ("%size%", formatSize (s)).replace ("%time%", formatTimeLeft (seconds));
}

void RecordingPanel::paint (juce::Graphics& g)
{
    const auto& palette = paletteOwner.palette;
    const double now = clock();
    const bool recording = processor.recorder.recording.load();
    // Swings between 0 and 1 about every 1.4 seconds (2 pi / 0.0045 ms). The fmod keeps the angle
    // small before the sine, however long the clock has run.
    const float pulse = 0.5f + 0.5f * (float) std::sin (std::fmod (now * 0.0045, juce::MathConstants<double>::twoPi));
    // The card fades in over 260 ms after a toggle, fast at first: at 130 ms fade is 0.5 and ease
    // is 1 - 0.5^3 = 0.875.
    const float fade = (float) juce::jlimit (0.0, 1.0, (now - toggleTimeMs) / 260.0);
    const float ease = 1.0f - std::pow (1.0f - fade, 3.0f);

    if (recording)
    {
        const juce::Rectangle<float> card (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
        g.setColour (palette.accentRed.withAlpha ((palette.isDark ? 0.10f : 0.06f) * ease));
        g.fillRoundedRectangle (card, 10.0f);
        g.setColour (palette.accentRed.withAlpha ((0.35f * pulse + 0.25f) * ease));
        g.drawRoundedRectangle (card, 10.0f, 1.2f);
    }
    drawRecordButton (g, recording, pulse);
    // Cleared before the text is drawn, so that no click area survives from a frame that still had
    // the link.
    linkArea = {};
    drawTextArea (g, recording, pulse);
    drawLevelMeter (g, meterArea, recording);
    drawFolderButton (g);
}

RecordingPanel::Texts RecordingPanel::texts (bool recording) const
{
    const auto& palette = paletteOwner.palette;
    auto& recorder = processor.recorder;
    // Exactly 2 GiB still counts as normal, and so does a negative, not yet measured amount.
    const bool normalSpace = freeBytes < 0 || freeBytes >= normalSpaceBytes;
    Texts t;
    if (recording)
    {
        const double rate = recorder.sampleRate.load();
        // A rate of zero gives zero seconds instead of a division by zero; 96000 samples at 48000
        // give 2 seconds.
        const double elapsed = rate > 0.0 ? (double) recorder.samplesWritten.load() / rate : 0.0;
        t.title = { TRANS ("Recording"), palette.accentRed, true };
        t.elapsed = { formatDuration (elapsed, true), palette.textPrimary, true };
        const auto missed = recorder.missedInputSamples.load();
        // Only one detail fits, so the order sets the priority: lost audio from a slow disk, then
        // lost input, then the free space. Once audio is lost, the low-space warning no longer
        // shows.
        if (recorder.slowDiskSamples.load() >= 1)
            t.detail = { TRANS ("Disk too slow - some audio was lost"), palette.accentAmber, true };
        else if (missed >= 1)
            t.detail = { TRANS ("The sound server was late - some audio was lost"), palette.accentAmber, true };
        else if (normalSpace)
            t.detail = { withFreeSpace (TRANS ("%size% free - about %time% left")), palette.textSecondary, false };
        else
            t.detail = { withFreeSpace (TRANS ("Low disk space: %size% left")), palette.accentAmber, true };
        return t;
    }
    switch (status)
    {
        case saved:
            t.title = { TRANS ("Saved %duration%").replace ("%duration%", formatDuration (recorder.getLastTake().seconds, false)),
                        palette.textPrimary, true };
            t.link = true;
            break;
        case diskFull:
            t.title = { TRANS ("Stopped: disk almost full"), palette.accentAmber, true };
            t.link = true;
            break;
        case writeFailed:
            t.title = { errorText, palette.accentRed, true };
            t.link = true;
            break;
        case cantStart:
            t.title = { TRANS ("Can't start recording"), palette.accentRed, true };
            t.detail = { errorText, palette.textSecondary, false };
            break;
        // Reached for ready. Low space changes just the colour of the detail here, not its
        // wording.
        default:
            t.title = { TRANS ("Ready to record"), palette.textPrimary, true };
            t.detail = { withFreeSpace (TRANS ("%size% free - about %time% of recording")),
                         normalSpace ? palette.textSecondary : palette.accentAmber, false };
            break;
    }
    return t;
}

void RecordingPanel::drawTextArea (juce::Graphics& g, bool recording, float pulse)
{
    const auto& palette = paletteOwner.palette;
    const int x = textArea.getX(), y = textArea.getY(), w = textArea.getWidth(), h = textArea.getHeight();
    // Both lines keep 3 px from the outer edge: at a height of 60 they are 27 high, starting at 3
    // and 30.
    const int half = h / 2;
    const juce::Rectangle<int> line1 (x, y + 3, w, juce::jmax (0, half - 3));
    const juce::Rectangle<int> line2 (x, y + half, w, juce::jmax (0, h - half - 3));
    const float c1 = (float) line1.getCentreY();
    const auto t = texts (recording);

    // Room for the mark in front of the title: 15 px for the pulsing dot, 18 px for the larger
    // tick, none otherwise.
    int titleFrom = 0;
    if (recording)
    {
        g.setColour (palette.accentRed.withAlpha (0.65f * pulse + 0.35f));
        g.fillEllipse ((float) x, c1 - 4.5f, 9.0f, 9.0f);
        titleFrom = 15;
    }
    else if (status == saved)
    {
        g.setColour (palette.accentGreen);
        g.fillEllipse ((float) x, c1 - 6.0f, 12.0f, 12.0f);
        juce::Path tick;
        tick.startNewSubPath ((float) x + 3.0f, c1 + 0.2f);
        tick.lineTo ((float) x + 5.2f, c1 + 2.4f);
        tick.lineTo ((float) x + 9.2f, c1 - 2.4f);
        g.setColour (palette.onAccent);
        g.strokePath (tick, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        titleFrom = 18;
    }
    drawLine (g, t.title.text, fromX (line1, titleFrom), t.title.colour, boldFont (12.5f), false);
    if (recording)
    {
        // The elapsed time follows the title: 15 px for the dot, the title's width rounded up, and
        // a 7 px gap. A title 60.2 wide puts it at 22 + 61 = 83.
        const int L = 22 + (int) std::ceil (boldFont (12.5f).getStringWidthFloat (t.title.text));
        drawLine (g, t.elapsed.text, fromX (line1, L), t.elapsed.colour, boldFont (14.5f), false);
    }
    if (t.link)
        drawOpenFolderLink (g, line2);
    else
        drawLine (g, t.detail.text, line2, t.detail.colour, t.detail.bold ? boldFont (10.5f) : plainFont (10.5f), true);
}

void RecordingPanel::drawOpenFolderLink (juce::Graphics& g, juce::Rectangle<int> line)
{
    const auto& palette = paletteOwner.palette;
    const auto text = TRANS ("Open folder");
    const auto font = boldFont (10.5f);
    const int tw = (int) std::ceil (font.getStringWidthFloat (text));
    // The click area covers the words plus 2 px, not the whole line, and is cut to the line when
    // the translation is longer.
    linkArea = { line.getX(), line.getY(), juce::jmin (line.getWidth(), tw + 2), line.getHeight() };
    g.setColour (hover == 3 ? palette.accentBlue : palette.accentCyan);
    g.setFont (font);
    g.drawText (text, linkArea, juce::Justification::centredLeft, true);
    g.fillRect (line.getX(), line.getY() + line.getHeight() / 2 + 6, tw, 1);
}

void RecordingPanel::drawRecordButton (juce::Graphics& g, bool recording, float pulse)
{
    const auto& palette = paletteOwner.palette;
    const auto b = recordButton.toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight(), r = h / 2.0f;
    if (recording)
    {
        // The halo reaches 3 to 5 px beyond the button with the pulse. It is painted first so that
        // the body covers its middle.
        const float s = 2.0f * pulse + 3.0f;
        g.setColour (palette.accentRed.withAlpha (0.18f * pulse + 0.18f));
        g.fillRoundedRectangle (x - s, y - s, juce::jmax (0.0f, w + 2.0f * s), juce::jmax (0.0f, h + 2.0f * s), r + 3.0f);
        auto body = palette.accentRed;
        if (hover == 1)
        {
            // Moves a channel about 13 percent of the way to white: 100 becomes 255 - 155 *
            // 0.8696, rounded to 120, and 255 stays 255.
            auto lighten = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) * 0.86956525f); };
            body = juce::Colour (lighten (body.getRed()), lighten (body.getGreen()), lighten (body.getBlue()), body.getAlpha());
        }
        g.setColour (body);
        g.fillRoundedRectangle (b, r);
        g.setColour (palette.onAccent);
        g.fillRoundedRectangle (x + 16.0f, y + r - 5.5f, 11.0f, 11.0f, 2.0f);
        g.setFont (boldFont (13.0f));
        g.drawText (TRANS ("Stop"), juce::Rectangle<float> (x + 34.0f, y, w - 34.0f, h), juce::Justification::centredLeft, true);
        return;
    }
    g.setColour (hover == 1 ? palette.accentRed.withAlpha ((juce::uint8) 36) : palette.comboBg);
    g.fillRoundedRectangle (b, r);
    g.setColour (palette.accentRed.withAlpha (hover == 1 ? 0.9f : 0.55f));
    g.drawRoundedRectangle (x + 0.6f, y + 0.6f, w - 1.2f, h - 1.2f, r, 1.4f);
    g.setColour (palette.accentRed);
    g.fillEllipse (x + 15.0f, y + r - 6.0f, 12.0f, 12.0f);
    g.setColour (palette.textPrimary);
    g.setFont (boldFont (13.0f));
    g.drawText (TRANS ("Record"), juce::Rectangle<float> (x + 34.0f, y, w - 34.0f, h), juce::Justification::centredLeft, true);
}

// Draws the newest peaks as bars mirrored about a centre line, oldest at the left. Each bar takes
// 3 px (2 drawn, 1 gap) and shows the largest of three history values, so a short peak is not
// skipped.
void RecordingPanel::drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> area, bool recording)
{
    const auto& palette = paletteOwner.palette;
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (w < 20)
        return;
    g.setColour (palette.cardBgBottom);
    g.fillRoundedRectangle (area.toFloat(), 6.0f);
    g.setColour (palette.cardBorder);
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 6.0f, 1.0f);

    const int f = juce::jmax (0, w - 12);
    // A width of 278 leaves f = 266, which gives 88 bars and 264 values.
    const int bars = juce::jmax (1, f / 3);
    const int n = juce::jmin (3 * bars, 1024);
    auto& history = processor.streamPeakHistory;
    constexpr int size = LarimonAudioProcessor::StreamPeakHistory::size;
    // The acquire load keeps the relaxed peak reads below from being moved ahead of it.
    const int next = history.writeIndex.load (std::memory_order_acquire);
    meterValues.clear();
    for (int i = 0; i < n; ++i)
        meterValues.push_back (history.peaks[((next - n + i) % size + size) % size].load (std::memory_order_relaxed));

    const float m = (float) juce::jmax (0, h - 8) * 0.5f;
    const float c = (float) y + 4.0f + m;
    g.setColour (palette.cardBorder);
    g.fillRect ((float) x + 6.0f, c - 0.5f, (float) f, 1.0f);

    // Above 1024 values first turns negative: 400 bars give 1024 - 1200 = -176, so bars 0 to 57
    // stay empty and bar 58 is the first to reach a stored value.
    const int first = n - 3 * bars; // bars before the first value read as silence
    for (int k = 0; k < bars; ++k)
    {
        float v = 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            const int i = first + 3 * k + j;
            if (i >= 0)
                v = juce::jmax (v, meterValues[(size_t) i]);
        }
        // Zero is handled apart because its logarithm is minus infinity.
        const float dB = v > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (v)) : -60.0f;
        // Maps -48 dB to nothing and 0 dB to the full half height m. A peak of 0.5 is about -6 dB,
        // so it reaches (48 - 6) / 48, roughly 0.87 of m.
        const float a = juce::jlimit (0.0f, 1.0f, (dB + 48.0f) / 48.0f) * m;
        if (a < 0.5f)
            continue;
        // Runs from 0 at the left towards 1 at the right, so older bars look fainter.
        const float t = (float) k / (float) bars;
        if (recording)
            g.setColour ((v > 0.97f ? palette.accentAmber : palette.accentRed).withAlpha (0.65f * t + 0.35f));
        else
            g.setColour (palette.textMuted.withAlpha (0.30f * t + 0.18f));
        g.fillRoundedRectangle ((float) (x + 6 + 3 * k), c - a, 2.0f, 2.0f * a, 1.0f);
    }
}

void RecordingPanel::drawFolderButton (juce::Graphics& g)
{
    const auto& palette = paletteOwner.palette;
    const auto b = folderButton.toFloat();
    const bool hovered = hover == 2;
    g.setColour (hovered ? palette.cardBgBottom : palette.comboBg);
    g.fillRoundedRectangle (b, 8.0f);
    g.setColour (hovered ? palette.accentBlue.withAlpha ((juce::uint8) 153) : palette.comboBorder);
    g.drawRoundedRectangle (b.reduced (0.5f), 8.0f, 1.0f);
    const float cx = b.getCentreX(), cy = b.getCentreY();
    juce::Path folder;
    folder.startNewSubPath (cx - 8.0f, cy - 5.0f);
    folder.lineTo (cx - 3.0f, cy - 5.0f);
    folder.lineTo (cx - 1.5f, cy - 3.0f);
    folder.lineTo (cx + 8.0f, cy - 3.0f);
    folder.lineTo (cx + 8.0f, cy + 6.0f);
    folder.lineTo (cx - 8.0f, cy + 6.0f);
    folder.closeSubPath();
    g.setColour (hovered ? palette.accentBlue : palette.textSecondary);
    g.strokePath (folder, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void RecordingPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The codes are what the drawing methods compare hover with: 1 record button, 2 folder button,
    // 3 link, 0 none.
    const int target = recordButton.contains (p) ? 1
                       : folderButton.contains (p) ? 2
                       : (! linkArea.isEmpty() && linkArea.contains (p)) ? 3
                                                                         : 0;
    // Repainting only on a change keeps plain pointer movement cheap.
    if (target == hover)
        return;
    hover = target;
    setMouseCursor (target != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void RecordingPanel::mouseExit (const juce::MouseEvent&)
{
    if (hover == 0)
        return;
    hover = 0;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void RecordingPanel::mouseDown (const juce::MouseEvent& e)
{
    // Tests the rectangles again rather than hover, so a press works without a preceding move
    // event.
    const auto p = e.getPosition();
    if (recordButton.contains (p))
        toggleRecording();
    else if (folderButton.contains (p) || (! linkArea.isEmpty() && linkArea.contains (p)))
        openFolder();
}

void RecordingPanel::toggleRecording()
{
    auto& recorder = processor.recorder;
    const double now = clock();
    if (recorder.recording.load())
    {
        recorder.stop();
        status = saved;
    }
    else
    {
        const auto root = recordingsRoot();
        processor.takePlayer.transport.stop();
        // The rate is stored once and the same stored value is passed to start().
        processor.recordStartSampleRate = processor.sampleRate.load();
        juce::String error;
        if (recorder.start (processor.recordStartSampleRate, root, error, processor.getRecordStems()))
        {
            // Must be ready during a take: timerCallback() reads ready after a recording has ended
            // as a stop made elsewhere, and then shows the saved message itself.
            status = ready;
        }
        else
        {
            status = cantStart;
            errorText = error;
        }
    }
    // Taken from the recorder after the call, so the next tick sees no change to react to, also
    // when the start failed.
    lastRecording = recorder.recording.load();
    toggleTimeMs = now;
    statusUntilMs = now + 9000.0;
    refreshFreeSpace();
    repaint();
}

void RecordingPanel::openFolder()
{
    // Prefers to point at the last take's mix. If that file is gone or there was no take, it opens
    // the recordings root, creating it first; if that fails, nothing opens.
    const auto take = processor.recorder.getLastTake();
    if (take.mix != juce::File() && take.mix.existsAsFile())
        return showInFileManagerOrSay (take.mix, true, this);
    const auto root = recordingsRoot();
    root.createDirectory();
    if (root.isDirectory())
        showInFileManagerOrSay (root, false, this);
}

void RecordingPanel::refreshFreeSpace()
{
    auto d = recordingsRoot();
    // The recordings folder may not exist yet, so the nearest existing parent is measured. The
    // loop ends at the file system root, which is its own parent.
    while (! d.exists() && d.getParentDirectory() != d)
        d = d.getParentDirectory();
    // A negative answer counts as no space, so from here on freeBytes is at least 0.
    freeBytes = juce::jmax ((juce::int64) 0, freeSpaceOf (d));
    lastDiskCheckMs = clock();
}

// The order matters: note state changes first, then refresh the free space, then decide on
// stopping with that fresh value. rec keeps the state from the start of the tick even after a
// stop() below.
void RecordingPanel::timerCallback()
{
    auto& recorder = processor.recorder;
    const double now = clock();
    const bool rec = recorder.recording.load();
    if (rec != lastRecording)
    {
        // Still ready means the stop did not come through this panel, which would have set another
        // status.
        if (! rec && status == ready)
        {
            status = saved;
            statusUntilMs = now + 9000.0;
        }
        lastRecording = rec;
        toggleTimeMs = now;
        refreshFreeSpace();
    }
    // Out of sight and not recording, it only follows the recorder (a take that starts is
    // checked against the disk from then on).
    const bool shown = isShowing();
    if ((shown || rec) && now - lastDiskCheckMs > 1000.0)
        refreshFreeSpace();
    // A file that takes no more (a full disk the free-space check missed, a file system that
    // turned read-only): the take ends with what the files hold.
    if (rec && recorder.hasWriteFailed())
    {
        recorder.stop();
        toggleTimeMs = now;
        // Set by hand so the next tick does not treat this stop as a new change and restart the
        // fade.
        lastRecording = false;
        status = writeFailed;
        // The short form of the recorder's text, for the width of line 1.
        const auto take = recorder.getLastTake();
        errorText = (take.writeError == ENOSPC || take.writeError == EDQUOT ? TRANS ("Stopped at %time%: disk full")
                                                                            : TRANS ("Stopped at %time%: can't write"))
                        .replace ("%time%", formatDuration (take.seconds, false));
        statusUntilMs = now + 18000.0;
    }
    else if (rec && (juce::uint64) freeBytes < stopBelowBytes)
    {
        recorder.stop();
        toggleTimeMs = now;
        lastRecording = false;
        status = diskFull;
        statusUntilMs = now + 18000.0;
    }
    // With rec from the start of the tick, a message set by a stop just above cannot expire in the
    // same pass.
    if (status != ready && now > statusUntilMs && ! rec)
        status = ready;
    if (! rec && now - lastRecordRetryMs > 5000.0)
    {
        // A finished take whose recording.json found the disk full: written once there is room.
        lastRecordRetryMs = now;
        recorder.retryPendingRecord();
    }
    // Keeps 33 ms while shown or recording, else 1000 ms. The timer restarts only when the
    // interval differs, since each start begins the wait anew.
    if (const int wanted = shown || rec ? 33 : 1000; isTimerRunning() && getTimerInterval() != wanted)
        startTimer (wanted);
    if (shown)
        repaint();
}

// Gives one reason at most, the first that applies: a failed write, then a slow disk, then late
// input.
juce::String savedTakeLossText (const SessionRecorder& recorder)
{
    // A take cut short by a failed write says where it ends: what was kept.
    const auto failure = SessionRecorder::writeFailureText (recorder.getLastTake());
    if (failure.isNotEmpty())
        return failure;
    if (recorder.slowDiskSamples.load() > 0)
        return TRANS ("Saved, but the disk was too slow: a few moments are missing");
    if (recorder.missedInputSamples.load() > 0)
        return TRANS ("Saved, but the sound server was late: a few moments are missing");
    return {};
}
