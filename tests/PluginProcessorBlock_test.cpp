// The input and voice half of the audio block, driven offline through processBlock.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;

struct BlockHarness : ProcessorHarness
{
    double phaseL = 0.0, phaseR = 0.0;

    explicit BlockHarness (int channels = 2) : ProcessorHarness (rate, 512, channels)
    {
        EXPECT_TRUE (processorAcceptedLayout);
    }

    // The chain passes the voice unchanged but for the microphone volume, so levels can be read.
    void neutralChain() { set ("BYPASS", 1.0f); }

    // Runs a block with these input signals (amplitude of a sine per channel; a null generator is silence).
    juce::AudioBuffer<float> run (int n, float ampL, float ampR, double hzL = 300.0, double hzR = 470.0)
    {
        const int channels = processor->getTotalNumInputChannels();
        juce::AudioBuffer<float> buffer (channels, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, ampL * (float) std::sin (phaseL));
            if (channels > 1)
                buffer.setSample (1, i, ampR * (float) std::sin (phaseR));
            phaseL += juce::MathConstants<double>::twoPi * hzL / rate;
            phaseR += juce::MathConstants<double>::twoPi * hzR / rate;
        }
        processor->processBlock (buffer, midi);
        return buffer;
    }

    void runFor (double seconds, float ampL, float ampR, double hzL = 300.0, double hzR = 470.0)
    {
        for (int done = 0; done < (int) (seconds * rate); done += 480)
            run (480, ampL, ampR, hzL, hzR);
    }

    // Pitch frames waiting in the FIFO, oldest first.
    std::vector<LarimonAudioProcessor::PitchFrame> takeFrames()
    {
        std::vector<LarimonAudioProcessor::PitchFrame> frames;
        auto& fifo = processor->pitchFifos.pitchFrameFifo;
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { frames.push_back (processor->pitchFifos.pitchFrames[index]); });
        return frames;
    }
};

float peakOf (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = juce::jmax (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
    return peak;
}
} // namespace

TEST (PluginProcessorBlock, LongBlockRunsInSlicesAndCountsAsOneCall)
{
    BlockHarness h;
    h.takeFrames();
    const int before = h.processor->blockStatus.blockCounter.load();
    auto out = h.run (10000, 0.2f, 0.2f);

    EXPECT_EQ (h.processor->blockStatus.blockCounter.load(), before + 1);
    // One pitch frame per slice, each carrying the slice's length.
    const auto frames = h.takeFrames();
    ASSERT_EQ (frames.size(), 3u);
    EXPECT_FLOAT_EQ (frames[0].seconds, 4096.0f / 48000.0f);
    EXPECT_FLOAT_EQ (frames[1].seconds, 4096.0f / 48000.0f);
    EXPECT_FLOAT_EQ (frames[2].seconds, 1808.0f / 48000.0f);

    // The load meter saw one block of 10000 samples.
    const auto summary = h.processor->loadMeter.summarise (juce::Time::highResolutionTicksToSeconds (
        juce::Time::getHighResolutionTicks()));
    EXPECT_EQ (summary.blocks, 1);
    EXPECT_NEAR (summary.deadlineMs, 10000.0 / 48.0, 0.01);

    // Every slice was processed: the end of the buffer carries sound too.
    EXPECT_GT (out.getMagnitude (0, 9000, 1000), 0.01f);
}

TEST (PluginProcessorBlock, AutomaticInputChannelModes)
{
    struct Case
    {
        const char* name;
        float ampL, ampR;
        double hzR;
        int expectedMode;
    };
    // Mode: 1 summed, 2 In 1 only, 3 In 2 only, 4 averaged.
    const Case cases[] = {
        { "same signal on both", 0.3f, 0.3f, 300.0, 4 },
        { "right channel only", 0.0f, 0.3f, 470.0, 3 },
        { "left channel only", 0.3f, 0.0f, 470.0, 2 },
        { "two different signals", 0.3f, 0.3f, 470.0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BlockHarness h;
        h.neutralChain();
        EXPECT_EQ (h.processor->inputStage.autoChannelMode.load(), 0);
        // The first block with signal decides at once.
        h.run (480, c.ampL, c.ampR, 300.0, c.hzR);
        EXPECT_EQ (h.processor->inputStage.autoChannelMode.load(), c.expectedMode);
        h.runFor (0.2, c.ampL, c.ampR, 300.0, c.hzR);

        // The voice that reaches the output: averaged keeps the level, one channel is taken alone.
        const auto out = h.run (4800, c.ampL, c.ampR, 300.0, c.hzR);
        const float expectedPeak = c.expectedMode == 1 ? 0.6f : 0.3f;
        EXPECT_NEAR (out.getMagnitude (0, 2400, 2400) / 0.8f, expectedPeak, 0.08f);
    }
}

TEST (PluginProcessorBlock, InputChannelSwitchTimings)
{
    BlockHarness h;
    h.neutralChain();
    h.runFor (0.5, 0.3f, 0.3f, 300.0, 470.0);
    ASSERT_EQ (h.processor->inputStage.autoChannelMode.load(), 1);

    // Towards one channel: one second of consistent proposals after the proposal first appears.
    auto secondsUntilSwitch = [&] (float ampL, float ampR, int target) {
        double proposedAt = -1.0, t = 0.0;
        for (; t < 10.0; t += 0.01)
        {
            h.run (480, ampL, ampR, 300.0, 470.0);
            if (proposedAt < 0.0 && h.processor->inputStage.autoChannelCandidate == target)
                proposedAt = t;
            if (h.processor->inputStage.autoChannelMode.load() == target)
                break;
        }
        return proposedAt < 0.0 ? -1.0 : t - proposedAt;
    };
    EXPECT_NEAR (secondsUntilSwitch (0.0f, 0.3f, 3), 1.0, 0.011);
    // Back to summing: 50 ms.
    EXPECT_NEAR (secondsUntilSwitch (0.3f, 0.3f, 1), 0.05, 0.011);

    // Silence keeps the mode.
    h.runFor (3.0, 0.0f, 0.0f);
    EXPECT_EQ (h.processor->inputStage.autoChannelMode.load(), 1);

    // A fixed channel choice: In 2 takes the right channel only, the detector keeps running.
    h.processor->setInputChannelMode (2);
    const auto out = h.run (4800, 0.0f, 0.3f);
    EXPECT_NEAR (out.getMagnitude (0, 2400, 2400) / 0.8f, 0.3f, 0.03f);
}

TEST (PluginProcessorBlock, MonoInputTakesInOneForInTwo)
{
    BlockHarness h (1);
    h.neutralChain();
    h.processor->setInputChannelMode (2);
    h.runFor (0.2, 0.3f, 0.0f);
    const auto out = h.run (4800, 0.3f, 0.0f);
    EXPECT_NEAR (out.getMagnitude (0, 2400, 2400) / 0.8f, 0.3f, 0.03f);
    EXPECT_EQ (h.processor->inputStage.autoChannelMode.load(), 0); // never called with one channel
}

TEST (PluginProcessorBlock, TrimMuteAndMeters)
{
    BlockHarness h;
    h.neutralChain();
    h.processor->setInputChannelMode (1);
    h.runFor (0.2, 0.3f, 0.3f);
    EXPECT_TRUE (h.processor->blockStatus.voiceSignalPresent.load());
    EXPECT_GT (h.processor->meters.micMeter.load(), 0.3f);

    // Trim at the bottom of its range (-12 dB): a quarter of the level.
    h.set ("INPUT_TRIM_DB", -12.0f);
    h.runFor (0.2, 0.3f, 0.3f);
    auto out = h.run (4800, 0.3f, 0.3f);
    EXPECT_NEAR (out.getMagnitude (0, 2400, 2400), 0.3f * 0.8f * std::pow (10.0f, -0.6f), 0.01f);

    // Muted: the chain still runs, the output and the signal flag go quiet, the meter decays.
    h.set ("INPUT_TRIM_DB", 0.0f);
    h.processor->controls.micMuted.store (true);
    h.runFor (0.3, 0.3f, 0.3f);
    out = h.run (4800, 0.3f, 0.3f);
    EXPECT_LT (out.getMagnitude (0, 0, 4800), 1e-4f);
    EXPECT_FALSE (h.processor->blockStatus.voiceSignalPresent.load());
    EXPECT_LT (h.processor->meters.micMeter.load(), 0.01f);
    const auto frames = h.takeFrames();
    ASSERT_FALSE (frames.empty());
    EXPECT_EQ (frames.back().sungNote, 0.0f);
}

// Both pauses of the microphone (speakers test, lost device) silence it at the outputs; either
// alone is enough, and clearing it brings the voice back.
TEST (PluginProcessorBlock, MicPausesSilenceTheMicrophone)
{
    for (int which = 0; which < 2; ++which)
    {
        BlockHarness h;
        h.neutralChain();
        h.processor->setInputChannelMode (1);
        h.runFor (0.2, 0.3f, 0.3f);
        EXPECT_GT (peakOf (h.run (4800, 0.3f, 0.3f)), 0.1f);

        auto& flag = which == 0 ? h.processor->micPausedForSpeakers : h.processor->controls.inputMutedByGuardian;
        flag.exchange (true);
        h.runFor (0.3, 0.3f, 0.3f);
        EXPECT_LT (peakOf (h.run (4800, 0.3f, 0.3f)), 1e-4f) << which;

        flag.exchange (false);
        h.runFor (0.3, 0.3f, 0.3f);
        EXPECT_GT (peakOf (h.run (4800, 0.3f, 0.3f)), 0.1f) << which;
    }
}

TEST (PluginProcessorBlock, OutputNeverExceedsTheCeilings)
{
    struct Case
    {
        const char* name;
        bool calibrating;
        float masterDb, ceiling;
    };
    // The calibration limiter holds the voice itself, before the master gain.
    const Case cases[] = {
        { "limiters at -1 dBFS", false, 12.0f, 0.891251f },
        { "calibration limiter at 10^-0.6", true, 0.0f, 0.2511887f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BlockHarness h;
        h.set ("INPUT_TRIM_DB", 24.0f);
        h.set ("MIC_VOLUME", 150.0f);
        h.set ("GAIN", c.masterDb);
        h.set ("MONITOR_LEVEL", 100.0f);
        h.processor->calibration.calibrationGainDb.store (12.0f);
        h.processor->calibration.calibrationActive.store (c.calibrating);
        float peak = 0.0f;
        for (int block = 0; block < 200; ++block)
            peak = juce::jmax (peak, peakOf (h.run (256, 0.9f, 0.9f, 300.0, 300.0)));
        EXPECT_LE (peak, c.ceiling + 1e-4f);
        EXPECT_GT (peak, c.ceiling * 0.8f);
    }
}

TEST (PluginProcessorBlock, NonFiniteInputDoesNotPoisonTheFilters)
{
    BlockHarness h;
    h.runFor (0.1, 0.3f, 0.3f);
    juce::AudioBuffer<float> bad (2, 256);
    bad.clear();
    bad.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 20, std::numeric_limits<float>::infinity());
    h.processor->processBlock (bad, h.midi);

    const auto out = h.run (4800, 0.3f, 0.3f);
    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            finite = finite && std::isfinite (out.getSample (ch, i));
    EXPECT_TRUE (finite);
    EXPECT_GT (out.getMagnitude (0, 2400, 2400), 0.1f);
}

TEST (PluginProcessorBlock, ReportedLatencyIsTheImpulseDelay)
{
    for (const double r : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (r);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        LarimonAudioProcessor p;
        p.prepareToPlay (r, 512);
        p.setInputChannelMode (1);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);

        const int impulseAt = 2000;
        int peakAt = -1;
        float peak = 0.0f;
        for (int block = 0; block < 12; ++block)
        {
            buffer.clear();
            const int local = impulseAt - block * 512;
            if (local >= 0 && local < 512)
                buffer.setSample (0, local, 0.5f);
            p.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                if (std::abs (buffer.getSample (0, i)) > peak)
                {
                    peak = std::abs (buffer.getSample (0, i));
                    peakAt = block * 512 + i;
                }
        }
        EXPECT_GT (peak, 0.1f);
        EXPECT_GT (p.getLatencySamples(), 0);
        EXPECT_EQ (peakAt - impulseAt, p.getLatencySamples());
    }
}

TEST (PluginProcessorBlock, PrepareSizesTheDelayLineAndThePeakHistory)
{
    struct Case
    {
        double rate;
        int delayLine, period;
    };
    const Case cases[] = { { 44100.0, 32768, 441 }, { 48000.0, 32768, 480 }, { 96000.0, 65536, 960 }, { 0.0, 32768, 480 } };
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    LarimonAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        p.prepareToPlay (c.rate, 256);
        EXPECT_EQ (p.musicDelay.musicDelayLine.getNumChannels(), 2);
        EXPECT_EQ (p.musicDelay.musicDelayLine.getNumSamples(), c.delayLine);
        EXPECT_EQ (p.streamPeakHistory.period, c.period);
        EXPECT_EQ (p.controls.deviceRoundTripSamples.load(), 0); // no device holder in this process
        EXPECT_EQ (p.takePlayer.blockSize, 256);
        EXPECT_EQ (p.takePlayer.scratch.getNumSamples(), 256);
        EXPECT_EQ (p.takePlayer.sampleRate.load(), c.rate > 8000.0 ? c.rate : 48000.0);
        EXPECT_TRUE (p.takePlayer.prepared.load());
    }
}

TEST (PluginProcessorBlock, RecordingStopsOnlyWhenTheRateChanges)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    LarimonAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.recordStartSampleRate = 48000.0; // the take's start rate, not the recorder's
    p.recorder.sampleRate.store (44100.0);
    p.recorder.recording.store (true);
    p.prepareToPlay (48000.3, 512);
    EXPECT_TRUE (p.recorder.recording.load());
    p.prepareToPlay (44100.0, 512);
    EXPECT_FALSE (p.recorder.recording.load());
}
