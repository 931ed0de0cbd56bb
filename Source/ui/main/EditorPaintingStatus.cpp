// Painting of the main window's tool row and status line, and the status line's placement.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ui/main/EditorPaintKit.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "ui/KitText.h"
#include "ui/main/EffectChoices.h"
#include "ui/main/MainWindowFunctions.h"
#include "karaoke/ui/ScoreHub.h"

using namespace editorpaint;

namespace
{
// Paints the tool buttons, the status line and its live readings. Each tool button is described as
// a Segment, and drawGroup turns a list of them into one rounded control; paintToolRow then draws
// the track count and the recording pulse on top, at positions that match drawGroup's own. For the
// status line, paintStatusLine first updates the limiter hold, then has computeStatusLine rebuild
// the shared statusLine, and draws from that result. Empty rectangles mean "not shown" throughout,
// so the layout decides what appears by leaving them empty.
struct Segment
{
    juce::Rectangle<int> r;
    int icon = 0;
    juce::String label;
    bool hovered = false, active = false;
    juce::Colour colour;
    int chevron = 0;
    bool joined = false;
};

// A transparent colour means "use the group colour", chevron is the width in pixels of the arrow
// part (0 for none), and joined drops the divider, icon and label so that the segment reads as
// part of its neighbour.
Segment seg (juce::Rectangle<int> r, int icon, const juce::String& label, bool hovered, bool active = false,
             juce::Colour colour = {}, int chevron = 0, bool joined = false)
{
    // The values fill Segment by position, so their order must follow its field order.
    return { r, icon, label, hovered, active, colour, chevron, joined };
}

// Segments drawn as one control in the group colour.
void drawGroup (juce::Graphics& g, const ThemePalette& p, std::vector<Segment> segments, juce::Colour groupColour)
{
    juce::Rectangle<int> area;
    bool anyActive = false, anyHovered = false;
    for (auto& s : segments)
    {
        // A hidden segment neither widens the group nor lights up its outline.
        if (s.r.isEmpty())
            continue;
        area = area.isEmpty() ? s.r : area.getUnion (s.r);
        anyActive = anyActive || s.active;
        anyHovered = anyHovered || s.hovered;
    }
    if (! visible (g, area))
        return;
    const bool dark = p.isDark;
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (area.toFloat(), 7.0f);
        g.reduceClipRegion (clip);
        bool first = true;
        for (auto& s : segments)
        {
            if (s.r.isEmpty())
                continue;
            g.setColour (s.active ? p.comboBg.interpolatedWith (groupColour, dark ? 0.22f : 0.16f)
                                  : (s.hovered ? p.controlHover : p.comboBg));
            g.fillRect (s.r);
            // Dividers go at the left edge of each later segment. The flag follows drawn segments
            // rather than list positions, so hiding the first one leaves no stray divider at the
            // group's left end.
            if (! first && ! s.joined)
            {
                g.setColour (p.comboBorder);
                g.fillRect (s.r.getX(), s.r.getY(), 1, s.r.getHeight());
            }
            first = false;
        }
    }
    outline (g, area.toFloat(),
             anyActive ? groupColour.withAlpha ((juce::uint8) 0xD9)
                       : p.comboBorder.interpolatedWith (groupColour, anyHovered ? 0.7f : 0.38f),
             7.0f);
    for (auto& s : segments)
    {
        if (s.r.isEmpty())
            continue;
        auto c = s.colour.isTransparent() ? groupColour : s.colour;
        if (dark && (s.active || s.hovered))
            c = c.brighter (0.15f);
        auto body = s.r;
        if (s.chevron > 0)
        {
            // Taking the arrow part off first leaves body as the space for icon and label, so a
            // lone icon is centred beside the arrow and not across the whole segment.
            const auto part = body.removeFromRight (s.chevron);
            if (! s.joined)
            {
                g.setColour (p.comboBorder);
                g.fillRect (part.getX(), part.getY(), 1, part.getHeight());
            }
            icon (g, 8, centred (part, 11.0f), s.active || s.hovered ? c : p.textSecondary, 2.0f);
        }
        // The caller fills the rest of a joined segment itself, as paintToolRow does with the
        // track count.
        if (s.joined)
            continue;
        if (s.label.isNotEmpty())
        {
            icon (g, s.icon, { (float) body.getX() + 10.0f, (float) body.getCentreY() - 7.0f, 14.0f, 14.0f }, c, 1.9f);
            // An active label moves away from the background: lighter on a dark theme, darker on a
            // light one.
            const auto tc = s.active ? (dark ? c.brighter (0.3f) : c.darker (0.2f)) : p.textPrimary;
            text (g, s.label, body.withTrimmedLeft (28).withTrimmedRight (8), 12.0f, tc);
        }
        else
        {
            icon (g, s.icon, centred (body, 15.0f), c, 1.85f);
        }
    }
}

// Drops fractions and treats negative times as zero. Hours appear only when needed and unpadded:
// 65 gives "01:05" and 3725.9 gives "1:02:05".
juce::String durationText (double seconds)
{
    const int total = juce::jmax (0, (int) seconds);
    const int h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0)
        return juce::String (h) + ":" + juce::String (m).paddedLeft ('0', 2) + ":" + juce::String (s).paddedLeft ('0', 2);
    return juce::String (m).paddedLeft ('0', 2) + ":" + juce::String (s).paddedLeft ('0', 2);
}
} // namespace

// Draws the recording group with its overlays, then the voice, karaoke and effects groups. The
// badge and pulse must follow the first drawGroup call, whose fills would otherwise cover them.
void LarimonAudioProcessorEditor::paintToolRow (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    if (! visible (g, L.toolRow))
        return;
    const bool recording = mainwindow::isRecording (processor);
    const auto recordLabel = recording ? TRANS ("Stop") + " " + durationText (mainwindow::recordedSeconds (processor))
                                       : TRANS ("Audio Rec");
    drawGroup (g, p,
               { seg (L.recordButton, 34, recordLabel, hoveredTool == 0, recording),
                 seg (L.tracksButton, 0, {}, hoveredTool == 10, recording, {}, 22, true),
                 seg (L.makeVideoButton, 99, L.toolLabelsFull ? TRANS ("Make video") : juce::String(), hoveredTool == 9),
                 seg (L.takesButton, 2, L.toolLabelsFull ? TRANS ("Takes") : juce::String(), hoveredTool == 6) },
               p.accentRed);

    if (visible (g, L.tracksButton))
    {
        const int mask = processor.getRecordStems();
        const int preset = mainwindow::stemPresetIndex (mask);
        // A positive preset index is shown as it is; otherwise the number is the file count worked
        // out from the mask.
        const int count = preset > 0 ? preset : mainwindow::stemFileCount (mask);
        // 18 pixels wide from the left edge, which keeps it clear of the 22-pixel arrow part in a
        // button at least 40 wide.
        const juce::Rectangle<int> badge (L.tracksButton.getX(), L.tracksButton.getCentreY() - 8, 18, 16);
        if (recording)
            box (g, badge, p.accentRed.withAlpha (0.3f), p.accentRed.withAlpha (0.9f), 4.5f, 0.9f);
        else
            outline (g, badge.toFloat(), p.comboBorder.interpolatedWith (p.accentRed, 0.45f), 4.5f, 0.9f);
        text (g, juce::String (count), badge, 10.5f, recording ? p.textPrimary : p.accentRed,
              juce::Justification::centred);
    }

    if (recording && visible (g, L.recordButton))
    {
        // The same slot drawGroup gives a labelled segment's icon: 10 pixels in, 14 square. The
        // record label is never empty, so its icon is always there; a change to one place needs
        // the same change in the other.
        const juce::Rectangle<float> square ((float) L.recordButton.getX() + 10.0f,
                                             (float) L.recordButton.getCentreY() - 7.0f, 14.0f, 14.0f);
        const auto centre = square.getCentre();
        const double now = paintNow() / 1000.0;
        const float ph = (float) std::fmod (now, 1.0);
        // ph runs from 0 to 1 each second, and w swings from 1 down to 0 and back over the same
        // time. At ph = 0.5 the ring has radius 7.5 and 0.275 alpha while the dot is at its
        // smallest, radius 2.6.
        const float w = std::cos (juce::MathConstants<float>::twoPi * ph) * 0.5f + 0.5f;
        // The pulse covers the record icon.
        fill (g, square.expanded (1.0f), p.comboBg.interpolatedWith (p.accentRed, p.isDark ? 0.22f : 0.16f), 3.0f);
        g.setColour (p.accentRed.withAlpha ((1.0f - ph) * 0.55f));
        const float ring = 4.0f + 7.0f * ph;
        g.drawEllipse (juce::Rectangle<float> (ring * 2.0f, ring * 2.0f).withCentre (centre), 1.4f);
        g.setColour (p.accentRed.withAlpha (0.18f + 0.22f * w));
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre));
        const float dot = 2.6f + 1.4f * w;
        g.setColour (p.accentRed.brighter (0.25f * w));
        g.fillEllipse (juce::Rectangle<float> (dot * 2.0f, dot * 2.0f).withCentre (centre));
    }

    // Any non-zero gain counts as calibrated and turns the Mic Setup icon green; a gain of exactly
    // 0 leaves it in the group's cyan.
    const bool calibrated = processor.calibration.calibrationGainDb.load() != 0.0f;
    drawGroup (g, p,
               { seg (L.micSetupButton, 12, TRANS ("Mic Setup"), hoveredTool == 1 || paintState.micSetupHovered, false,
                   calibrated ? p.accentGreen : juce::Colour()),
                 seg (L.eqButton, 35, TRANS ("EQ"), hoveredTool == 2),
                 seg (L.tuneButton, 14, TRANS ("Tune"), hoveredTool == 3) },
               p.accentCyan);
    // The scoreHub check also guards the isScoringOn call below. The windows are checked
    // separately because they may be null while their buttons are shown.
    if (context.application && ! L.karaokeButton.isEmpty() && scoreHub != nullptr)
        drawGroup (g, p,
                   { seg (L.karaokeButton, 153, TRANS ("Sing Karaoke"), hoveredTool == 7,
                       karaokeWindow != nullptr && karaokeWindow->isVisible()),
                     seg (L.scoreButton, 103, L.scoreLabelShown ? TRANS ("Score") : juce::String(), hoveredTool == 8,
                       scoreHub->isScoringOn(), {}, 22) },
                   p.accentAmber);
    drawGroup (g, p,
               { seg (L.pkEffectsButton, 87, L.pkEffectsLabelShown ? TRANS ("PK Effects") : juce::String(),
                   hoveredTool == 4, soundEffectsWindow != nullptr && soundEffectsWindow->isVisible()) },
               p.catSpace);
}

// Rebuilds statusLine from the device state and the layout, in this order: texts, optional Music
// EQ chip, then segments in the room that remains. It must run before statusLine is drawn, since
// the widths depend on the current texts.
void LarimonAudioProcessorEditor::computeStatusLine()
{
    auto& s = statusLine;
    // Starting from a fresh value leaves every rectangle empty, so anything not placed below stays
    // hidden and nothing survives from an earlier width.
    s = StatusLine();
    const double rate = deviceSampleRate;
    // Length of one buffer: 512 samples at 48000 Hz give 10.7 ms. The fixed 2.6 avoids dividing by
    // a zero rate.
    const double ms = rate > 0.0 ? 1000.0 * deviceBufferSize / rate : 2.6;
    s.texts[0] = deviceTypeShown() + ": " + outputDisplayName;
    if (! context.application && ! context.deviceHolder)
        s.texts[0] = TRANS ("Audio from the host"); // the host owns the devices
    s.texts[1] = juce::String (juce::roundToInt (rate / 1000.0)) + " kHz";
    s.texts[2] = juce::String (deviceBufferSize) + " spls (~" + juce::String (ms, 1) + " ms)";
    // Modes 1 and 2 name a fixed input; any other value shows the channel choice the input stage
    // has detected.
    const int mode = processor.controls.inputChannelMode.load();
    if (mode == 1 || mode == 2)
    {
        s.texts[3] = "In " + juce::String (mode);
    }
    else
    {
        const int detected = processor.inputStage.autoChannelMode.load();
        s.texts[3] = TRANS ("Auto") + ": " + (detected == 1 ? "In 1+2" : detected == 3 ? "In 2" : "In 1");
    }

    const auto& L = layout;
    // The texts are already filled here; only the placement is skipped.
    if (L.statusBar.isEmpty())
        return;
    auto area = L.statusTextArea.withLeft (L.audioStatusChip.getRight() + 6);
    if (aiKeyActive)
        area.setRight (juce::jmin (area.getRight(), L.aiStatusArea.getX() - 8));
    // 93 is the fixed part of a full row as placed below: four paddings of 12 plus three gaps of
    // 17, less the 6 pixels by which the row starts left of the area.
    int need = 93;
    for (auto& t : s.texts)
        need += width (t, 11.5f);
    // Tries the chip's full text first, then the plain name, and takes whichever first leaves all
    // four segments uncut. The 46 is the chip's 38 extra pixels plus an 8-pixel gap. With 500
    // available and 393 needed, a label may be up to 61 wide; if neither fits, there is no chip.
    for (const auto& label : { musicEqChipText(), TRANS ("Music EQ") })
        if (area.getWidth() - width (label, 10.5f) - 46 >= need)
        {
            s.musicEqLabel = label;
            break;
        }
    if (s.musicEqLabel.isNotEmpty())
    {
        const int cw = width (s.musicEqLabel, 10.5f) + 38;
        s.musicEqChip = { area.getRight() - cw, L.statusBar.getCentreY() - 10, cw, 20 };
        area.setRight (s.musicEqChip.getX() - 8);
    }
    s.textArea = area;

    // As many segments as fit; the device segment takes what is left.
    const int sep = 17;
    // Drops segments from the end until the device name has a usable width. With an area of 300
    // and the other three taking 207, deviceRoom is 99; a device needing 160 is still accepted
    // with all four shown, because 99 is above the minimum of 52.
    for (int shown = 4; shown >= 1; --shown)
    {
        int rest = 0;
        for (int i = 1; i < shown; ++i)
            rest += width (s.texts[(size_t) i], 11.5f) + 12 + sep;
        const int deviceRoom = area.getWidth() + 6 - rest;
        const int deviceNeed = width (s.texts[0], 11.5f) + 12;
        // A short name needs just its own width, a long one at least 52. The last round is
        // accepted whatever the room, so the device segment is always placed.
        if (deviceRoom < juce::jmin (deviceNeed, 52) && shown > 1)
            continue;
        // Starting 6 pixels early lines the text up with the area's edge, as the painter insets
        // each segment by 6.
        int x = area.getX() - 6;
        for (int i = 0; i < shown; ++i)
        {
            int w = width (s.texts[(size_t) i], 11.5f) + 12;
            bool two = false;
            // Only the device segment is ever cut. If more than 52 pixels remain it gets two lines
            // in a taller box; otherwise it stays on one.
            if (i == 0 && w > deviceRoom)
            {
                w = juce::jmax (0, deviceRoom);
                two = w > 52;
            }
            const int h = two ? 28 : 20;
            s.segments[(size_t) i] = { x, L.statusBar.getCentreY() - h / 2, w, h };
            s.twoLines[(size_t) i] = two;
            x += w + sep;
        }
        break;
    }
}

// Returns the larger of the decayed hold and the current meter value, and stores both the hold and
// the time, so each call moves the state on.
float LarimonAudioProcessorEditor::heldLimiterReduction()
{
    // The hold decays by 0.85 per 33 ms refresh tick, measured in time so extra paints change nothing.
    const double now = paintNow();
    // A zero time marks the first call, which decays nothing. After 66 ms ticks is 2, so a hold of
    // 6 falls to about 4.3. The lower limit below matters too: a clock stepping back would
    // otherwise make the hold grow.
    const double ticks = limiterHoldMs > 0.0 ? (now - limiterHoldMs) / 33.0 : 0.0;
    limiterHoldMs = now;
    limiterHold = juce::jmax (limiterHold * (float) std::pow (0.85, juce::jlimit (0.0, 1000.0, ticks)),
                              processor.meters.limiterGain.load());
    return limiterHold;
}

void LarimonAudioProcessorEditor::paintStatusLine (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    // Taken before the visibility test so that the hold keeps its time even when this paint does
    // not touch the bar.
    const float hold = heldLimiterReduction();
    if (! visible (g, L.statusBar))
        return;
    // Must come before any use of s, whose rectangles and texts it replaces.
    computeStatusLine();
    const auto& s = statusLine;
    g.setColour (p.sidebarBg);
    g.fillRect (L.statusBar);
    g.setColour (p.sectionBorder);
    g.fillRect (0, L.statusBar.getY(), getWidth(), 1);

    if (visible (g, L.audioStatusChip))
    {
        if (hoverTarget == 14)
            fill (g, L.audioStatusChip.toFloat(), p.controlHover, 5.0f);
        const int health = deviceOpen ? 0 : 2;
        const juce::Colour colours[3] = { p.accentGreen, p.accentAmber, p.accentRed };
        icon (g, 59, L.audioStatusChip.toFloat().reduced (3.0f), colours[health], 1.9f);
    }

    if (visible (g, s.musicEqChip))
    {
        const auto r = s.musicEqChip;
        const bool hovered = hoverTarget == 28;
        auto* eq = processor.parameters.getRawParameterValue (ParamIDs::MUSIC_EQ_ON);
        // The raw parameter is a float, so 0.5 splits off from on; a missing parameter counts as
        // off.
        const bool on = eq != nullptr && eq->load() > 0.5f;
        const auto c = p.catMusic;
        box (g, r, c.withAlpha (hovered ? 0.26f : on ? 0.16f : 0.06f), c.withAlpha (hovered ? 0.85f : on ? 0.6f : 0.3f),
             5.5f);
        icon (g, 11, { (float) r.getX() + 8.0f, (float) r.getCentreY() - 7.0f, 14.0f, 14.0f }, on ? c : p.textMuted, 1.9f);
        text (g, s.musicEqLabel, r.withTrimmedLeft (28).withTrimmedRight (6), 10.5f,
              on || hovered ? p.textPrimary : p.textSecondary);
    }

    bool firstShown = true;
    for (size_t i = 0; i < 4; ++i)
    {
        const auto r = s.segments[i];
        if (r.isEmpty())
            continue;
        // The 17 pixels are the gap computeStatusLine leaves between segments and must match its
        // sep. The separator is drawn before each shown segment except the first.
        if (! firstShown)
            text (g, "|", { r.getX() - 17, L.statusBar.getY(), 17, L.statusBar.getHeight() }, 11.5f,
                  p.textMuted.withAlpha (0.6f), juce::Justification::centred);
        firstShown = false;
        const bool hovered = paintState.hoveredStatusSegment == (int) i;
        if (hovered)
            fill (g, r.toFloat(), p.controlHover, 5.0f);
        g.setColour (hovered ? p.textPrimary : p.textSecondary);
        g.setFont (bold (11.5f));
        if (s.twoLines[i])
            mrlive::kit::drawTextWithTildes (g, s.texts[i], r.reduced (6, 0), juce::Justification::centredLeft, 2, 1.0f);
        else
            mrlive::kit::drawTextWithTildes (g, s.texts[i], r.reduced (6, 0), juce::Justification::centredLeft);
    }

    if (aiKeyActive && visible (g, L.aiStatusArea))
    {
        // Status 2 selects the stronger colours; every other status gets the faint ones, with the
        // wording left to aiKeyStatusText.
        const bool found = processor.keyAnalysis.keyStatus.load() == 2;
        box (g, L.aiStatusArea, p.emerald.withAlpha (found ? 0.22f : 0.1f), p.emerald.withAlpha (found ? 0.75f : 0.4f), 5.5f);
        text (g, mainwindow::aiKeyStatusText (processor), L.aiStatusArea.reduced (6, 0), 10.5f, found ? p.okText : p.mint,
              juce::Justification::centred);
    }

    if (visible (g, L.shareButton))
    {
        const bool hovered = hoverTarget == 10;
        box (g, L.shareButton, hovered ? p.controlHover : p.comboBg,
             hovered ? p.accentCyan.withAlpha ((juce::uint8) 0xA6) : p.comboBorder, 5.5f);
        icon (g, 39, centred (L.shareButton, 13.0f), hovered ? p.accentCyan : p.textSecondary, 1.9f);
    }

    if (visible (g, L.limiterBadge))
    {
        // Readings up to 0.2 show the idle badge, and the amber strengthens until 3.2. A hold of
        // 1.7 gives a = 0.5, a fill alpha of 0.37 and the text "-1.7 dB".
        const float a = juce::jlimit (0.0f, 1.0f, (hold - 0.2f) / 3.0f);
        if (a > 0.0f)
        {
            box (g, L.limiterBadge, p.accentAmber.withAlpha (0.22f + 0.3f * a), p.accentAmber, 5.5f);
            text (g, "-" + juce::String (hold, 1) + " dB", L.limiterBadge, 9.5f, p.accentAmber,
                  juce::Justification::centred);
        }
        else
        {
            box (g, L.limiterBadge, p.comboBg, p.comboBorder, 5.5f);
            text (g, TRANS ("LIMIT"), L.limiterBadge, 9.5f, p.textMuted, juce::Justification::centred);
        }
    }

    // Ends left of the window's 16-px resize grip, whose dots start 15 px from the edge.
    const juce::Rectangle<int> cpu (getWidth() - 82, L.statusBar.getY(), 64, L.statusBar.getHeight());
    // The text is right-aligned to end 18 pixels from the window's edge. dspLoad is printed as a
    // percentage without scaling.
    if (g.clipRegionIntersects (cpu))
        text (g, "CPU: " + juce::String (juce::roundToInt (processor.meters.dspLoad.load())) + "%", cpu, 11.5f,
              p.textSecondary, juce::Justification::centredRight);
}
