// The microphone calibration: signals go through the processor's block into its microphone tap,
// the calibrator drains the tap in 10 ms windows, and the analysis decides.
#include "audio/MicCalibrator.h"
#include "ParameterHost.h"
#include "PluginProcessor.h"
#include "I18n.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
// A stretch of a 1 kHz tone at an RMS level (dBFS); 1 kHz has whole periods in every window.
struct Segment
{
    // play() rounds this to whole blocks: 0.3 s at 48 kHz is 30 blocks of 480 samples.
    double seconds;
    // An RMS level, so the peak of the tone lies about 3 dB higher.
    float levelDb;
};

// Drives a real processor and calibrator as a recording would, but without a device or timer: the
// test thread both feeds blocks and drains the tap, so window counts are exact.
struct CalibrationHarness
{
    // Must stay declared before the calibrator. Members are destroyed in reverse order, and the
    // calibrator's destructor still switches off the tap inside this processor.
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<MicCalibrator> calibrator;
    juce::MidiBuffer midi;
    // The phase runs on across segments and steps, so the tone does not jump where the level
    // changes.
    double rate, phase = 0.0;
    int block;
    // Counts over all segments of a step and restarts with the next one, so a spike position is
    // relative to the step.
    juce::int64 sampleInStep = 0;
    juce::int64 spikeAt = -1; // sample of the current step set to 0.99

    explicit CalibrationHarness (double sampleRate = 48000.0, int blockSize = 480) : rate (sampleRate), block (blockSize)
    {
        // Has to precede the construction below, because the processor's base class reads the
        // wrapper type in its constructor.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->prepareToPlay (rate, block);
        processor->setInputChannelMode (1);
        i18n::applyTranslation (true); // the texts are compared in English
        calibrator = std::make_unique<MicCalibrator> (*processor);
    }

    void play (const Segment& s)
    {
        // A sine's peak is √2 times its RMS value: −30 dBFS gives 0.0316 · 1.414, about 0.0447.
        const float amp = std::sqrt (2.0f) * std::pow (10.0f, s.levelDb / 20.0f);
        // Rounds instead of truncating, since a quotient such as 99.9999 would otherwise lose a
        // whole block and one window.
        const int blocks = (int) std::lround (s.seconds * rate / block);
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i, ++sampleInStep)
            {
                float v = amp * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 1000.0 / rate;
                // Replaces the sample after the phase has advanced, so the tone carries on
                // undisturbed behind the spike.
                if (sampleInStep == spikeAt)
                    v = 0.99f;
                // The buffer is refilled for every block because processBlock writes its output
                // into it.
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor->processBlock (buffer, midi);
            // Draining every eighth block keeps at most 3840 samples waiting at the default block
            // size. Of 100 blocks the last 4 are not pulled here; stop() has to collect them, or a
            // one-second step would come out short of 100 windows.
            if (b % 8 == 7)
                calibrator->pull();
        }
    }

    // Records one complete step. beginStep comes first because it discards what waits in the tap
    // and switches the tap on; the default spike of −1 also clears one set for an earlier step.
    void step (int index, std::initializer_list<Segment> segments, juce::int64 spike = -1)
    {
        calibrator->beginStep (index);
        sampleInStep = 0;
        spikeAt = spike;
        for (auto& s : segments)
            play (s);
        calibrator->stop();
    }
};

// The worked example: room −75, quiet −36, median −30, loud −24 dBFS (a hair louder, so that the
// measured spread is not a rounding error below the 6 dB step).
void runWorkedExample (CalibrationHarness& h, juce::int64 loudSpike = -1)
{
    h.step (0, { { 1.0, -75.0f } });
    // Gives 90, 120 and 90 windows. Sorted, the median index floor(0.5 · 299) = 149 falls among
    // the −30 dB windows, which occupy 90 to 209.
    h.step (1, { { 0.9, -36.0f }, { 1.2, -30.0f }, { 0.9, -28.0f } });
    h.step (2, { { 2.0, -23.98f } }, loudSpike);
}
} // namespace

TEST (MicCalibrator, AnalysisOfStepsSentThroughTheProcessor)
{
    // Pairs the audio to play with the checks on its result, so each scenario stays in one place
    // and shares the loop below.
    struct Case
    {
        const char* name;
        std::function<void (CalibrationHarness&)> run;
        std::function<void (const MicCalibrationResult&)> expect;
    };
    const Case cases[] = {
        { "worked example", [] (auto& h) { runWorkedExample (h); },
          [] (const MicCalibrationResult& r) {
              EXPECT_TRUE (r.ok);
              EXPECT_NEAR (r.noiseFloorDb, -75.0f, 0.05f);
              EXPECT_NEAR (r.quietVoiceDb, -36.0f, 0.05f);
              EXPECT_NEAR (r.voiceDb, -30.0f, 0.05f);
              EXPECT_NEAR (r.loudVoiceDb, -24.0f, 0.05f);
              // The trim brings the median voice to −18 dBFS: −18 − (−30) = 12. The same sum gives
              // −8 for a voice at −10, and 27 before clamping for one at −45.
              EXPECT_NEAR (r.settings.inputTrimDb, 12.0f, 0.05f);
              // After the 12 dB trim the noise floor is −63 and the quiet voice −24; −49.35 lies
              // 35 % of the way up, as −63 + 0.35 · 39.
              EXPECT_NEAR (r.settings.gateThreshDb, -49.35f, 0.06f);
              EXPECT_EQ (r.settings.gateRangeDb, -40.0f);
              EXPECT_EQ (r.settings.compRatio, 3.0f);
              EXPECT_NEAR (r.settings.compThreshDb, -20.0f, 0.05f);
              // The trimmed loud voice at −12 is 8 dB over the threshold. A ratio of 3 leaves a
              // third of that, so 5.33 dB are taken off and the makeup gives them back.
              EXPECT_NEAR (r.settings.compMakeupDb, 5.33f, 0.05f);
              EXPECT_EQ (r.settings.compAmount, 50.0f);
              EXPECT_EQ (r.roomVerdict, 0);
              EXPECT_EQ (r.roomText, "Quiet room");
              EXPECT_EQ (r.dynamicsText, "Natural dynamics");
              EXPECT_EQ (r.levelText, "Healthy level");
              EXPECT_EQ (r.peakText, "Safe headroom");
              EXPECT_EQ (r.clipCount, 0);
              EXPECT_NEAR (r.peakDb, -21.0f, 0.1f); // a tone's peak is 3 dB over its RMS
              EXPECT_TRUE (r.adviceText.isEmpty());
              EXPECT_FLOAT_EQ (r.normalVoicedShare, 1.0f);
          } },
        { "singing at -10 dBFS", [] (auto& h) {
              h.step (0, { { 1.0, -75.0f } });
              h.step (1, { { 2.0, -10.0f } });
              h.step (2, { { 2.0, -10.0f } });
          },
          [] (const MicCalibrationResult& r) {
              EXPECT_TRUE (r.ok);
              EXPECT_NEAR (r.settings.inputTrimDb, -8.0f, 0.05f);
              // Verdict 1 is corrected by the trim alone and brings no advice; verdict 2 in the
              // next case does.
              EXPECT_EQ (r.levelVerdict, 1);
              EXPECT_EQ (r.levelText, "A bit hot - reduced digitally");
              EXPECT_TRUE (r.adviceText.isEmpty());
          } },
        { "singing at -45 dBFS", [] (auto& h) {
              h.step (0, { { 1.0, -75.0f } });
              h.step (1, { { 2.0, -45.0f } });
              h.step (2, { { 2.0, -45.0f } });
          },
          [] (const MicCalibrationResult& r) {
              EXPECT_TRUE (r.ok);
              EXPECT_EQ (r.settings.inputTrimDb, 24.0f); // clamped from +27
              EXPECT_EQ (r.levelVerdict, 2);
              EXPECT_EQ (r.levelText, "Mic signal is very weak");
              EXPECT_TRUE (r.adviceText.contains ("GAIN knob on your audio interface UP"));
          } },
        { "one loud sample at 0.99", [] (auto& h) { runWorkedExample (h, 48000); },
          [] (const MicCalibrationResult& r) {
              EXPECT_TRUE (r.ok);
              EXPECT_EQ (r.clipCount, 1);
              EXPECT_EQ (r.peakVerdict, 2);
              EXPECT_EQ (r.peakText, "Clipping detected");
              EXPECT_TRUE (r.adviceText.contains ("GAIN knob on your audio interface DOWN"));
              // The spike lies in the loud step, while the trim is derived from the median of the
              // normal step.
              EXPECT_NEAR (r.settings.inputTrimDb, 12.0f, 0.05f); // the levels are unchanged
          } },
        { "too little audio", [] (auto& h) {
              // Only 40 windows. One short step fails the whole analysis, even though the two
              // voice steps are long enough.
              h.step (0, { { 0.4, -75.0f } });
              h.step (1, { { 2.0, -30.0f } });
              h.step (2, { { 2.0, -24.0f } });
          },
          [] (const MicCalibrationResult& r) {
              EXPECT_FALSE (r.ok);
              EXPECT_EQ (r.title, "Not enough audio captured");
              EXPECT_TRUE (r.message.startsWith ("The microphone stream stopped"));
              // A failed analysis returns settings not derived from the levels: the −30 dB voice
              // would otherwise have given a trim of 12.
              EXPECT_EQ (r.settings.inputTrimDb, 0.0f);
              EXPECT_EQ (r.settings.gateThreshDb, -54.0f);
          } },
        { "voice not heard", [] (auto& h) {
              h.step (0, { { 1.0, -60.0f } });
              h.step (1, { { 1.7, -60.0f }, { 0.3, -30.0f } });
              h.step (2, { { 2.0, -24.0f } });
          },
          [] (const MicCalibrationResult& r) {
              EXPECT_FALSE (r.ok);
              EXPECT_EQ (r.title, "We couldn't hear your voice");
              // 30 of 200 windows are voiced. The tolerance allows for two windows, at 0.005 each.
              EXPECT_NEAR (r.normalVoicedShare, 0.15f, 0.011f);
              EXPECT_EQ (r.settings.compThreshDb, -15.0f);
          } },
        { "loud step under 20 % voiced", [] (auto& h) {
              h.step (0, { { 1.0, -75.0f } });
              h.step (1, { { 0.9, -36.0f }, { 1.2, -30.0f }, { 0.9, -28.0f } });
              // Only 20 of 200 windows are voiced. Unlike the normal step, a mostly silent loud
              // step does not fail the analysis; its level is replaced by one from the normal
              // step.
              h.step (2, { { 1.8, -80.0f }, { 0.2, -20.0f } });
          },
          [] (const MicCalibrationResult& r) {
              EXPECT_TRUE (r.ok);
              EXPECT_NEAR (r.loudVoicedShare, 0.1f, 0.011f);
              EXPECT_NEAR (r.loudVoiceDb, -28.0f, 0.05f); // 95th percentile of the normal step
          } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh harness per case keeps windows, peaks and clip counts of one scenario out of the
        // next.
        CalibrationHarness h;
        c.run (h);
        c.expect (analyseMicCalibration (*h.calibrator));
    }

    // The texts are the user's language: Vietnamese by default.
    CalibrationHarness h;
    h.step (0, { { 0.2, -75.0f } });
    // Switched after the recording, which shows that the texts are chosen when the analysis runs.
    i18n::applyTranslation (false);
    EXPECT_EQ (analyseMicCalibration (*h.calibrator).title, juce::String::fromUTF8 ("Chưa thu được đủ âm thanh"));
    // The language is not part of the harness and outlives it, so English is restored for whatever
    // runs next.
    i18n::applyTranslation (true);
}

TEST (MicCalibrator, WindowsTapAndLiveValues)
{
    struct Case
    {
        double rate;
        int window;
    };
    // A window is a hundredth of the rate, but 8000 Hz gets 480 samples instead of 80. With blocks
    // of 441, windows of 480 and 960 straddle block borders, so samples must carry over between
    // pulls.
    for (auto c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 }, Case { 8000.0, 480 } })
    {
        CalibrationHarness h (c.rate, 441);
        h.calibrator->beginStep (0);
        EXPECT_EQ (h.calibrator->windowSamples, c.window) << c.rate;
        EXPECT_TRUE (h.processor->micTap.micTapEnabled.load());
        h.play ({ 100 * 441 / c.rate, -40.0f }); // 100 blocks of 441
        h.calibrator->stop();
        EXPECT_FALSE (h.processor->micTap.micTapEnabled.load());
        EXPECT_EQ (h.calibrator->totalSamples, 100 * 441);
        // Integer division on purpose: only whole windows are stored. At 48 kHz, 44100 / 480 gives
        // 91, and the 420 samples left over appear in totalSamples alone.
        EXPECT_EQ ((int) h.calibrator->steps[0].size(), 100 * 441 / c.window);
        EXPECT_NEAR (h.calibrator->liveNoiseFloorDb, -40.0f, 0.3f);
        EXPECT_NEAR (h.calibrator->liveLevelDb, -40.0f, 0.3f);
        EXPECT_NEAR (h.calibrator->livePeakDb, -37.0f, 0.3f);
    }

    // A new start of a step discards its earlier windows and what waited in the tap.
    CalibrationHarness h;
    h.step (1, { { 1.0, -30.0f } });
    ASSERT_EQ (h.calibrator->steps[1].size(), 100u);
    h.processor->setMicTapEnabled (true);
    h.play ({ 0.5, -30.0f }); // left in the tap
    h.step (1, { { 0.3, -30.0f } });
    // Keeping the earlier windows would give 130, and the half second left in the tap would add up
    // to 50 more.
    EXPECT_EQ (h.calibrator->steps[1].size(), 30u);

    // The destructor switches the tap off.
    h.calibrator->beginStep (2);
    // Only the calibrator goes; the processor has to stay alive for the check. The step begun just
    // before ensures the tap was on.
    h.calibrator.reset();
    EXPECT_FALSE (h.processor->micTap.micTapEnabled.load());
}

TEST (MicCalibrator, PercentileApplyAndSave)
{
    EXPECT_EQ (percentile ({}, 0.5f), -90.0f);
    // The input is unsorted, and the index counts in sorted order: 0.5 · 4 = 2, the third smallest
    // value.
    EXPECT_EQ (percentile ({ 5.0f, 1.0f, 3.0f, 2.0f, 4.0f }, 0.5f), 3.0f);
    EXPECT_EQ (percentile ({ 5.0f, 1.0f, 3.0f, 2.0f, 4.0f }, 0.9f), 4.0f); // index floor(3.6)
    // Fractions outside 0 to 1 are clamped, so 2 selects the largest value and −1 the smallest.
    EXPECT_EQ (percentile ({ 5.0f, 1.0f }, 2.0f), 5.0f);
    EXPECT_EQ (percentile ({ 5.0f, 1.0f }, -1.0f), 1.0f);

    // Snapped to each range; parameters that do not exist are skipped.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Just two of the parameters exist in this tree. Their ranges turn 30 into the upper limit 24,
    // and 3.33 into 3.3 on the 0.1 grid.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "INPUT_TRIM_DB", 1 }, "Trim",
                                                             juce::NormalisableRange<float> (-12.0f, 24.0f, 0.5f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "COMP_RATIO", 1 }, "Ratio",
                                                             juce::NormalisableRange<float> (1.0f, 10.0f, 0.1f), 2.0f));
    mireltest::ParameterHost host (std::move (layout));
    MicSettings s;
    s.inputTrimDb = 30.0f;
    s.compRatio = 3.33f;
    applyMicSettings (host.tree, s);
    EXPECT_EQ (host.value ("INPUT_TRIM_DB"), 24.0f);
    EXPECT_NEAR (host.value ("COMP_RATIO"), 3.3f, 1.0e-4f);

    // On the processor: all seven.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    LarimonAudioProcessor p;
    // The values fill the fields in declaration order, so reordering MicSettings would silently
    // change what each number means here.
    MicSettings m { -3.0f, -50.0f, -24.0f, -20.0f, 4.0f, 5.0f, 50.0f };
    applyMicSettings (p.parameters, m);
    // Values pass through the normalised 0 to 1 range on their way in, hence a tolerance instead
    // of equality.
    EXPECT_NEAR (p.parameters.getRawParameterValue ("INPUT_TRIM_DB")->load(), -3.0f, 0.01f);
    EXPECT_NEAR (p.parameters.getRawParameterValue ("GATE_THRESH_DB")->load(), -50.0f, 0.01f);
    EXPECT_NEAR (p.parameters.getRawParameterValue ("COMP_RATIO")->load(), 4.0f, 0.01f);
    EXPECT_NEAR (p.parameters.getRawParameterValue ("COMP_MAKEUP_DB")->load(), 5.0f, 0.01f);

    // Saving twice leaves one record with the later values.
    EXPECT_FALSE (hasMicCalibration (p.parameters));
    MicCalibrationResult first, second;
    first.noiseFloorDb = -70.0f;
    first.voiceDb = -30.0f;
    second.noiseFloorDb = -66.0f;
    second.voiceDb = -25.0f;
    second.loudVoiceDb = -19.0f;
    second.peakDb = -6.0f;
    // Taken before saving, so that the stored time can be bracketed between two clock readings.
    const auto before = juce::Time::currentTimeMillis();
    saveMicCalibration (p.parameters, first);
    saveMicCalibration (p.parameters, second);
    EXPECT_TRUE (hasMicCalibration (p.parameters));
    int records = 0;
    // Counts the children one by one, because getChildWithName returns the first match and would
    // hide a duplicate.
    for (const auto& child : p.parameters.state)
        records += child.hasType ("MicCalibration") ? 1 : 0;
    EXPECT_EQ (records, 1);
    const auto record = p.parameters.state.getChildWithName ("MicCalibration");
    EXPECT_EQ ((double) record["noiseFloorDb"], -66.0);
    // The voiceDb field is stored under the property name normalVoiceDb; hosts' saved states
    // depend on such names staying the same.
    EXPECT_EQ ((double) record["normalVoiceDb"], -25.0);
    EXPECT_EQ ((double) record["loudVoiceDb"], -19.0);
    EXPECT_EQ ((double) record["peakDb"], -6.0);
    const auto time = (juce::int64) record["time"];
    EXPECT_GE (time, before);
    EXPECT_LE (time, juce::Time::currentTimeMillis());
}
