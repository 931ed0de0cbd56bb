/*
 * Measures the microphone in 10 ms windows over three steps and derives trim, gate and compressor
 * settings from them. beginStep resets the measurement and opens the processor's tap, repeated
 * pull calls drain its FIFO and closeWindow files each full window under the current step, and
 * stop collects the rest and closes the tap. analyseMicCalibration then treats step 0 as room
 * noise, step 1 as normal voice and step 2 as loud voice. The result goes to the parameters
 * through applyMicSettings and to the state tree through saveMicCalibration.
 */
#include "audio/MicCalibrator.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Both the size of readBuffer and the most that pull takes at once, so a read always fits.
constexpr int readChunk = 8192;
// About -0.13 dB below full scale; a sample at or above it counts as clipped.
constexpr float clipLevel = 0.985f;

// Silence gets the floor of -90 directly, as the logarithm of zero is minus infinity. A peak of
// 0.5 gives about -6.
float peakToDb (float peak)
{
    return peak > 0.0f ? juce::jmax (-90.0f, 20.0f * std::log10 (peak)) : -90.0f;
}
} // namespace

// Takes the values by copy because nth_element reorders them. The index is cut down, not
// interpolated: ten values at 0.9 give 8.1, so index 8, the ninth smallest. An empty list gives
// -90.
float percentile (std::vector<float> values, float p)
{
    if (values.empty())
        return -90.0f;
    const auto n = values.size();
    const auto k = (size_t) juce::jlimit (0.0f, (float) (n - 1), (float) (n - 1) * p);
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) k, values.end());
    return values[k];
}

//==============================================================================
MicCalibrator::MicCalibrator (LarimonAudioProcessor& p) : processor (p), readBuffer ((size_t) readChunk) {}

// Closes the tap even when a step is abandoned without stop. The processor must outlive this
// object.
MicCalibrator::~MicCalibrator()
{
    processor.setMicTapEnabled (false);
}

void MicCalibrator::beginStep (int index)
{
    const double rate = processor.sampleRate.load();
    // A rate of 8000 or less, such as zero before playback is prepared, is replaced by 48000 so
    // that the divisions below stay valid.
    sampleRate = rate > 8000.0 ? rate : 48000.0;
    windowSamples = juce::jmax (64, juce::roundToInt (sampleRate * 0.01));

    // Second-order high-pass at 65 Hz with Q 0.707. It keeps rumble and DC offset out of the
    // measured level, which would otherwise raise the noise floor and with it the gate.
    const double k = std::tan (juce::MathConstants<double>::pi * 65.0 / sampleRate);
    const double norm = 1.0 / (1.0 + k / 0.707 + k * k);
    b0 = norm;
    b1 = -2.0 * norm;
    b2 = norm;
    a1 = 2.0 * norm * (k * k - 1.0);
    a2 = norm * (1.0 - k / 0.707 + k * k);
    z1 = z2 = 0.0;

    // Only this step's list is cleared, so one step can be repeated while the others keep their
    // windows.
    stepIndex = juce::jlimit (0, 2, index);
    auto& list = steps[(size_t) stepIndex];
    list.clear();
    // Windows for 20 seconds: at 48000 Hz a window is 480 samples, which makes 100 per second and
    // 2000 in all.
    const auto reserve = (size_t) (sampleRate / windowSamples * 20.0);
    list.reserve (reserve);
    if (stepIndex == 0)
        levelScratch.reserve (reserve);

    sumSquares = 0.0;
    peak = 0.0f;
    clips = count = 0;
    totalSamples = 0;
    liveLevelDb = livePeakDb = -90.0f;

    processor.setMicTapEnabled (true);
    running = true;
}

// Has to be called repeatedly during a step to keep the FIFO from filling up. A window left
// incomplete when the FIFO runs dry is continued by the next call, since the sums are members.
void MicCalibrator::pull()
{
    if (! running)
        return;
    auto& fifo = processor.micTap.micTapFifo;
    for (;;)
    {
        const int ready = juce::jmin (readChunk, fifo.getNumReady());
        if (ready <= 0)
            break;
        int start1, size1, start2, size2;
        // The data may wrap round the end of the ring, hence two blocks; the second is often
        // empty. finishedRead comes after both copies because it hands the space back to the
        // writer.
        fifo.prepareToRead (ready, start1, size1, start2, size2);
        const float* tap = processor.micTap.micTapBuffer.get();
        std::copy (tap + start1, tap + start1 + size1, readBuffer.data());
        std::copy (tap + start2, tap + start2 + size2, readBuffer.data() + size1);
        fifo.finishedRead (size1 + size2);
        const int got = size1 + size2;

        for (int i = 0; i < got; ++i)
        {
            const float x = readBuffer[(size_t) i];
            const float a = std::abs (x);
            // Peak and clipping are taken from the raw sample, before the high-pass, because the
            // filter changes the waveform's height.
            peak = juce::jmax (peak, a);
            if (a >= clipLevel)
                ++clips;
            // Transposed direct form II.
            double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            // Tiny values are set to zero so that the feedback does not decay into slow denormal
            // numbers. They lie far below the -120 dB floor of closeWindow.
            if (std::abs (y) < 1.0e-8)
                y = 0.0;
            if (std::abs (z1) < 1.0e-8)
                z1 = 0.0;
            if (std::abs (z2) < 1.0e-8)
                z2 = 0.0;
            sumSquares += y * y;
            if (++count >= windowSamples)
                closeWindow();
        }
        totalSamples += got;
    }
}

void MicCalibrator::closeWindow()
{
    const double mean = sumSquares / (count < 2 ? 1 : count);
    // The floor of 1.0e-12 turns digital silence into -120 dB instead of minus infinity.
    const float levelDb = (float) (10.0 * std::log10 (juce::jmax (mean, 1.0e-12)));
    auto& list = steps[(size_t) stepIndex];
    list.push_back ({ levelDb, peak, clips });

    // The meter rises at once and falls slowly: from -20, a window at -60 moves it to -26. The
    // peak reading falls by at most 0.6 dB per window.
    liveLevelDb = levelDb > liveLevelDb ? levelDb : 0.15f * levelDb + 0.85f * liveLevelDb;
    livePeakDb = juce::jmax (livePeakDb - 0.6f, peakToDb (peak));
    if (stepIndex == 0)
    {
        // Into reserved room: no allocation while the list stays within 20 s.
        levelScratch.clear();
        for (auto& w : list)
            levelScratch.push_back (w.levelDb);
        // The same 90th percentile that the analysis uses for the noise floor. Sorting happens in
        // the scratch list, so the step's windows keep their time order.
        const auto k = (size_t) ((float) (levelScratch.size() - 1) * 0.9f);
        std::nth_element (levelScratch.begin(), levelScratch.begin() + (std::ptrdiff_t) k, levelScratch.end());
        liveNoiseFloorDb = levelScratch[k];
    }

    // The filter state is left alone, since the filter must run on across window borders without a
    // jump.
    sumSquares = 0.0;
    peak = 0.0f;
    clips = count = 0;
}

void MicCalibrator::stop()
{
    // Must come before running is cleared, because pull does nothing once it is false. A last
    // incomplete window is not stored.
    pull();
    running = false;
    processor.setMicTapEnabled (false);
}

//==============================================================================
MicCalibrationResult analyseMicCalibration (const MicCalibrator& c)
{
    MicCalibrationResult r;
    auto levels = [&] (int step) {
        std::vector<float> l;
        l.reserve (c.steps[(size_t) step].size());
        for (auto& w : c.steps[(size_t) step])
            l.push_back (w.levelDb);
        return l;
    };
    const auto l0 = levels (0), l1 = levels (1), l2 = levels (2);

    // Half a second of noise and one second of normal voice are the minimum. The loud step may be
    // short or empty; later code then falls back to the normal voice.
    if (l0.size() < 50 || l1.size() < 100)
    {
        r.title = TRANS ("Not enough audio captured");
        r.message = TRANS ("The microphone stream stopped during calibration. Check that your audio device is running, "
                           "then try again.");
        return r;
    }

    r.noiseFloorDb = juce::jmax (percentile (l0, 0.9f), -90.0f);
    // A window counts as voice when it is 10 dB above the noise, but never below -70: noise at -50
    // gives -40, noise at -90 gives -70 and not -80.
    const float threshold = juce::jmax (r.noiseFloorDb + 10.0f, -70.0f);
    std::vector<float> v1, v2;
    std::copy_if (l1.begin(), l1.end(), std::back_inserter (v1), [&] (float x) { return x > threshold; });
    std::copy_if (l2.begin(), l2.end(), std::back_inserter (v2), [&] (float x) { return x > threshold; });
    r.normalVoicedShare = (float) v1.size() / (float) l1.size();
    r.loudVoicedShare = l2.empty() ? 0.0f : (float) v2.size() / (float) l2.size();

    // Besides catching a silent singer, this return ensures that v1 is not empty for the
    // percentiles below.
    if (r.normalVoicedShare < 0.2f)
    {
        r.title = TRANS ("We couldn't hear your voice");
        r.message = TRANS ("Your singing was barely above the room noise. Make sure the right input channel is "
                           "selected, turn up the GAIN knob on your audio interface, and sing close to the mic.");
        return r;
    }

    r.quietVoiceDb = percentile (v1, 0.15f);
    r.voiceDb = percentile (v1, 0.5f);
    // The loud step counts if a fifth of it was voiced; otherwise the top of the normal voice
    // stands in for it.
    r.loudVoiceDb = r.loudVoicedShare >= 0.2f ? percentile (v2, 0.9f) : percentile (v1, 0.95f);

    float highest = 0.0f;
    for (int step : { 1, 2 })
        for (auto& w : c.steps[(size_t) step])
        {
            r.clipCount += w.clips;
            highest = juce::jmax (highest, w.peak);
        }
    r.peakDb = peakToDb (highest);

    auto& s = r.settings;
    // Aims the median voice at -18 dB: a voice at -30 gets +12. The unlimited value is kept
    // because veryWeak needs to know that more than 24 was wanted.
    const float wantedTrim = -18.0f - r.voiceDb;
    const float trim = juce::jlimit (-12.0f, 24.0f, wantedTrim);
    s.inputTrimDb = trim;
    const float noise = r.noiseFloorDb + trim, quiet = r.quietVoiceDb + trim;
    // The gate sits 35 percent of the way from noise to quiet voice: noise -48 and quiet -24 give
    // -39.6. The upper bound is applied after the lower one, so when both cannot hold, soft
    // singing wins: noise -48 and quiet -38 give -44.
    float gate = noise + 0.35f * (quiet - noise);
    gate = juce::jmax (gate, noise + 6.0f);
    gate = juce::jmin (gate, quiet - 6.0f);
    s.gateThreshDb = juce::jlimit (-80.0f, -20.0f, gate);

    // Uses untrimmed levels, as the trim shifts both alike. The smaller the distance, the less the
    // gate attenuates.
    const float snr = r.quietVoiceDb - r.noiseFloorDb;
    s.gateRangeDb = snr >= 25.0f ? -40.0f : snr >= 15.0f ? -24.0f : -12.0f;

    const float loudest = juce::jmax (r.voiceDb, r.loudVoiceDb);
    const float spread = loudest - r.voiceDb;
    s.compRatio = spread > 12.0f ? 4.0f : spread >= 6.0f ? 3.0f : 2.0f;
    s.compThreshDb = juce::jlimit (-40.0f, -6.0f, r.voiceDb + trim - 2.0f);
    const float loudTrim = loudest + trim;
    // Makeup lifts the compressed loudest level to -12 dB. With threshold -20, ratio 3 and loudest
    // -10, the output is about -16.7, so makeup is about 4.7.
    s.compMakeupDb = juce::jlimit (0.0f, 12.0f, -12.0f - (s.compThreshDb + (loudTrim - s.compThreshDb) / s.compRatio));
    s.compAmount = 50.0f;

    if (snr >= 25.0f)
    {
        r.roomVerdict = 0;
        r.roomText = TRANS ("Quiet room");
    }
    else if (snr >= 15.0f)
    {
        r.roomVerdict = 1;
        r.roomText = TRANS ("Some background noise");
    }
    else
    {
        r.roomVerdict = 2;
        r.roomText = TRANS ("Noisy - use headphones, move away from fans/speakers");
    }

    const bool veryWeak = wantedTrim > 24.0f;
    if (veryWeak)
    {
        r.levelVerdict = 2;
        r.levelText = TRANS ("Mic signal is very weak");
    }
    else if (trim > 15.0f)
    {
        r.levelVerdict = 1;
        r.levelText = TRANS ("A bit quiet - boosted digitally");
    }
    else if (trim < -6.0f)
    {
        r.levelVerdict = 1;
        r.levelText = TRANS ("A bit hot - reduced digitally");
    }
    else
    {
        r.levelVerdict = 0;
        r.levelText = TRANS ("Healthy level");
    }

    if (r.clipCount >= 1)
    {
        r.peakVerdict = 2;
        r.peakText = TRANS ("Clipping detected");
    }
    else if (r.peakDb > -3.0f)
    {
        r.peakVerdict = 1;
        r.peakText = TRANS ("Very close to clipping");
    }
    else
    {
        r.peakVerdict = 0;
        r.peakText = TRANS ("Safe headroom");
    }

    r.dynamicsText = spread > 12.0f   ? TRANS ("Wide dynamics - firmer compression")
                     : spread >= 6.0f ? TRANS ("Natural dynamics")
                                      : TRANS ("Even singer - gentle compression");

    // Turning the gain down comes first, even if the voice is also very weak, because more gain
    // would worsen the clipping.
    if (r.clipCount > 0 || r.peakDb > -3.0f)
        r.adviceText = TRANS ("Turn the GAIN knob on your audio interface DOWN a little, then run setup again. "
                              "Clipping happens before the software and can't be repaired.");
    else if (veryWeak)
        r.adviceText = TRANS ("Turn the GAIN knob on your audio interface UP, then run setup again. Too much digital "
                              "boost also raises the noise.");

    r.ok = true;
    return r;
}

void applyMicSettings (juce::AudioProcessorValueTreeState& state, const MicSettings& s)
{
    const std::pair<const char*, float> values[] = {
        { ParamIDs::INPUT_TRIM_DB, s.inputTrimDb },   { ParamIDs::GATE_THRESH_DB, s.gateThreshDb },
        { ParamIDs::GATE_RANGE_DB, s.gateRangeDb },   { ParamIDs::COMP_THRESH_DB, s.compThreshDb },
        { ParamIDs::COMP_RATIO, s.compRatio },         { ParamIDs::COMP_MAKEUP_DB, s.compMakeupDb },
        { ParamIDs::COMP_AMOUNT, s.compAmount },
    };
    for (auto& [id, value] : values)
    {
        // An ID that the state does not know is skipped, and the other settings are still applied.
        if (auto* p = state.getParameter (id))
        {
            const auto& range = state.getParameterRange (id);
            // The host call expects 0 to 1, so the value is first snapped to the parameter's range
            // and step and then normalised.
            p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        }
    }
}

void saveMicCalibration (juce::AudioProcessorValueTreeState& state, const MicCalibrationResult& r)
{
    const auto now = juce::Time::getCurrentTime();
    juce::ValueTree record ("MicCalibration");
    record.setProperty ("time", (now.toMilliseconds() / 1000) * 1000 + now.getMilliseconds(), nullptr);
    record.setProperty ("noiseFloorDb", (double) r.noiseFloorDb, nullptr);
    record.setProperty ("normalVoiceDb", (double) r.voiceDb, nullptr);
    record.setProperty ("loudVoiceDb", (double) r.loudVoiceDb, nullptr);
    record.setProperty ("peakDb", (double) r.peakDb, nullptr);

    // The former record is removed first, so getChildWithName does not find an outdated one. The
    // null undo manager keeps both changes out of the undo history.
    const auto old = state.state.getChildWithName ("MicCalibration");
    if (old.isValid())
        state.state.removeChild (old, nullptr);
    state.state.appendChild (record, nullptr);
}

bool hasMicCalibration (const juce::AudioProcessorValueTreeState& state)
{
    return state.state.getChildWithName ("MicCalibration").isValid();
}
