// Drawing of the calibration overlay: card, header, stepper and the nine pages.
#include "CalibrationOverlay.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "ui/Icons.h"
#include "ui/ModalHeader.h"
#include "audio/ui/calibration/CalibrationDrawing.h"

#include <cmath>

using namespace calibration;

namespace
{
using J = juce::Justification;
using RectF = juce::Rectangle<float>;

// Maps a sine of the clock to 0..1. The speed is in radians per millisecond, so 0.006 gives one
// cycle in about 1047 ms and 0.008 one in about 785 ms.
float pulse (double ms, double speed) { return 0.5f + 0.5f * (float) std::sin (speed * ms); }

// Verdicts rank by severity: 2 or higher is red, exactly 1 is amber, and anything else, negative
// numbers included, is green.
juce::Colour verdictColour (const ThemePalette& p, int v)
{
    return v >= 2 ? p.accentRed : v == 1 ? p.accentAmber : p.accentGreen;
}

// Cuts the box to the height left above `bottom`.
RectF cut (RectF box, float bottom) { return box.withHeight (juce::jmax (0.0f, juce::jmin (box.getHeight(), bottom - box.getY()))); }
} // namespace

// Draws back to front: card, header, stepper, the fading page, then the footer line and outer
// border, so the page can't cover those last two. The time is read once, so the stepper and page
// animate from the same instant.
void CalibrationOverlay::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const double ms = now();
    const auto card = getLocalBounds().toFloat();
    g.setColour (pal.sectionBg);
    g.fillRoundedRectangle (card, 12.0f);

    drawModalHeader (g, getLocalBounds(), modalHeaderColoursOf (pal), 12, pal.accentCyan, TRANS ("Auto Mic Setup"),
                     TRANS ("Sets input gain, noise gate and compressor from a 30-second test"), closeHover, 0, 0, true);

    paintStepper (g, { 40.0f, 58.0f, juce::jmax (0.0f, card.getWidth() - 80.0f), 34.0f }, ms);

    // Page entry lasts 240 ms from pageStartMs. The clamp holds t at 1 afterwards, so the page
    // then rests at full opacity with no offset.
    const double t = juce::jlimit (0.0, 1.0, (ms - pageStartMs) / 240.0);
    // Cubic ease-out: fast at first, then settling. At 120 ms t is 0.5 and e is 0.875, so the page
    // sits 1.25 px below its final place.
    const float e = 1.0f - (float) std::pow (1.0 - t, 3.0);
    {
        // Limits the opacity and the shift to this block. Without it the footer line and border
        // below would fade and slide along with the page.
        juce::Graphics::ScopedSaveState save (g);
        g.setOpacity (e);
        g.addTransform (juce::AffineTransform::translation (0.0f, (1.0f - e) * 10.0f));
        // The page is composed in its own layer and faded as one picture. Fading each shape
        // separately would let overlapping shapes show through each other.
        g.beginTransparencyLayer (e);
        paintPage (g, contentArea, ms);
        g.endTransparencyLayer();
    }

    g.setColour (pal.sectionBorder);
    // The rule sits 72 px above the bottom edge and stops 1 px short of each side, so it doesn't
    // run over the card border.
    g.fillRect (RectF (1.0f, card.getHeight() - 72.0f, juce::jmax (0.0f, card.getWidth() - 2.0f), 1.0f));
    // Light themes get a border 1.4 times as strong. The cap at 1 is needed because a border alpha
    // above about 0.71 would otherwise leave the valid range.
    const float borderAlpha = juce::jmin (1.0f, pal.sectionBorder.getFloatAlpha() * (pal.isDark ? 1.0f : 1.4f));
    g.setColour (pal.sectionBorder.withAlpha (borderAlpha));
    g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.0f);
}

// Draws one disc per stage with a bar between neighbours. The switch reduces the page to three
// values: c, the current disc; p, how full the bar after it is; and allDone, which ticks
// everything. Bars and discs then need no knowledge of pages.
void CalibrationOverlay::paintStepper (juce::Graphics& g, RectF area, double ms) const
{
    const auto& pal = lookAndFeel.palette;
    // Depends on the order of the Page enum: feedbackIntro and every value after it get the
    // speaker test's stepper, earlier values the microphone one.
    const bool feedback = page >= Page::feedbackIntro;
    // NEEDS_TRANS only marks the text for translation. The lookup happens with TRANS at draw time,
    // so these static arrays don't freeze the language in use at the first paint.
    static const char* const micLabels[] = { NEEDS_TRANS ("Room noise"), NEEDS_TRANS ("Normal voice"),
                                             NEEDS_TRANS ("Loud voice"), NEEDS_TRANS ("Results") };
    static const char* const testLabels[] = { NEEDS_TRANS ("Get ready"), NEEDS_TRANS ("Howl test"),
                                              NEEDS_TRANS ("Result") };
    // Must stay one less than the number of labels in the chosen array, because the disc loop runs
    // to i <= segments and uses i as the label index.
    const int segments = feedback ? 2 : 3;
    int c = -1;
    float p = 0.0f;
    bool allDone = false;
    switch (page)
    {
        // During the countdown p stays 0, so earlier bars are full while the one after the current
        // disc is still empty.
        case Page::getReady: c = step; break;
        case Page::measuring:
            c = step;
            // Progress counts collected seconds against the step's need, so 4 of 10 seconds fills
            // 0.4 of the bar. neededSec is a divisor and must not be zero.
            p = juce::jlimit (0.0f, 1.0f, collectedSeconds() / (float) stepInfo (step).neededSec);
            break;
        // Disc 3 is the last one. All three bars have an index below 3 and so draw full, while the
        // disc itself still shows as current, not ticked.
        case Page::analysing: c = 3; break;
        case Page::results: c = 3; allDone = true; break;
        case Page::feedbackIntro: c = 0; break;
        // The bar is full after 20 seconds of test and then holds, so 5 seconds fills a quarter.
        case Page::feedbackRunning: c = 1; p = juce::jlimit (0.0f, 1.0f, (float) feedbackTest.elapsedSec / 20.0f); break;
        case Page::feedbackResult: c = 2; allDone = true; break;
        // The intro and failed pages end up here with c still -1, which leaves every disc idle and
        // every bar empty.
        default: break;
    }

    const float segW = area.getWidth() / (float) segments;
    const float cy = area.getY() + 9.0f;
    for (int i = 0; i < segments; ++i)
    {
        // The 13 px on each side are the 9 px disc radius plus a 4 px gap. With a 600 px area and
        // three segments, the first bar runs from 13 to 187.
        const float x0 = area.getX() + (float) i * segW + 13.0f, x1 = area.getX() + (float) (i + 1) * segW - 13.0f;
        // Segments of 26 px or less have no room between their discs, so only the bar is dropped
        // and the discs are still drawn.
        if (x1 <= x0)
            continue;
        const RectF bar (x0, cy - 1.5f, x1 - x0, 3.0f);
        g.setColour (pal.knobTrack);
        g.fillRoundedRectangle (bar, 1.5f);
        const float fill = i < c || allDone ? 1.0f : (i == c ? p : 0.0f);
        if (fill > 0.0f)
        {
            // The gradient spans the whole bar, not just the filled part, so the colour at a given
            // spot stays the same while the fill grows.
            g.setGradientFill (juce::ColourGradient (pal.accentBlue, x0, cy, pal.accentCyan, x1, cy, false));
            g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * fill), 1.5f);
        }
    }
    for (int i = 0; i <= segments; ++i)
    {
        // Discs are centred on segment boundaries, so the first and last stick out 9 px beyond the
        // area, and their labels need free space at the sides too.
        const float cx = area.getX() + (float) i * segW;
        const bool isDone = i < c || allDone;
        // A finished disc is never current. On the result pages this makes the last disc a tick
        // instead of a pulsing number.
        const bool current = i == c && ! isDone;
        const RectF disc (cx - 9.0f, cy - 9.0f, 18.0f, 18.0f);
        if (isDone)
        {
            g.setColour (pal.accentGreen);
            g.fillEllipse (disc);
            juce::Path tick;
            tick.startNewSubPath (cx - 4.0f, cy + 0.2f);
            tick.lineTo (cx - 1.0f, cy + 3.2f);
            tick.lineTo (cx + 4.5f, cy - 3.2f);
            g.setColour (pal.onAccent);
            g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else
        {
            if (current)
            {
                // The glow's alpha swings between 0.18 and 0.32. It is drawn before the disc,
                // which covers its middle and leaves a 5 px ring visible.
                g.setColour (pal.accentCyan.withAlpha (0.18f + 0.14f * pulse (ms, 0.006)));
                g.fillEllipse (cx - 14.0f, cy - 14.0f, 28.0f, 28.0f);
                g.setColour (pal.accentBlue);
                g.fillEllipse (disc);
            }
            else
            {
                g.setColour (pal.comboBg);
                g.fillEllipse (disc);
                g.setColour (pal.comboBorder);
                g.drawEllipse (disc, 1.0f);
            }
            drawLabel (g, juce::String (i + 1), 10.5f, true, current ? pal.onAccent : pal.textMuted, disc, J::centred);
        }
        const char* label = feedback ? testLabels[i] : micLabels[i];
        drawLabel (g, TRANS (label), 11.0f, current, isDone || current ? pal.textPrimary : pal.textMuted,
                   { cx - 60.0f, cy + 12.0f, 120.0f, 16.0f }, J::centred);
    }
}

// Not const, because paintResults stores the option card areas in members while drawing. The
// switch has no default, so compiler warnings can point out a Page value that was added without a
// painter.
void CalibrationOverlay::paintPage (juce::Graphics& g, juce::Rectangle<int> r, double ms)
{
    if (r.isEmpty())
        return;
    switch (page)
    {
        case Page::intro: paintIntro (g, r); break;
        case Page::getReady: paintGetReady (g, r); break;
        case Page::measuring: paintMeasuring (g, r, ms); break;
        case Page::analysing: paintAnalysing (g, r, ms); break;
        case Page::results: paintResults (g, r); break;
        case Page::failed: paintFailed (g, r); break;
        case Page::feedbackIntro: paintFeedbackIntro (g, r); break;
        case Page::feedbackRunning: paintFeedbackRunning (g, r, ms); break;
        case Page::feedbackResult: paintFeedbackResult (g, r); break;
    }
}

// Lays out from the top at fixed offsets and cuts whatever passes the bottom of the area, so a low
// window loses the tips first, then the rows from the last upwards.
void CalibrationOverlay::paintIntro (juce::Graphics& g, juce::Rectangle<int> ri) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    const float bottom = r.getBottom();
    drawLabel (g, TRANS ("Three short steps, about 30 seconds"), 15.0f, true, pal.textPrimary,
               cut ({ r.getX(), r.getY() + 8.0f, r.getWidth(), 24.0f }, bottom), J::centredLeft);
    struct Row { const char* title; const char* text; const char* duration; };
    static const Row rows[] = {
        { NEEDS_TRANS ("Stay quiet"), NEEDS_TRANS ("We measure the room noise your mic picks up"), NEEDS_TRANS ("5 s") },
        { NEEDS_TRANS ("Sing normally"), NEEDS_TRANS ("A verse at the volume you usually sing on stream"), NEEDS_TRANS ("10 s") },
        { NEEDS_TRANS ("Sing your loudest"), NEEDS_TRANS ("The biggest chorus line you'd ever sing live"), NEEDS_TRANS ("6 s") },
    };
    // The first row starts 44 px down. Rows are 54 px high with an 8 px gap, giving tops at 44,
    // 106 and 168.
    float y = r.getY() + 8.0f + 24.0f + 12.0f;
    for (int i = 0; i < 3; ++i, y += 62.0f)
    {
        const auto box = cut ({ r.getX(), y, r.getWidth(), 54.0f }, bottom);
        // Everything after this row lies lower still, so returning also rightly skips the tips.
        if (box.getHeight() <= 0.0f)
            return;
        // Created anew for each row, so the clip set for one row is lifted before the next is
        // drawn.
        juce::Graphics::ScopedSaveState save (g);
        // The row is drawn at full height below and merely clipped, so a partly visible row looks
        // cut off rather than squashed. Rounding outwards keeps its edge pixels.
        g.reduceClipRegion (box.getSmallestIntegerContainer());
        const RectF full (r.getX(), y, r.getWidth(), 54.0f);
        g.setColour (pal.cardBgTop);
        g.fillRoundedRectangle (full, 10.0f);
        g.setColour (pal.cardBorder);
        g.drawRoundedRectangle (full.reduced (0.5f), 10.0f, 1.0f);
        const RectF disc (r.getX() + 14.0f, full.getCentreY() - 14.0f, 28.0f, 28.0f);
        g.setColour (pal.accentBlue.withAlpha (0.14f));
        g.fillEllipse (disc);
        drawLabel (g, juce::String (i + 1), 13.0f, true, pal.accentBlue, disc, J::centred);
        // The text starts at 56 px, clear of the disc, which ends at 42, and leaves 60 px on the
        // right for the duration.
        drawLabel (g, TRANS (rows[i].title), 13.5f, true, pal.textPrimary, { r.getX() + 56.0f, y + 8.0f, r.getWidth() - 56.0f - 60.0f, 19.0f }, J::centredLeft);
        drawLabel (g, TRANS (rows[i].text), 12.0f, false, pal.textSecondary, { r.getX() + 56.0f, full.getCentreY(), r.getWidth() - 56.0f - 60.0f, 19.0f }, J::centredLeft);
        drawLabel (g, TRANS (rows[i].duration), 12.0f, true, pal.textMuted, { r.getX(), y, r.getWidth() - 16.0f, 54.0f }, J::centredRight);
    }
    // The loop leaves y one pitch past the last row. Removing its 8 px gap and adding 6 puts the
    // tips at 228, which is 6 px below the row that ends at 222.
    const auto tips = cut ({ r.getX(), y - 8.0f + 6.0f, r.getWidth(), 40.0f }, bottom);
    if (tips.getHeight() <= 0.0f)
        return;
    g.setColour (pal.accentBlue.withAlpha (pal.isDark ? 0.12f : 0.07f));
    g.fillRoundedRectangle (tips, 10.0f);
    drawLabel (g, TRANS ("Tips: wear headphones, sit where you'll stream, and keep the interface GAIN knob where you normally use it. Background music is paused during the test."),
               12.0f, false, pal.textSecondary, { tips.getX() + 14.0f, tips.getY() + 4.0f, tips.getWidth() - 28.0f, tips.getHeight() - 8.0f }, J::centredLeft, 2);
}

// Every animated value comes from secondsOnPage(), so the countdown keeps no state of its own and
// a late repaint simply shows the right moment.
void CalibrationOverlay::paintGetReady (juce::Graphics& g, juce::Rectangle<int> ri) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    // Centres the ring in the height less 40 px and lifts it 10 more, to leave room for the texts
    // below. A height of 340 puts the centre 140 px down.
    const float cx = r.getCentreX(), cy = r.getY() + juce::jmax (0.0f, r.getHeight() - 40.0f) / 2.0f - 10.0f;
    const auto& info = stepInfo (step);
    const float c = (float) info.countdownSec, e = (float) secondsOnPage();
    // The ring starts full and empties as the countdown runs. countdownSec is the divisor here and
    // so must be above zero.
    drawProgressRing (g, pal, { cx, cy }, 58.0f, 7.0f, 1.0f - e / c, pal.accentBlue);
    // Falls from 1 to 0 in the first third of each second and stays 0 for the rest, which gives
    // the digit a short bump as it changes.
    const float s = 1.0f - juce::jlimit (0.0f, 1.0f, 3.0f * (e - std::floor (e)));
    // Rounds up, so a 3 second countdown shows 3 at 0.2 s and 1 at 2.5 s. The minimum of 1 keeps 0
    // off the screen if the page lingers.
    const int remaining = juce::jmax (1, (int) std::ceil (c - e));
    // Cubing s makes the bump die away quickly: the size is about 54 at the start of a second,
    // 48.8 after 0.1 s, and 46 from a third of a second on.
    drawLabel (g, juce::String (remaining), 46.0f * (1.0f + 0.18f * s * s * s), true, pal.textPrimary, { cx - 60.0f, cy - 32.0f, 120.0f, 64.0f }, J::centred);
    drawLabel (g, TRANS ("GET READY"), 12.0f, true, pal.textMuted, { cx - 100.0f, cy + 72.0f, 200.0f, 16.0f }, J::centred);
    // The sentence and the step title are translated separately, and the placeholder lets each
    // language put the title where its grammar needs it.
    drawLabel (g, TRANS ("Next: %step%").replace ("%step%", TRANS (info.title)), 16.0f, true, pal.textPrimary, { r.getX(), cy + 94.0f, r.getWidth(), 22.0f }, J::centred);
    drawLabel (g, TRANS (info.instruction), 12.5f, false, pal.textSecondary, { r.getX() + 60.0f, cy + 118.0f, r.getWidth() - 120.0f, 36.0f }, J::centredTop, 2);
}

// Splits the area into a ring column on the left, a text column on the right and a meter strip
// along the bottom. The loudness shown comes from displayedLevelDb, while the overload hint uses
// the calibrator's live peak.
void CalibrationOverlay::paintMeasuring (juce::Graphics& g, juce::Rectangle<int> ri, double ms) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    const auto& info = stepInfo (step);
    // The 92 px held back at the bottom are an 18 px gap, the 64 px meter and 10 px to spare. The
    // ring column is at most 220 px wide.
    const float a = juce::jmax (0.0f, r.getHeight() - 92.0f), l = juce::jmin (r.getWidth(), 220.0f);
    // The radius follows the height until it reaches 78, at a height of about 186. A height of 150
    // gives 63.
    const float cx = r.getX() + l / 2.0f, cy = r.getY() + a / 2.0f, radius = juce::jmin (0.42f * a, 78.0f);
    const juce::Colour colour = step == 0 ? pal.accentCyan : step == 1 ? pal.accentBlue : pal.catViolet;
    // Maps -60..0 dB to 0..1 for the halo. At -30 dB q is 0.5, so the halo reaches 11 px past the
    // ring radius with an alpha of 0.14.
    const float q = juce::jlimit (0.0f, 1.0f, (displayedLevelDb + 60.0f) / 60.0f);
    const float collected = collectedSeconds();

    const float halo = radius + 6.0f + 10.0f * q;
    g.setColour (colour.withAlpha (0.06f + 0.16f * q));
    g.fillEllipse (cx - halo, cy - halo, 2.0f * halo, 2.0f * halo);
    drawProgressRing (g, pal, { cx, cy }, radius, 8.0f, collected / (float) info.neededSec, colour);
    // At -89 dB or lower a dash replaces the number, since a reading that low says nothing useful
    // about the singer.
    const auto level = displayedLevelDb <= -89.0f ? juce::String::charToString ((juce::juce_wchar) 0x2014)
                                                  : withMinusSign (juce::String (juce::roundToInt (displayedLevelDb)));
    drawLabel (g, level, 30.0f, true, pal.textPrimary, { cx - 70.0f, cy - 24.0f, 140.0f, 36.0f }, J::centred);
    drawLabel (g, "dBFS", 11.0f, true, pal.textMuted, { cx - 50.0f, cy + 12.0f, 100.0f, 14.0f }, J::centred);
    // Rounded up, so 7.2 seconds left reads as 8 and 0 appears only once enough is collected. The
    // maximum stops a negative count if collection runs over.
    drawLabel (g, TRANS ("%n% s left").replace ("%n%", juce::String (juce::jmax (0, (int) std::ceil (info.neededSec - collected)))),
               11.0f, false, pal.textMuted, { cx - 50.0f, cy + 28.0f, 100.0f, 14.0f }, J::centred);

    const float x2 = r.getX() + l + 12.0f, w2 = juce::jmax (0.0f, r.getWidth() - l - 24.0f);
    // The text block starts 70 px above the middle of the upper part, but never above the top of
    // the area.
    float y = r.getY() + juce::jmax (0.0f, a / 2.0f - 70.0f);
    const RectF badge (x2, y, juce::jmin (110.0f, w2), 22.0f);
    g.setColour (pal.accentRed.withAlpha (0.14f));
    g.fillRoundedRectangle (badge, 11.0f);
    g.setColour (pal.accentRed.withAlpha (0.55f + 0.45f * pulse (ms, 0.008)));
    g.fillEllipse (badge.getX() + 10.0f, badge.getCentreY() - 3.5f, 7.0f, 7.0f);
    drawLabel (g, TRANS ("LISTENING"), 10.5f, true, pal.accentRed, badge.withTrimmedLeft (24.0f), J::centredLeft);
    y += 32.0f;
    drawLabel (g, TRANS (info.title), 21.0f, true, pal.textPrimary, { x2, y, w2, 30.0f }, J::centredLeft);
    y += 30.0f;
    drawLabel (g, TRANS (info.instruction), 13.0f, false, pal.textSecondary, { x2, y, w2, 40.0f }, J::topLeft, 2);
    y += 48.0f;

    // Only one hint shows, and overload wins over the others. A sound above -40 dB matters only in
    // the silent step. Missing voice matters only in later steps, and only after 1.5 seconds are
    // collected and the last 1.5 seconds held no voice.
    const char* hint = nullptr;
    juce::Colour hintColour = pal.accentAmber;
    if (calibrator.livePeakDb > -1.0f)
    {
        hint = NEEDS_TRANS ("Too loud for your interface - turn its GAIN knob down a little.");
        hintColour = pal.accentRed;
    }
    else if (step == 0 && displayedLevelDb > -40.0f)
        hint = NEEDS_TRANS ("We picked up a sound - that's fine, just stay quiet.");
    else if (step > 0 && collected > 1.5f && now() - lastVoiceMs > 1500.0)
        hint = NEEDS_TRANS ("We can't hear you yet - sing closer to the mic.");
    if (hint != nullptr)
    {
        // Cut at the end of the upper part, so the hint can't run into the meter below.
        const auto box = cut ({ x2, y, w2, 30.0f }, r.getY() + a);
        g.setColour (hintColour.withAlpha (0.13f));
        g.fillRoundedRectangle (box, 8.0f);
        drawLabel (g, TRANS (hint), 12.0f, true, hintColour, { box.getX() + 12.0f, box.getY() + 2.0f, w2 - 24.0f, box.getHeight() - 4.0f }, J::centredLeft);
    }
    paintLevelMeter (g, { r.getX(), r.getY() + a + 18.0f, r.getWidth(), 64.0f });
}

// Layers matter here: the translucent zones go on the empty track first, then the level fill, then
// the peak marker, so the marker stays visible over everything.
void CalibrationOverlay::paintLevelMeter (juce::Graphics& g, RectF m) const
{
    const auto& pal = lookAndFeel.palette;
    // Turns dB into an x position, with -60 at the left edge and 0 at the right. On a 400 px meter
    // -30 lands 200 px in. Values off the scale stick to the nearest end.
    auto p = [&m] (float v) { return m.getX() + juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 60.0f) * m.getWidth(); };
    drawLabel (g, TRANS ("INPUT LEVEL (RAW)"), 10.5f, true, pal.textMuted, m.withHeight (16.0f), J::centredLeft);
    const RectF bar (m.getX(), m.getY() + 16.0f, m.getWidth(), 16.0f);
    g.setColour (pal.meterOff);
    g.fillRoundedRectangle (bar, 5.0f);
    // The green target zone from -30 to -8 dB applies to singing, so the silent step doesn't show
    // it.
    if (step > 0)
    {
        g.setColour (pal.accentGreen.withAlpha (0.16f));
        g.fillRect (RectF (p (-30.0f), bar.getY(), p (-8.0f) - p (-30.0f), bar.getHeight()));
    }
    g.setColour (pal.accentRed.withAlpha (0.18f));
    // The red zone starts at -3 dB and ends 3 px before the edge, clear of the rounded corner. On
    // 400 px it is 17 px wide. On a very narrow meter the width would turn negative, hence the
    // maximum.
    g.fillRect (RectF (p (-3.0f), bar.getY(), juce::jmax (0.0f, bar.getRight() - 3.0f - p (-3.0f)), bar.getHeight()));
    const float lp = p (displayedLevelDb);
    if (lp > m.getX() + 1.0f)
    {
        // A peak above -3 dB turns the gradient's right end red, so the warning also tints the
        // fill and not just the marker.
        g.setGradientFill (juce::ColourGradient (pal.accentBlue, m.getX(), 0.0f, displayedPeakDb > -3.0f ? pal.accentRed : pal.accentCyan,
                                                 bar.getRight(), 0.0f, false));
        g.fillRoundedRectangle (bar.withWidth (lp - m.getX()), 5.0f);
    }
    // Because p clamps, a peak at or below -60 dB would otherwise leave a marker stuck at the left
    // edge.
    if (displayedPeakDb > -60.0f)
    {
        g.setColour (displayedPeakDb > -3.0f ? pal.accentRed : pal.textPrimary);
        g.fillRoundedRectangle (p (displayedPeakDb) - 1.5f, bar.getY() - 2.0f, 3.0f, bar.getHeight() + 4.0f, 1.5f);
    }
    const float floorDb = calibrator.liveNoiseFloorDb;
    // Hidden in the silent step, and for a floor at or below the scale's end, where the clamp
    // would place it wrongly.
    if (step > 0 && floorDb > -60.0f)
    {
        const float x = p (floorDb), b = bar.getBottom();
        juce::Path tri;
        // The tip points up at the bar from 1 px below it. Its label goes 22 px below the bar,
        // under the row of scale numbers.
        tri.addTriangle (x - 4.0f, b + 7.0f, x + 4.0f, b + 7.0f, x, b + 1.0f);
        g.setColour (pal.accentAmber);
        g.fillPath (tri);
        drawLabel (g, TRANS ("room noise"), 10.0f, false, pal.accentAmber, { x - 40.0f, b + 22.0f, 80.0f, 14.0f }, J::centred);
    }
    for (int v = -60; v <= 0; v += 12)
    {
        const float x = p ((float) v);
        // The end labels align inwards, so -60 and 0 stay within the meter's width, while those
        // between are centred on their position.
        const auto just = v == -60 ? J::centredLeft : v == 0 ? J::centredRight : J::centred;
        const RectF box (v == -60 ? x : v == 0 ? x - 40.0f : x - 20.0f, bar.getBottom() + 8.0f, 40.0f, 14.0f);
        drawLabel (g, withMinusSign (juce::String (v)), 10.0f, false, pal.textMuted, box, just);
    }
}

// The spinner's angle comes straight from the clock, so it needs no stored state and turns evenly
// even if repaints are irregular.
void CalibrationOverlay::paintAnalysing (juce::Graphics& g, juce::Rectangle<int> ri, double ms) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    const float cx = r.getCentreX(), cy = r.getCentreY() - 24.0f;
    juce::Path circle;
    circle.addEllipse (cx - 30.0f, cy - 30.0f, 60.0f, 60.0f);
    g.setColour (pal.knobTrack);
    g.strokePath (circle, juce::PathStrokeType (5.0f));
    // One turn takes about 1047 ms. The remainder is taken in double before the cast, because a
    // large millisecond count in a float would lose precision and make the arc jerk.
    const float start = (float) std::fmod (0.006 * ms, juce::MathConstants<double>::twoPi);
    juce::Path arc;
    // The arc covers 1.9 radians, about 109 degrees, and starts a new subpath so that no line
    // joins it to the centre.
    arc.addCentredArc (cx, cy, 30.0f, 30.0f, 0.0f, start, start + 1.9f, true);
    g.setColour (pal.accentBlue);
    g.strokePath (arc, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    drawLabel (g, TRANS ("Analysing your voice"), 16.0f, true, pal.textPrimary, { cx - 200.0f, cy + 48.0f, 400.0f, 22.0f }, J::centred);
    drawLabel (g, TRANS ("Balancing gain, gate and compression"), 12.5f, false, pal.textSecondary, { cx - 200.0f, cy + 72.0f, 400.0f, 18.0f }, J::centred);
}

// Stacks its blocks downwards with y, cutting each at the bottom of the area, so lower blocks
// shrink or vanish first. It also records where the option cards ended up, which is why it can't
// be const.
void CalibrationOverlay::paintResults (juce::Graphics& g, juce::Rectangle<int> ri)
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    const float bottom = r.getBottom();
    // Only a verdict of 2 changes the headline. Amber results still count as all set, and dynamics
    // carry no verdict at all.
    const bool problem = result.roomVerdict == 2 || result.levelVerdict == 2 || result.peakVerdict == 2;
    float y = r.getY();
    drawLabel (g, TRANS (problem ? NEEDS_TRANS ("Almost there") : NEEDS_TRANS ("You're all set")), 17.0f, true, pal.textPrimary, { r.getX(), y, r.getWidth(), 24.0f }, J::centredLeft);
    y += 24.0f;
    drawLabel (g, TRANS (showingAfter ? NEEDS_TRANS ("New settings are live - sing now and compare with Before.")
                                      : NEEDS_TRANS ("Playing your previous settings - switch to After to compare.")),
               12.5f, false, pal.textSecondary, { r.getX(), y, r.getWidth(), 18.0f }, J::centredLeft);
    y += 18.0f + 12.0f;

    struct CardInfo { const char* label; juce::String value; juce::String verdict; juce::Colour colour; };
    // Room compares quiet singing with the noise floor: -30 against -62 gives 32 dB. Dynamics is
    // the loud level minus the normal one, held at 0 if the loud take came out quieter.
    const CardInfo cards[] = {
        { NEEDS_TRANS ("ROOM"), juce::String (juce::roundToInt (result.quietVoiceDb - result.noiseFloorDb)) + " dB SNR", result.roomText, verdictColour (pal, result.roomVerdict) },
        { NEEDS_TRANS ("VOICE"), formatDb (result.voiceDb, 1) + "FS", result.levelText, verdictColour (pal, result.levelVerdict) },
        { NEEDS_TRANS ("PEAK"), formatDb (result.peakDb, 1) + "FS", result.peakText, verdictColour (pal, result.peakVerdict) },
        { NEEDS_TRANS ("DYNAMICS"), TRANS ("%n% dB range").replace ("%n%", juce::String (juce::roundToInt (juce::jmax (0.0f, result.loudVoiceDb - result.voiceDb)))),
          result.dynamicsText, pal.accentBlue },
    };
    // Takes off three 10 px gaps, then drops the fraction so the cards have whole-pixel widths.
    // For 640 px each card is 152 wide.
    const float cw = (float) (int) ((r.getWidth() - 30.0f) / 4.0f);
    const auto cardsRow = cut ({ r.getX(), y, r.getWidth(), 86.0f }, bottom);
    for (int i = 0; i < 4 && cardsRow.getHeight() > 0.0f; ++i)
    {
        const RectF c (r.getX() + (float) i * (cw + 10.0f), y, cw, cardsRow.getHeight());
        g.setColour (pal.cardBgTop);
        g.fillRoundedRectangle (c, 10.0f);
        g.setColour (pal.cardBorder);
        g.drawRoundedRectangle (c.reduced (0.5f), 10.0f, 1.0f);
        g.setColour (cards[i].colour);
        g.fillRoundedRectangle (c.getX(), c.getY() + 12.0f, 3.0f, juce::jmax (0.0f, c.getHeight() - 24.0f), 1.5f);
        drawLabel (g, TRANS (cards[i].label), 10.0f, true, pal.textMuted, { c.getX() + 14.0f, c.getY() + 10.0f, c.getWidth() - 28.0f, 14.0f }, J::centredLeft);
        drawLabel (g, cards[i].value, 15.5f, true, pal.textPrimary, { c.getX() + 14.0f, c.getY() + 26.0f, c.getWidth() - 28.0f, 24.0f }, J::centredLeft);
        drawLabel (g, cards[i].verdict, 11.0f, true, cards[i].colour, cut ({ c.getX() + 14.0f, c.getY() + 52.0f, c.getWidth() - 28.0f, 30.0f }, c.getBottom()), J::topLeft, 2);
    }
    y += cardsRow.getHeight() + 12.0f;

    const bool advice = result.adviceText.isNotEmpty();
    // With advice to show, the settings box gives up 16 px to help make room for the advice box
    // below.
    const auto box = cut ({ r.getX(), y, r.getWidth(), advice ? 96.0f : 112.0f }, bottom);
    if (box.getHeight() > 0.0f)
    {
        g.setColour (pal.cardBgBottom);
        g.fillRoundedRectangle (box, 10.0f);
        const auto& s = result.settings;
        // The separator is a middle dot given as UTF-8 bytes, so it must go through fromUTF8
        // rather than the plain char constructor, which expects ASCII.
        const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
        // Values and labels are matched by index, so both arrays must keep the same order.
        const juce::String values[] = {
            formatDb (s.inputTrimDb, 1, true),
            formatDb (s.gateThreshDb, 1) + dot + TRANS ("range") + " " + formatDb (s.gateRangeDb, 0),
            formatDb (s.compThreshDb, 1) + dot + juce::String (s.compRatio, 1) + ":1" + dot
                + TRANS ("makeup") + " " + formatDb (s.compMakeupDb, 1, true),
        };
        const char* labels[] = { NEEDS_TRANS ("Input trim"), NEEDS_TRANS ("Noise gate"), NEEDS_TRANS ("Compressor") };
        // Rows share the height left after 8 px of padding at top and bottom: 32 px each in a 112
        // px box. A box cut below 16 px draws no rows.
        const float rowH = (box.getHeight() - 16.0f) / 3.0f;
        for (int i = 0; i < 3 && rowH > 0.0f; ++i)
        {
            const RectF row (r.getX() + 16.0f, box.getY() + 8.0f + (float) i * rowH, r.getWidth() - 32.0f, rowH);
            drawLabel (g, TRANS (labels[i]), 12.5f, false, pal.textSecondary, row, J::centredLeft);
            // The figures are the new settings, so they are dimmed while the previous ones are
            // playing.
            drawLabel (g, values[i], 12.5f, true, showingAfter ? pal.textPrimary : pal.textMuted, row, J::centredRight);
            if (i < 2)
            {
                g.setColour (pal.sectionBorder);
                g.fillRect (RectF (row.getX(), row.getBottom(), row.getWidth(), 1.0f));
            }
        }
        y += box.getHeight();
    }
    if (advice)
    {
        // The 10 px gap above belongs to the advice, so without advice the next card moves up by
        // that amount as well.
        const auto adviceBox = cut ({ r.getX(), y + 10.0f, r.getWidth(), 44.0f }, bottom);
        if (adviceBox.getHeight() > 0.0f)
        {
            g.setColour (pal.accentAmber.withAlpha (0.14f));
            g.fillRoundedRectangle (adviceBox, 10.0f);
            const RectF disc (r.getX() + 12.0f, adviceBox.getCentreY() - 10.0f, 20.0f, 20.0f);
            g.setColour (pal.accentAmber);
            g.fillEllipse (disc);
            drawLabel (g, "!", 13.0f, true, pal.onAccent, disc, J::centred);
            drawLabel (g, result.adviceText, 12.0f, false, pal.textPrimary,
                       { r.getX() + 46.0f, adviceBox.getY() + 4.0f, r.getWidth() - 50.0f, adviceBox.getHeight() - 8.0f }, J::centredLeft, 2);
        }
        y += 10.0f + adviceBox.getHeight();
    }

    const auto voice = cut ({ r.getX(), y + 12.0f, r.getWidth(), 52.0f }, bottom);
    // Cleared when there is no room, so an area from an earlier, taller layout doesn't linger.
    // Rounding can also empty a box under half a pixel high, hence the second test on the rounded
    // area.
    voiceRangeArea = voice.getHeight() > 0.0f ? voice.toNearestInt() : juce::Rectangle<int>();
    if (! voiceRangeArea.isEmpty())
        paintOptionCard (g, voiceRangeArea, pal.accentGreen, voiceRangeHover, 59, NEEDS_TRANS ("Measure your voice range"),
                         NEEDS_TRANS ("Keeps these mic settings, then sing a few lines on the Tune page for a beat key that suits you"), 1, true);
    y += 12.0f + voice.getHeight();
    // Reset before the checks, so it stays empty both when speaker mode is off and when the card
    // doesn't fit.
    feedbackArea = {};
    if (speakerModeOn())
    {
        const auto fb = cut ({ r.getX(), y + 8.0f, r.getWidth(), 52.0f }, bottom);
        if (fb.getHeight() > 0.0f)
        {
            feedbackArea = fb.toNearestInt();
            paintOptionCard (g, feedbackArea, pal.accentCyan, feedbackHover, 41, NEEDS_TRANS ("Feedback test for speakers"),
                             NEEDS_TRANS ("Keeps these mic settings, then finds where your speakers start to howl and blocks those spots"), 2, false);
        }
    }
    paintGateIndicator (g);
}

// Takes title and description as untranslated keys and translates them here, so callers pass
// NEEDS_TRANS literals. Hovering tints the background slightly and brings the accent to the border
// and the trailing icon.
void CalibrationOverlay::paintOptionCard (juce::Graphics& g, juce::Rectangle<int> ri, juce::Colour accent, bool hovered, int icon,
                                          const char* title, const char* description, int lines, bool optionalChip) const
{
    const auto& pal = lookAndFeel.palette;
    const auto c = ri.toFloat();
    g.setColour (hovered ? pal.cardBgTop.interpolatedWith (accent, pal.isDark ? 0.10f : 0.06f) : pal.cardBgTop);
    g.fillRoundedRectangle (c, 10.0f);
    g.setColour (hovered ? accent.withAlpha (0.65f) : pal.cardBorder);
    g.drawRoundedRectangle (c.reduced (0.5f), 10.0f, 1.0f);
    const RectF disc (c.getX() + 14.0f, c.getCentreY() - 15.0f, 30.0f, 30.0f);
    g.setColour (accent.withAlpha (0.14f));
    g.fillEllipse (disc);
    StudioIcons::drawIcon (g, icon, disc.withSizeKeepingCentre (15.0f, 15.0f), accent, 1.9f);
    // The 98 px are 58 on the left for the disc and 40 on the right for the trailing icon. The
    // title takes the upper half of the card and the description the lower.
    const RectF titleBox (c.getX() + 58.0f, c.getY() + 7.0f, c.getWidth() - 98.0f, c.getHeight() / 2.0f - 7.0f);
    const auto titleText = TRANS (title);
    drawLabel (g, titleText, 13.5f, true, pal.textPrimary, titleBox, J::centredLeft);
    if (optionalChip)
    {
        const auto chipText = TRANS ("Optional");
        const float chipW = textWidth (chipText, 10.0f, true) + 14.0f;
        // Measures the title with the same size and weight it is drawn in, so the chip follows it
        // by 8 px in any language. A title wider than its box counts only as wide as the box.
        const float x = titleBox.getX() + juce::jmin (textWidth (titleText, 13.5f, true), titleBox.getWidth()) + 8.0f;
        const RectF chip (x, titleBox.getCentreY() - 8.0f, chipW, 16.0f);
        g.setColour (pal.comboBg);
        g.fillRoundedRectangle (chip, 8.0f);
        g.setColour (pal.comboBorder);
        g.drawRoundedRectangle (chip.reduced (0.5f), 8.0f, 1.0f);
        drawLabel (g, chipText, 10.0f, true, pal.textMuted, chip, J::centred);
    }
    // A two-line description gets 2 px more height than a single line.
    const float descBottom = c.getBottom() - (lines == 1 ? 7.0f : 5.0f);
    drawLabel (g, TRANS (description), 12.0f, false, pal.textSecondary,
               { titleBox.getX(), c.getCentreY(), titleBox.getWidth(), juce::jmax (0.0f, descBottom - c.getCentreY()) }, J::topLeft, lines);
    StudioIcons::drawIcon (g, 101, { c.getRight() - 30.0f, c.getCentreY() - 8.0f, 16.0f, 16.0f }, hovered ? accent : pal.textMuted, 2.0f);
}

// Placed to the right of the After button rather than in the page area, so it moves with that
// button. The bounds are relative to the button's parent, which must therefore be this overlay.
void CalibrationOverlay::paintGateIndicator (juce::Graphics& g) const
{
    const auto& pal = lookAndFeel.palette;
    const float x0 = (float) after.getRight() + 16.0f;
    const auto row = after.getBounds().toFloat();
    // Loaded once, so the dot and the text agree even if the meter changes during the paint. A
    // gain above 0.5 counts as open.
    const bool open = processor.meters.gateGainMeter.load() > 0.5f;
    g.setColour (open ? pal.accentGreen : pal.textMuted);
    g.fillEllipse (x0, row.getCentreY() - 4.0f, 8.0f, 8.0f);
    drawLabel (g, TRANS (open ? NEEDS_TRANS ("Gate open") : NEEDS_TRANS ("Gate closed")), 11.5f, true, pal.textSecondary, { x0 + 14.0f, row.getY(), 80.0f, row.getHeight() }, J::centredLeft);
    const RectF track (x0 + 96.0f, row.getCentreY() - 3.0f, 60.0f, 6.0f);
    g.setColour (pal.knobTrack);
    g.fillRoundedRectangle (track, 3.0f);
    // The bar is full at 12 dB of reduction, so 6 dB fills 30 of its 60 px. Larger values stay
    // full and negative ones draw as empty.
    const float gr = juce::jlimit (0.0f, 1.0f, processor.meters.compressorReductionMeter.load() / 12.0f);
    g.setColour (pal.accentAmber);
    g.fillRoundedRectangle (track.withWidth (gr * 60.0f), 3.0f);
    drawLabel (g, "GR", 10.5f, true, pal.textMuted, { x0 + 162.0f, row.getY(), 38.0f, row.getHeight() }, J::centredLeft);
}

void CalibrationOverlay::paintFailed (juce::Graphics& g, juce::Rectangle<int> ri) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    // Icon and texts span from 34 px above cy to 130 below it, so lifting cy by 44 leaves the
    // whole group close to the middle.
    const float cx = r.getCentreX(), cy = r.getCentreY() - 44.0f;
    g.setColour (pal.accentAmber.withAlpha (0.16f));
    g.fillEllipse (cx - 34.0f, cy - 34.0f, 68.0f, 68.0f);
    g.setColour (pal.accentAmber);
    g.fillEllipse (cx - 22.0f, cy - 22.0f, 44.0f, 44.0f);
    drawLabel (g, "!", 26.0f, true, pal.onAccent, { cx - 22.0f, cy - 22.0f, 44.0f, 44.0f }, J::centred);
    // Title and message are drawn as stored in result, without a TRANS call here, so they must
    // already be in the user's language.
    drawLabel (g, result.title, 17.0f, true, pal.textPrimary, { r.getX(), cy + 46.0f, r.getWidth(), 24.0f }, J::centred);
    drawLabel (g, result.message, 13.0f, false, pal.textSecondary, { r.getX() + 70.0f, cy + 76.0f, r.getWidth() - 140.0f, 54.0f }, J::centredTop, 3);
}
