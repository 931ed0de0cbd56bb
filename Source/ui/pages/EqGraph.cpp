/*
 * Draws an equaliser's response curve with draggable band nodes, for either the voice or the music
 * bands. Mouse edits write the processor's parameters and re-read the touched band, while a timer
 * polls all bands into the cached `bands` that painting and hit tests work from. In the detailed
 * view the same timer turns the processor's analysis rings into smoothed spectra, which paint lays
 * under the curve. The FFT object and its buffers are set up only for that view, so code that
 * touches them has to stay behind the `detailed` check.
 */
#include "ui/pages/EqGraph.h"

#include "ModernLookAndFeel.h"
#include "dsp/ParamIDs.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "dsp/RealFft.h"
#include "I18n.h"

#include <cmath>

namespace
{
// Has to stay a power of two, because ring positions are wrapped with `fftSize - 1`, and has to
// agree with the 12 handed to RealFft (2^12 = 4096).
constexpr int fftSize = 4096;
constexpr float floorDb = -120.0f;
constexpr float gridFrequencies[] = { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f };
const juce::Colour amber (0xFFF59E0B);
} // namespace

juce::Colour EqGraph::bandColour (int index)
{
    static const juce::uint32 colours[] = { 0xFFEF4444, 0xFFF59E0B, 0xFF10B981, 0xFF06B6D4,
                                            0xFF3B82F6, 0xFF8B5CF6, 0xFFEC4899, 0xFF84CC16 };
    // An index outside 0 to 7 takes the nearest end of the table, so 9 gets the last colour.
    return juce::Colour (colours[juce::jlimit (0, 7, index)]);
}

EqGraph::EqGraph (LarimonAudioProcessor& p, ModernLookAndFeel& l, bool isDetailed, int graphMode)
    : processor (p), lf (l), detailed (isDetailed), mode (graphMode)
{
    // Gives each slot defined values before readBands() compares against them; slots past the band
    // count keep these.
    bands.fill ({ 2, 1000.0f, 0.0f, 0.707f, true });
    readBands();
    if (detailed)
    {
        fft = std::make_unique<RealFft> (12);
        // The first half takes the windowed samples, the second half is zeroed before each
        // transform.
        work.assign (2 * fftSize, 0.0f);
        // One level per bin below half the sample rate. Starting at the floor lets the display
        // rise from silence.
        primary.assign (fftSize / 2, floorDb);
        secondary.assign (fftSize / 2, floorDb);
        window.resize (fftSize);
        // A Hann window: 0 at i = 0, 1 at i = 2048 and back towards 0. It fades both ends of the
        // block, whose cut would otherwise smear energy across the bins.
        for (int i = 0; i < fftSize; ++i)
            window[(size_t) i] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) fftSize));
    }
    // Integer division gives periods of 33 ms for the detailed view and 66 ms for the compact one.
    startTimer (detailed ? 1000 / 30 : 1000 / 15);
}

EqGraph::~EqGraph()
{
    // Stops the callbacks before the members they use are destroyed.
    stopTimer();
}

EqBand EqGraph::readBand (int index) const
{
    return isMusic() ? processor.equaliserBands.getMusicEqBand (index) : processor.equaliserBands.getVoiceEqBand (index);
}

// Refreshes the cache and reports whether any band differs from the last reading, which lets the
// compact view skip needless repaints.
bool EqGraph::readBands()
{
    bool changed = false;
    for (int i = 0; i < getBandCount(); ++i)
    {
        const auto b = readBand (i);
        auto& c = bands[(size_t) i];
        // Exact float comparison works here because the cache holds plain copies of earlier
        // readings, not computed values.
        if (b.on != c.on || b.type != c.type || b.frequency != c.frequency || b.gain != c.gain || b.q != c.q)
        {
            c = b;
            changed = true;
        }
    }
    return changed;
}

juce::RangedAudioParameter* EqGraph::bandParameter (int band, const char* suffix) const
{
    const auto id = isMusic() ? musicEqParamId (band, suffix) : voiceEqParamId (band, suffix);
    return processor.parameters.getParameter (id);
}

void EqGraph::setBandParameter (int band, const char* suffix, float value)
{
    // The host-facing setter expects 0 to 1, so the real value is converted through the
    // parameter's own range. A parameter that is not found is skipped.
    if (auto* param = bandParameter (band, suffix))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

bool EqGraph::flagOn (const char* id) const
{
    auto* raw = processor.parameters.getRawParameterValue (id);
    // A missing parameter counts as off.
    return raw != nullptr && raw->load() > 0.5f;
}

bool EqGraph::isEqEnabled() const
{
    // The voice bands have no overall switch here, so they always count as enabled.
    return ! isMusic() || flagOn (ParamIDs::MUSIC_EQ_ON);
}

bool EqGraph::showsNotches() const
{
    return ! isMusic() && flagOn (ParamIDs::SPEAKER_MODE);
}

juce::Rectangle<float> EqGraph::plotArea() const
{
    const int w = getWidth(), h = getHeight();
    // The margins leave room for the labels: a 400 by 200 component gets a plot from x 38 to 396
    // and y 8 to 174. The jmax calls keep the size from going negative in a tiny component.
    if (detailed)
        return { 38.0f, 8.0f, (float) juce::jmax (0, juce::jmax (0, w - 34) - 8),
                 (float) juce::jmax (0, juce::jmax (0, h - 18) - 16) };
    return { 2.0f, 6.0f, (float) juce::jmax (0, w - 4), (float) juce::jmax (0, h - 12) };
}

float EqGraph::frequencyToX (float f) const
{
    const auto r = plotArea();
    f = juce::jlimit (20.0f, 20000.0f, f);
    // Logarithmic axis: 20 Hz to 20 kHz is a factor of 1000, so each decade takes a third of the
    // width and 200 Hz sits one third across.
    return r.getX() + r.getWidth() * std::log (f / 20.0f) / std::log (1000.0f);
}

float EqGraph::xToFrequency (float x) const
{
    const auto r = plotArea();
    // A plot without width yields 20 Hz instead of dividing by zero. Clamping t keeps a drag
    // outside the plot within 20 Hz to 20 kHz.
    const float t = r.getWidth() > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - r.getX()) / r.getWidth()) : 0.0f;
    return 20.0f * std::pow (1000.0f, t);
}

float EqGraph::gainToY (float g) const
{
    const auto r = plotArea();
    const float range = getGainRange();
    // Gains beyond the range run along the plot's edge. 0 dB is the vertical middle, +range the
    // top and -range the bottom.
    g = juce::jlimit (-range, range, g);
    return r.getY() + r.getHeight() * 0.5f - (g / range) * r.getHeight() * 0.5f;
}

juce::Point<float> EqGraph::nodePosition (int band) const
{
    const auto& b = bands[(size_t) band];
    // Types 0 and 4 have their node pinned to the 0 dB line whatever their gain says. mouseDrag()
    // makes the same distinction when it leaves the gain alone, so the two tests must change
    // together.
    const bool cut = b.type == 0 || b.type == 4;
    return { frequencyToX (b.frequency), gainToY (cut ? 0.0f : b.gain) };
}

int EqGraph::hitTestNode (juce::Point<float> p) const
{
    // Starts as the pick radius and shrinks to the nearest node found so far, so overlapping nodes
    // resolve to the closest one. At equal distance the lower index wins, and -1 means nothing was
    // in reach.
    float best = detailed ? 14.0f : 11.0f;
    int winner = -1;
    for (int i = 0; i < getBandCount(); ++i)
    {
        const float d = nodePosition (i).getDistanceFrom (p);
        if (d < best)
        {
            best = d;
            winner = i;
        }
    }
    return winner;
}

// Adds the bands in decibels, which is the same as multiplying their linear gains. It designs
// every band anew on each call, so paint() uses its own cached responses instead.
float EqGraph::totalResponseDb (float frequency) const
{
    // Until the processor reports a sample rate, 48 kHz stands in so that the responses can be
    // computed.
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    float sum = 0.0f;
    for (int i = 0; i < getBandCount(); ++i)
        sum += MultiBandEq::BandResponse (bands[(size_t) i], rate).atDb (frequency);
    return sum;
}

void EqGraph::timerCallback()
{
    // Read in both views. The detailed view repaints on each tick because its spectrum moves, the
    // compact one only when a band changed.
    const bool changed = readBands();
    if (detailed)
    {
        updateSpectra();
        repaint();
    }
    else if (changed)
        repaint();
}

void EqGraph::updateSpectra()
{
    if (! detailed)
        return;
    const auto& voice = processor.voiceAnalysisRing;
    const auto& music = processor.musicAnalysisRing;
    // The music graph shows music as the primary spectrum and the voice as the secondary one. The
    // voice graph updates only the primary, leaving the secondary at its floor.
    if (isMusic())
    {
        updateSpectrum (music.samples, music.writeIndex.load (std::memory_order_acquire), primary);
        updateSpectrum (voice.samples, voice.count.load (std::memory_order_acquire), secondary);
    }
    else
        updateSpectrum (voice.samples, voice.count.load (std::memory_order_acquire), primary);
}

void EqGraph::updateSpectrum (const std::atomic<float>* ring, int writeIndex, std::vector<float>& levels)
{
    // Walks one full turn of the ring from writeIndex, so 4000 wraps to slot 0 at i = 96. The mask
    // also reduces a running count: 5000 starts at slot 904. The relaxed loads keep each sample
    // whole but do not freeze the block, so a writer running meanwhile can slip in newer samples.
    for (int i = 0; i < fftSize; ++i)
        work[(size_t) i] = ring[(writeIndex + i) & (fftSize - 1)].load (std::memory_order_relaxed) * window[(size_t) i];
    std::fill (work.begin() + fftSize, work.end(), 0.0f);
    fft->performFrequencyOnlyForwardTransform (work.data(), true);
    // The constant offset in bin 0 is not shown, so the loop starts at bin 1.
    levels[0] = floorDb;
    for (int k = 1; k < fftSize / 2; ++k)
    {
        // A magnitude of 1024 reads as 0 dB. That is what a full-scale sine reaches in an unscaled
        // 4096-point transform under a Hann window, 4096 / 4.
        const float m = work[(size_t) k] / 1024.0f;
        // Zero skips the logarithm, which would give minus infinity and stay stuck in the
        // smoothing below.
        const float level = m > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (m)) : floorDb;
        auto& l = levels[(size_t) k];
        // Rises fast and falls slowly: from -120 towards -20 the first step lands on -60, while
        // from -20 towards -120 it only reaches -32. The factors apply per tick, so another timer
        // rate changes the speed.
        l += (level - l) * (level > l ? 0.6f : 0.12f);
    }
}

// Closed paths start and end on the plot's bottom edge for filling; open ones are just the
// outline, for stroking.
juce::Path EqGraph::buildSpectrumPath (const std::vector<float>& levels, bool closed) const
{
    const auto r = plotArea();
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    juce::Path path;
    if (closed)
        path.startNewSubPath (r.getX(), r.getBottom());
    bool first = ! closed;
    for (float x = r.getX(); x <= r.getRight(); x += 2.0f)
    {
        const float f = xToFrequency (x);
        // At 48 kHz a bin spans about 11.7 Hz, so 1000 Hz falls in bin 85. The limits skip bin 0
        // and keep the index valid when 20 kHz lies above half the sample rate.
        const int bin = juce::jlimit (1, fftSize / 2 - 1, (int) (f / (rate / fftSize)));
        // Tilts the display by 3 dB per octave around 1 kHz, then maps -90 to 0 dB onto 0 to 1. A
        // level of -45 dB gives 0.5 at 1 kHz and (6 - 45 + 90) / 90 = 0.57 at 4 kHz.
        const float v = juce::jlimit (0.0f, 1.0f,
                                      (3.0f * std::log2 (juce::jmax (20.0f, f) / 1000.0f) + levels[(size_t) bin] + 90.0f) / 90.0f);
        // Even a full-scale value leaves the top 15 percent of the plot free.
        const float y = r.getBottom() - r.getHeight() * v * 0.85f;
        if (first)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
        first = false;
    }
    if (closed)
    {
        path.lineTo (r.getRight(), r.getBottom());
        path.closeSubPath();
    }
    return path;
}

void EqGraph::drawNotches (juce::Graphics& g)
{
    FeedbackSuppressor::AllNotches notches;
    // Neutral defaults, so that an entry the export does not fill is skipped by the active test
    // below.
    notches.fill ({ 0.0f, 0.0f, 0.1f, 0, 0 });
    if (processor.feedbackSuppressor.exportNotchStates (notches) < 1)
        return;
    const auto r = plotArea();
    const float range = getGainRange();
    const auto caution = lf.palette.caution;
    for (const auto& n : notches)
    {
        if (n.active == 0 || n.hz < 20.0f)
            continue;
        const float x = frequencyToX (n.hz);
        if (x < r.getX() || x > r.getRight())
            continue;
        // Pixels from the centre to the notch's upper edge, half its width in octaves. The minimum
        // of 2 keeps narrow notches visible, and also those near 20 kHz, where clamping brings
        // both positions together.
        const float s = juce::jmax (2.0f, frequencyToX (n.hz * std::pow (2.0f, n.widthOct / 2.0f)) - x);
        const float y0 = gainToY (0.0f), yd = gainToY (juce::jmax (n.depthDb, -range));
        juce::Path p;
        p.startNewSubPath (x - 2.0f * s, y0);
        p.quadraticTo (x - 0.6f * s, y0, x, yd);
        p.quadraticTo (x + 0.6f * s, y0, x + 2.0f * s, y0);
        const auto colour = caution.withAlpha (n.saved != 0 ? 0.9f : 0.55f);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (detailed ? 1.6f : 1.2f));
        g.fillEllipse (x - 2.5f, yd - 2.5f, 5.0f, 5.0f);
        if (detailed)
        {
            g.setFont (juce::Font (9.5f, juce::Font::bold));
            // 2500 Hz is labelled "2.5k" and 440 Hz "440".
            const auto label = n.hz >= 1000.0f ? juce::String (n.hz / 1000.0f, 1) + "k" : juce::String ((int) n.hz);
            g.drawText (label, juce::Rectangle<float> (x - 22.0f, yd + 4.0f, 44.0f, 12.0f), juce::Justification::centred);
        }
    }
}

// Paints back to front: grid, spectra, the selected band's own curve, the total curve, the ducking
// overlay, notches and finally the nodes, which must stay visible above everything else.
// Reordering the blocks changes what covers what.
void EqGraph::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    const auto r = plotArea();
    const float range = getGainRange();
    const int n = getBandCount();
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    // Each band designed once per paint.
    for (int i = 0; i < n; ++i)
        responses[(size_t) i] = MultiBandEq::BandResponse (bands[(size_t) i], rate);
    // Same sum as totalResponseDb(), but over the responses prepared above, since it runs for
    // every 1.5 pixels of the curve.
    auto total = [&] (float f) {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += responses[(size_t) i].atDb (f);
        return sum;
    };

    if (detailed)
    {
        g.setColour (p.cardBgTop);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
        g.setColour (p.cardBorder);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 10.0f, 1.0f);
        g.setFont (juce::Font (10.0f));
    }

    for (const float f : gridFrequencies)
    {
        const float x = frequencyToX (f);
        g.setColour (p.cardBorder.withAlpha (detailed ? 0.9f : 0.6f));
        g.fillRect (x - 0.5f, r.getY(), 1.0f, r.getHeight());
        if (detailed)
        {
            g.setColour (p.textMuted);
            const auto label = f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
            g.drawText (label, juce::Rectangle<float> (x - 20.0f, r.getBottom() + 4.0f, 40.0f, 12.0f),
                        juce::Justification::centred);
        }
    }
    // Lines every 6 dB counted up from -range, so the 0 dB line appears only if the range is a
    // multiple of 6. A range of 18 gives seven lines.
    for (float gain = -range; gain <= range + 0.01f; gain += 6.0f)
    {
        const float y = gainToY (gain);
        const bool zero = std::abs (gain) < 0.01f;
        g.setColour (zero ? p.textMuted.withAlpha (0.6f) : p.cardBorder.withAlpha (detailed ? 0.8f : 0.5f));
        g.fillRect (r.getX(), y - 0.5f, r.getWidth(), 1.0f);
        if (detailed)
        {
            g.setColour (p.textMuted);
            g.drawText ((gain > 0.0f ? "+" : "") + juce::String (juce::roundToInt (gain)),
                        juce::Rectangle<float> (0.0f, y - 6.0f, 30.0f, 12.0f), juce::Justification::centredRight);
        }
    }

    if (detailed && ! primary.empty())
    {
        const bool dark = p.isDark;
        g.setColour (isMusic() ? p.accentBlue.withAlpha (dark ? 0.20f : 0.14f) : p.textMuted.withAlpha (dark ? 0.22f : 0.16f));
        g.fillPath (buildSpectrumPath (primary, true));
        // The voice outline over the music appears only while the microphone meter shows some
        // signal.
        if (isMusic() && processor.meters.micMeter.load (std::memory_order_relaxed) > 0.003f)
        {
            g.setColour (juce::Colour (0xFFEC4899).withAlpha (0.85f));
            g.strokePath (buildSpectrumPath (secondary, false), juce::PathStrokeType (1.4f));
        }
    }

    const bool enabled = isEqEnabled();
    // The selection is range-checked before it indexes the bands, and a band that is off gets no
    // curve of its own.
    if (detailed && enabled && selectedBand >= 0 && selectedBand < n && bands[(size_t) selectedBand].on)
    {
        juce::Path own;
        const auto& response = responses[(size_t) selectedBand];
        for (float x = r.getX(); x <= r.getRight(); x += 2.0f)
        {
            const float y = gainToY (response.atDb (xToFrequency (x)));
            // The exact comparison is reliable, as the loop's first x is this very value.
            if (x == r.getX())
                own.startNewSubPath (x, y);
            else
                own.lineTo (x, y);
        }
        g.setColour (bandColour (selectedBand).withAlpha (0.55f));
        g.strokePath (own, juce::PathStrokeType (1.5f));
    }

    juce::Path curve, fill;
    for (float x = r.getX(); x <= r.getRight(); x += 1.5f)
    {
        const float y = gainToY (total (xToFrequency (x)));
        if (x == r.getX())
        {
            curve.startNewSubPath (x, y);
            fill.startNewSubPath (x, y);
        }
        else
        {
            curve.lineTo (x, y);
            fill.lineTo (x, y);
        }
    }
    // Closes the area along the 0 dB line rather than the plot's bottom, so boosts and cuts are
    // both shaded towards the middle.
    fill.lineTo (r.getRight(), gainToY (0.0f));
    fill.lineTo (r.getX(), gainToY (0.0f));
    fill.closeSubPath();
    const juce::PathStrokeType stroke (detailed ? 2.4f : 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (enabled)
    {
        g.setGradientFill (juce::ColourGradient (p.accentCyan.withAlpha ((juce::uint8) 0x38), 0.0f, r.getY(),
                                                 p.accentBlue.withAlpha ((juce::uint8) 0x0A), 0.0f, r.getBottom(), false));
        g.fillPath (fill);
        g.setColour (p.accentCyan);
    }
    else
        g.setColour (p.textMuted.withAlpha ((juce::uint8) 0x8C));
    g.strokePath (curve, stroke);

    if (detailed && ! enabled)
    {
        const auto text = TRANS ("Music EQ is off: the music plays as it is");
        const juce::Font font (12.0f, juce::Font::bold);
        // Measured from the translated text, whose length varies by language, plus 12 pixels on
        // each side.
        const float w = std::ceil (font.getStringWidthFloat (text)) + 24.0f;
        const juce::Rectangle<float> badge (r.getCentreX() - w * 0.5f, r.getY() + 8.0f, w, 24.0f);
        g.setColour (p.cardBgTop.withAlpha ((juce::uint8) 0xEB));
        g.fillRoundedRectangle (badge, 12.0f);
        g.setColour (p.cardBorder);
        g.drawRoundedRectangle (badge.reduced (0.5f).withHeight (23.0f), 12.0f, 1.0f);
        g.setColour (p.textSecondary);
        g.setFont (font);
        g.drawText (text, badge, juce::Justification::centred);
    }

    if (isMusic() && detailed && flagOn (ParamIDs::MUSIC_SPACE_ON))
    {
        const float d = processor.vocalSpaceStage.getDuckMeter();
        const float x1 = frequencyToX (1000.0f), x2 = frequencyToX (4000.0f);
        // The tint grows with the ducking: opacity 0.05 at 0, 0.10 at 3 and 0.15 from 6 upwards.
        g.setColour (amber.withAlpha (0.05f + 0.1f * juce::jlimit (0.0f, 1.0f, d / 6.0f)));
        g.fillRect (x1, r.getY(), x2 - x1, r.getHeight());
        if (d > 0.05f)
        {
            // Draws the ducking as an equaliser band with gain -d at 2 kHz, the logarithmic middle
            // of the shaded 1 to 4 kHz.
            const MultiBandEq::BandResponse space ({ 2, 2000.0f, -d, 0.7f, true }, rate);
            juce::Path path;
            bool open = false;
            for (float x = r.getX(); x <= r.getRight(); x += 2.0f)
            {
                const float v = space.atDb (xToFrequency (x));
                // Parts with less than 0.1 dB of reduction are left out. Clearing `open` makes the
                // next visible point start a new sub-path instead of bridging the gap.
                if (v > -0.1f)
                {
                    open = false;
                    continue;
                }
                if (! open)
                    path.startNewSubPath (x, gainToY (v));
                else
                    path.lineTo (x, gainToY (v));
                open = true;
            }
            juce::Path dashed;
            const float dashes[] = { 5.0f, 4.0f };
            // The dashes come back as outlines, which is why they are filled below and not
            // stroked.
            juce::PathStrokeType (1.6f).createDashedStroke (dashed, path, dashes, 2);
            g.setColour (amber);
            g.fillPath (dashed);
        }
    }

    if (showsNotches())
        drawNotches (g);

    for (int i = 0; i < n; ++i)
    {
        const auto& b = bands[(size_t) i];
        const bool lit = i == hovered || i == dragged || (detailed && i == selectedBand);
        const float radius = detailed ? (lit ? 9.0f : 7.5f) : (lit ? 6.0f : 4.6f);
        // A node turns grey when its band or the whole equaliser is off; only a band that is
        // itself off is also drawn hollow.
        const auto c = b.on && enabled ? bandColour (i) : p.textMuted;
        const auto at = nodePosition (i);
        if (lit)
        {
            g.setColour (c.withAlpha ((juce::uint8) 0x40));
            g.fillEllipse (at.x - radius - 4.0f, at.y - radius - 4.0f, 2.0f * (radius + 4.0f), 2.0f * (radius + 4.0f));
        }
        const juce::Rectangle<float> body (at.x - radius, at.y - radius, 2.0f * radius, 2.0f * radius);
        g.setColour (b.on ? c : p.cardBgTop);
        g.fillEllipse (body);
        g.setColour (b.on ? p.onAccent.withAlpha ((juce::uint8) 0xE6) : c);
        g.drawEllipse (body, 1.4f);
        if (detailed)
        {
            g.setColour (b.on ? p.onAccent : c);
            g.setFont (juce::Font (10.5f, juce::Font::bold));
            g.drawText (juce::String (i + 1), body, juce::Justification::centred);
        }
    }
}

void EqGraph::mouseMove (const juce::MouseEvent& e)
{
    const int hit = hitTestNode (e.position);
    // Repaints only when the node under the pointer changes, not on every movement.
    if (hit != hovered)
    {
        hovered = hit;
        setMouseCursor (hit >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void EqGraph::mouseExit (const juce::MouseEvent&)
{
    if (hovered >= 0)
    {
        hovered = -1;
        repaint();
    }
}

void EqGraph::mouseDown (const juce::MouseEvent& e)
{
    dragged = hitTestNode (e.position);
    if (dragged < 0)
        return;
    // Opens a host gesture on both parameters, so the drag counts as one edit. Gain is included
    // even for types whose gain stays put, because mouseUp() closes the same pair.
    for (const char* suffix : { ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN })
        if (auto* param = bandParameter (dragged, suffix))
            param->beginChangeGesture();
    if (detailed)
    {
        selectedBand = dragged;
        if (onBandSelected)
            onBandSelected (dragged);
    }
    repaint();
}

void EqGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged < 0)
        return;
    const auto r = plotArea();
    setBandParameter (dragged, ParamIDs::BAND_FREQ, xToFrequency (e.position.x));
    const int type = bands[(size_t) dragged].type;
    if (type != 0 && type != 4 && r.getHeight() > 0.0f)
    {
        const float half = r.getHeight() * 0.5f;
        // The inverse of gainToY(), limited to 18 dB either way and then rounded to 0.1 dB. With a
        // range of 18 and a half height of 100 pixels, 30 pixels above the middle gives 5.4 dB.
        const float gain = juce::jlimit (-18.0f, 18.0f, (r.getY() + half - e.position.y) / half * getGainRange());
        setBandParameter (dragged, ParamIDs::BAND_GAIN, std::round (gain * 10.0f) / 10.0f);
    }
    // Re-reading at once lets the node follow the pointer without waiting for the timer. The next
    // poll then finds nothing new here, so the compact view depends on the repaint below.
    bands[(size_t) dragged] = readBand (dragged);
    if (onChange)
        onChange();
    repaint();
}

void EqGraph::mouseUp (const juce::MouseEvent&)
{
    // No node was grabbed, so no gesture is open to be ended.
    if (dragged < 0)
        return;
    for (const char* suffix : { ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN })
        if (auto* param = bandParameter (dragged, suffix))
            param->endChangeGesture();
    dragged = -1;
    repaint();
}

void EqGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int hit = hitTestNode (e.position);
    if (hit < 0)
        return;
    // Bands that are off still take part in hit tests, so a second double-click can turn them on
    // again.
    setBandParameter (hit, ParamIDs::BAND_ON, bands[(size_t) hit].on ? 0.0f : 1.0f);
    bands[(size_t) hit] = readBand (hit);
    if (onChange)
        onChange();
    repaint();
}

void EqGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    int target = hitTestNode (e.position);
    if (target < 0)
    {
        // Away from any node the detailed view adjusts the selected band. Otherwise the event goes
        // to the base class, which lets an enclosing component scroll.
        if (! detailed || selectedBand < 0 || selectedBand >= getBandCount())
        {
            juce::Component::mouseWheelMove (e, wheel);
            return;
        }
        target = selectedBand;
    }
    // Scales Q by a factor, so equal steps up and down cancel out within the limits: a deltaY of
    // 0.5 takes 1.0 to about 1.68, and -0.5 brings it back.
    const float q = juce::jlimit (0.1f, 10.0f, bands[(size_t) target].q * std::pow (2.0f, 1.5f * wheel.deltaY));
    setBandParameter (target, ParamIDs::BAND_Q, q);
    bands[(size_t) target] = readBand (target);
    if (onChange)
        onChange();
    repaint();
}
