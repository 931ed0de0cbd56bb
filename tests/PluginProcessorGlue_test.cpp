// What the audio block hands on to the meters, indicators, read-outs and the calibration: the glue
// between the stages, driven offline through processBlock.
#include "ProcessorHarness.h"
#include "Signals.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Keeps the tone's phase and the noise generator between blocks, so consecutive calls of run give
// one continuous signal.
struct GlueHarness : ProcessorHarness
{
    double phase = 0.0;
    // The fixed seed gives each harness the same noise sequence. The calibration test divides the
    // output of one harness by that of another and relies on this.
    std::mt19937 noise { 7 };
    std::vector<float> lastInput; // channel 1 of the last block, before processing

    GlueHarness() : ProcessorHarness (rate, 512) { processor->setInputChannelMode (1); }

    // One block of a sine (or of white noise when hz is 0) on both input channels.
    juce::AudioBuffer<float> run (int n, float amp, double hz = 220.0)
    {
        // Each call makes a fresh buffer, and the caller gets it back holding the processed
        // output.
        juce::AudioBuffer<float> buffer (2, n);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            // The generator is drawn from for noise alone, so a sine block does not shift the
            // noise sequence.
            const float v = hz > 0.0 ? amp * (float) std::sin (phase) : amp * uniform (noise);
            phase += juce::MathConstants<double>::twoPi * hz / rate;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        // The copy has to be taken here, since processBlock overwrites the buffer.
        lastInput.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        processor->processBlock (buffer, midi);
        return buffer;
    }

    void runFor (double seconds, float amp, double hz = 220.0)
    {
        // Runs whole blocks of 480 and rounds up: 0.5 s is 24000 samples, exactly 50 blocks, and a
        // length in between gets one more block.
        for (int done = 0; done < (int) (seconds * rate); done += 480)
            run (480, amp, hz);
    }

    // Looks at the stream buffers the last block left behind, so n has to be the size of that
    // block.
    float streamPeak (int n) const
    {
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = juce::jmax (peak, std::abs (processor->buffers.streamLeft[i]), std::abs (processor->buffers.streamRight[i]));
        return peak;
    }

    // Reading also empties the fifo: the scope marks its items as read when it ends. Each call
    // therefore returns just the notes that arrived since the one before.
    std::vector<float> takeNotes()
    {
        std::vector<float> notes;
        auto& fifo = processor->pitchFifos.pitchNoteFifo;
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { notes.push_back (processor->pitchFifos.pitchNotes[index].note); });
        return notes;
    }
};
} // namespace

TEST (PluginProcessorGlue, PitchNotesReachTheFifoOnlyWhileTheMicrophoneIsOpen)
{
    GlueHarness h;
    h.runFor (0.5, 0.3f, 220.0);
    // Taking the notes also clears the fifo, so the check after muting sees nothing left over from
    // the open phase.
    const auto open = h.takeNotes();
    // Fatal, because the next check reads the last note and an empty vector has none.
    ASSERT_GT (open.size(), 20u);
    EXPECT_NEAR (open.back(), 57.0f, 0.3f); // A3

    h.processor->controls.micMuted.store (true);
    h.runFor (0.5, 0.3f, 220.0);
    EXPECT_GT (h.processor->meters.pitchHz.load(), 0.0f); // the detector still hears the voice
    EXPECT_TRUE (h.takeNotes().empty());

    h.processor->controls.micMuted.store (false);
    // The microphone is unmuted again first, so it is the guardian's mute alone that keeps the
    // fifo empty.
    h.processor->controls.inputMutedByGuardian.store (true);
    h.runFor (0.5, 0.3f, 220.0);
    EXPECT_TRUE (h.takeNotes().empty());
}

TEST (PluginProcessorGlue, MicrophoneTapHoldsTheRawChosenChannel)
{
    GlueHarness h;
    // A trim of -12 dB would bring the samples down to about a quarter, so the exact comparison
    // below could not pass on a signal tapped after it.
    h.set ("INPUT_TRIM_DB", -12.0f); // the tap is before the trim
    h.run (480, 0.3f);
    auto& fifo = h.processor->micTap.micTapFifo;
    EXPECT_EQ (fifo.getNumReady(), 0);

    h.processor->setMicTapEnabled (true);
    std::vector<float> sent;
    for (int b = 0; b < 4; ++b)
    {
        h.run (480, 0.3f);
        sent.insert (sent.end(), h.lastInput.begin(), h.lastInput.end());
    }
    // Four blocks of 480 give 1920 samples; the block run before the tap was enabled must not be
    // among them.
    ASSERT_EQ (fifo.getNumReady(), 4 * 480);
    std::vector<float> tapped;
    fifo.read (fifo.getNumReady()).forEach ([&] (int index) { tapped.push_back (h.processor->micTap.micTapBuffer[index]); });
    ASSERT_EQ (tapped.size(), sent.size());
    // The samples are compared for exact equality and in order, as the tap copies them without
    // processing.
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ (tapped[i], sent[i]) << "sample " << i;

    // The read above emptied the fifo, so one more block shows whether the tap has really stopped.
    h.processor->setMicTapEnabled (false);
    h.run (480, 0.3f);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (PluginProcessorGlue, MeterScales)
{
    // The input amplitude, followed by the three meter readings expected for it.
    struct Case
    {
        float amp, mic, micSoft, stream;
    };
    // Mic meters: the input peak times 2.8 and 2.5; stream meter: the stream peak times 2.2; all end at 1.
    const Case cases[] = {
        { 0.02f, 0.056f, 0.05f, 0.044f },
        { 0.1f, 0.28f, 0.25f, 0.22f },
        { 0.38f, 1.0f, 0.95f, 0.836f },
        { 0.7f, 1.0f, 1.0f, 1.0f },
    };
    // At 0.38 the scales part: 0.38 x 2.8 = 1.064 is held at 1, while 0.38 x 2.5 = 0.95 and 0.38 x
    // 2.2 = 0.836 are still below it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amp);
        GlueHarness h;
        // The expected stream readings take the stream peak to be the input peak, so the voice
        // processing is bypassed.
        h.set ("BYPASS", 1.0f);
        h.runFor (0.6, c.amp);
        // The tolerance is a share of the reading plus a small fixed part, which keeps the
        // quietest row from being held to an unreachable precision.
        EXPECT_NEAR (h.processor->meters.micMeter.load(), c.mic, 0.02f * c.mic + 0.002f);
        EXPECT_NEAR (h.processor->meters.micMeterSoft.load(), c.micSoft, 0.02f * c.micSoft + 0.002f);
        EXPECT_NEAR (h.processor->meters.streamMeter.load(), c.stream, 0.03f * c.stream + 0.002f);
    }
}

TEST (PluginProcessorGlue, VoicePresentAboveFourThousandthsOfFullScale)
{
    struct Case
    {
        float amp, trimDb, micVolume;
        bool present;
    };
    // The level is the input peak after trim and microphone volume.
    const Case cases[] = {
        { 0.0036f, 0.0f, 100.0f, false },
        { 0.0044f, 0.0f, 100.0f, true },
        { 0.0080f, 0.0f, 45.0f, false },
        { 0.0080f, 0.0f, 55.0f, true },
        { 0.0020f, 6.0f, 100.0f, false },
        { 0.0022f, 6.0f, 100.0f, true },
    };
    // The rows come in pairs on either side of 0.004. By volume, 0.008 x 0.45 = 0.0036 and 0.008 x
    // 0.55 = 0.0044; with +6 dB, a factor of about 1.995, 0.0020 becomes 0.00399 and 0.0022
    // becomes 0.00439.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.amp << " " << c.trimDb << " dB " << c.micVolume);
        GlueHarness h;
        h.set ("INPUT_TRIM_DB", c.trimDb);
        h.set ("MIC_VOLUME", c.micVolume);
        h.runFor (1.0, c.amp, 300.0);
        // The last block is 100 ms long and holds 30 periods of 300 Hz, so the flag is read after
        // a block that surely contains the tone's full peak.
        h.run (4800, c.amp, 300.0);
        EXPECT_EQ (h.processor->blockStatus.voiceSignalPresent.load(), c.present);
    }
}

TEST (PluginProcessorGlue, CalibrationGainGlidesInFiveMillisecondsWithinItsRange)
{
    struct Case
    {
        float requestedDb, appliedDb;
    };
    // Requests are held between -24 and 12 dB: the first two rows pass unchanged, 20 becomes 12
    // and -40 becomes -24.
    const Case cases[] = { { -12.0f, -12.0f }, { 6.0f, 6.0f }, { 20.0f, 12.0f }, { -40.0f, -24.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requestedDb);
        // Two processors hear the same noise; one calibrates at 0 dB, so the ratio of their voice
        // levels is the calibration gain alone.
        GlueHarness measured, unity;
        for (auto* h : { &measured, &unity })
        {
            // Both processors first settle on the same noise, so they differ in nothing but the
            // gain once calibration starts.
            h->runFor (0.2, 0.05f, 0.0);
            h->processor->calibration.calibrationActive.store (true);
        }
        measured.processor->calibration.calibrationGainDb.store (c.requestedDb);

        // Sample by sample, the gain glides with a 5 ms time constant: the voice after it
        // divided by the same voice at unity.
        const float target = std::pow (10.0f, c.appliedDb / 20.0f);
        // One step covers 1 - exp(-1 / 240), about 0.4 %, of the remaining distance, because 5 ms
        // are 240 samples at this rate. After 240 samples 63 % of the way is done.
        const double coefficient = 1.0 - std::exp (-1.0 / (rate * 0.005));
        double g = 1.0;
        for (int block = 0; block < 40; ++block) // 40 ms in blocks of 1 ms
        {
            measured.run (48, 0.05f, 0.0);
            unity.run (48, 0.05f, 0.0);
            for (int i = 0; i < 48; ++i)
            {
                // The model steps before it is compared, so the very first calibrated sample
                // already has to carry a changed gain.
                g += (target - g) * coefficient;
                const float x = unity.processor->buffers.voiceBuffer[i];
                // Samples close to zero are left out, since dividing by them would magnify
                // rounding errors.
                if (std::abs (x) > 1e-3f)
                {
                    ASSERT_NEAR (measured.processor->buffers.voiceBuffer[i] / x, g, 2e-3 * g)
                        << "sample " << block * 48 + i;
                }
            }
        }
        // The voice level read-out is taken after the gain.
        EXPECT_NEAR (measured.processor->meters.voiceRmsDb.load() - unity.processor->meters.voiceRmsDb.load(), c.appliedDb, 0.05f);

        // Back to unity once the measurement ends.
        measured.processor->calibration.calibrationActive.store (false);
        unity.processor->calibration.calibrationActive.store (false);
        // 100 ms are 20 time constants. The gain must then be exactly 1, not merely close to it.
        for (int block = 0; block < 100; ++block)
        {
            measured.run (48, 0.05f, 0.0);
            unity.run (48, 0.05f, 0.0);
        }
        EXPECT_EQ (measured.processor->calibration.calibrationGain, 1.0f);
    }
}

TEST (PluginProcessorGlue, CalibrationRaisesTheFeedbackSensitivityAndOpensTheGate)
{
    struct Case
    {
        float sensitivityParam;
        bool speaker, calibrating;
        float sensitivity;
        bool suppressorOn;
    };
    // The sensitivity is the parameter divided by 100, and calibrating raises it to at least 0.7:
    // 20 and 69 both give 0.7, while 90 keeps its 0.9. The suppressor is on with speakers or while
    // calibrating, and off when neither applies.
    const Case cases[] = {
        { 20.0f, false, false, 0.2f, false },
        { 20.0f, true, false, 0.2f, true },
        { 20.0f, false, true, 0.7f, true },
        { 69.0f, true, true, 0.7f, true },
        { 90.0f, false, true, 0.9f, true },
        { 90.0f, true, false, 0.9f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sensitivityParam << (c.speaker ? " speaker" : "")
                                         << (c.calibrating ? " calibrating" : ""));
        GlueHarness h;
        h.set ("AFS_SENS", c.sensitivityParam);
        h.set ("SPEAKER_MODE", c.speaker ? 1.0f : 0.0f);
        h.processor->calibration.calibrationActive.store (c.calibrating);
        // A voice far below the gate's threshold (-54 dBFS).
        h.runFor (0.5, 0.0005f, 300.0);
        EXPECT_NEAR (h.processor->feedbackSuppressor.sensitivity, c.sensitivity, 1e-4f);
        EXPECT_EQ (h.processor->feedbackSuppressor.enabled, c.suppressorOn);
        // Test mode follows calibration alone; speaker mode turns the suppressor on without it.
        EXPECT_EQ (h.processor->feedbackSuppressor.testMode, c.calibrating);
        // The gate closes to its range (-40 dB) except while calibrating, which must hear every level.
        if (c.calibrating)
            EXPECT_NEAR (h.processor->meters.gateGainMeter.load(), 1.0f, 1e-3f);
        else
            EXPECT_LT (h.processor->meters.gateGainMeter.load(), 0.05f);
    }
}

TEST (PluginProcessorGlue, SpeakerModeCapsTheCompressorMakeup)
{
    struct Case
    {
        float makeupDb, amount;
        bool speaker;
        float appliedDb;
    };
    // The compressor applies its makeup scaled by the amount (at most 1.5 times); speakers cap it at 3 dB.
    const Case cases[] = {
        { 12.0f, 40.0f, false, 9.6f }, { 12.0f, 40.0f, true, 3.0f }, { 2.0f, 40.0f, true, 1.6f },
        { 6.0f, 100.0f, false, 9.0f }, { 6.0f, 100.0f, true, 3.0f },
    };
    // The scale is 0.8 at an amount of 40 (12 dB gives 9.6) and 1.5 at 100 (6 dB gives 9). The cap
    // comes after the scaling: 12 dB at 40 gives 3 dB with speakers, where capping first would
    // give 2.4. A makeup of 2 dB stays at 1.6, under the cap.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.makeupDb << " dB at " << c.amount << (c.speaker ? " speaker" : ""));
        // Two processors hear the same quiet voice (below the compressor's threshold); one has no
        // makeup, so the ratio of their stream levels is the makeup alone.
        GlueHarness withMakeup, without;
        for (auto* h : { &withMakeup, &without })
        {
            h->set ("COMP_AMOUNT", c.amount);
            h->set ("SPEAKER_MODE", c.speaker ? 1.0f : 0.0f);
            h->set ("COMP_MAKEUP_DB", h == &withMakeup ? c.makeupDb : 0.0f);
        }
        // Overwritten by each block, so the figures compared at the end come from the last of the
        // 60 blocks, when both processors have settled.
        double levels[2] {};
        for (int block = 0; block < 60; ++block)
        {
            int k = 0;
            for (auto* h : { &withMakeup, &without })
            {
                h->run (480, 0.02f, 300.0);
                // Index 0 is the processor with makeup and 1 the one without. A block of 480
                // samples holds exactly three periods of 300 Hz, so the level does not depend on
                // the phase.
                levels[k++] = mireltest::rms (std::vector<float> (h->processor->buffers.streamLeft,
                                                                  h->processor->buffers.streamLeft + 480), 0, 480);
            }
        }
        // Without speakers the cap is 1000 dB, far beyond any makeup used here, so it has no
        // effect.
        EXPECT_EQ (withMakeup.processor->voiceChainParams.makeupCapDb, c.speaker ? 3.0f : 1000.0f);
        // Guards the division and the logarithm below against a silent reference.
        ASSERT_GT (levels[1], 1e-4);
        EXPECT_NEAR (20.0 * std::log10 (levels[0] / levels[1]), c.appliedDb, 0.1);
    }
}

TEST (PluginProcessorGlue, LimitIndicatorFollowsTheStreamLimiter)
{
    GlueHarness h;
    h.set ("BYPASS", 1.0f);
    h.runFor (0.5, 0.1f);
    EXPECT_NEAR (h.processor->meters.limiterGain.load(), 0.0f, 0.01f);

    // Over the ceiling the indicator shows the limiter's reduction.
    h.set ("GAIN", 12.0f);
    // 0.6 raised by 12 dB is about 2.4, some 7.6 dB over full scale, so a reduction of more than 6
    // dB has to show.
    h.runFor (0.5, 0.6f);
    EXPECT_NEAR (h.processor->meters.limiterGain.load(), h.processor->streamLimiter.getReductionDb(), 1e-6f);
    EXPECT_GT (std::abs (h.processor->meters.limiterGain.load()), 6.0f);

    h.set ("GAIN", 0.0f);
    // Two seconds at the low level give the limiter time to release before the indicator is read
    // again.
    h.runFor (2.0, 0.1f);
    EXPECT_NEAR (h.processor->meters.limiterGain.load(), 0.0f, 0.01f);
}

TEST (PluginProcessorGlue, StreamPeakHistoryRestartsEachPointAtTheBlockThatSpansIt)
{
    struct Case
    {
        const char* name;
        int blockSize;
        std::vector<float> amps;
    };
    // A point holds the loudest block that overlaps its 10 ms (480 samples).
    const Case cases[] = {
        { "blocks of 1.5 points", 720, { 0.5f, 0.02f, 0.02f, 0.02f, 0.3f, 0.02f, 0.02f } },
        { "blocks of half a point", 240, { 0.02f, 0.5f, 0.02f, 0.02f, 0.02f, 0.3f, 0.02f, 0.02f, 0.02f } },
        { "blocks of three points", 1440, { 0.02f, 0.5f, 0.02f, 0.02f } },
    };
    // Traced for the first row: the 0.5 block of 720 samples fills point 0 and half of point 1, so
    // both hold its peak. The next block completes point 1, where 0.5 still wins, and then point
    // 2, which holds 0.02 alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GlueHarness h;
        h.set ("BYPASS", 1.0f);
        auto& history = h.processor->streamPeakHistory;
        ASSERT_EQ (history.period, 480);
        // Settle, then start from a point boundary.
        while (history.samplesAccumulated != 0 || history.writeIndex.load() < 8)
            h.run (240, 0.02f);
        // The index of the next point to be written; the expected values are compared from here
        // on.
        const int first = history.writeIndex.load();

        std::vector<float> expected;
        int position = 0; // samples since the first point's start
        float pending = 0.0f;
        for (float amp : c.amps)
        {
            h.run (c.blockSize, amp);
            // The peak is measured on the stream itself rather than taken from the amplitude, so
            // whatever the chain does to the level does not disturb the comparison.
            const float peak = h.streamPeak (c.blockSize);
            pending = juce::jmax (pending, peak);
            position += c.blockSize;
            // A loop and not a single test, because one block of 1440 samples completes three
            // points.
            while (position >= 480)
            {
                expected.push_back (pending);
                position -= 480;
                // A block that reaches into the next point also counts there. If it ends exactly
                // on the boundary, the next point starts from zero.
                pending = position > 0 ? peak : 0.0f;
            }
        }
        // Fatal, so that the loop below does not read points that were never written.
        ASSERT_EQ (history.writeIndex.load() - first, (int) expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_FLOAT_EQ (history.peaks[first + (int) k].load(), expected[k]) << "point " << k;
    }
}

TEST (PluginProcessorGlue, MusicTransposeFollowsTheParameterWhereItApplies)
{
    struct Case
    {
        float semitones;
        int monitorMode;
        bool stream;
        int applied;
    };
    // Monitor mode 2 hears the music from the sound card, untransposed, unless the output is the stream.
    const Case cases[] = {
        { -12.0f, 1, false, -12 }, { -5.0f, 1, false, -5 }, { 0.0f, 1, false, 0 }, { 7.0f, 1, false, 7 },
        { 12.0f, 1, false, 12 },   { 7.0f, 2, false, 0 },   { 7.0f, 2, true, 7 },   { -12.0f, 0, false, -12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.semitones << " mode " << c.monitorMode << (c.stream ? " stream" : ""));
        GlueHarness h;
        h.processor->controls.monitorMusicMode.store (c.monitorMode);
        h.processor->controls.outputIsStream.store (c.stream);
        h.set ("MUSIC_TRANSPOSE", c.semitones);
        // One block is enough, because what is checked is the target and not the transposed sound.
        h.run (480, 0.1f);
        EXPECT_EQ (h.processor->musicTransposer.targetSemitones, c.applied);
        // The flag tells whether transposing is possible, not whether it is in use: 0 semitones in
        // mode 1 still gives true. It is false just for mode 2 without the stream.
        EXPECT_EQ (h.processor->blockStatus.transposeApplies.load(), c.applied != 0 || c.monitorMode != 2 || c.stream);
    }
}

TEST (PluginProcessorGlue, MusicVolumeGlidesToItsTarget)
{
    struct Case
    {
        const char* name;
        float volume;
        bool muted, guard, karaoke;
        float target;
    };
    // The guard silences the music as muting does, except in karaoke, where the volume of 60 still
    // applies as 0.6.
    const Case cases[] = {
        { "volume down", 20.0f, false, false, false, 0.2f },
        { "volume up", 100.0f, false, false, false, 1.0f },
        { "muted", 80.0f, true, false, false, 0.0f },
        { "own output captured", 80.0f, false, true, false, 0.0f },
        { "own output captured in karaoke", 60.0f, false, true, true, 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GlueHarness h;
        // One block runs with the defaults, so each glide starts from a settled 0.8, the start
        // value in the formula below.
        h.run (480, 0.0f);
        ASSERT_NEAR (h.processor->musicRing.musicGain, 0.8f, 1e-4f); // the default volume
        h.set ("MUSIC_VOLUME", c.volume);
        h.processor->controls.musicMuted.store (c.muted);
        h.processor->controls.selfCaptureGuard.store (c.guard);
        h.processor->controls.karaokeActive.store (c.karaoke);

        // One step of 0.004 of the distance per sample: about 5 ms to 63 %.
        int done = 0;
        // The uneven block sizes show that the glide counts samples: a step taken once per block
        // would miss these values.
        for (int n : { 48, 192, 240, 480, 2400 })
        {
            h.run (n, 0.0f);
            done += n;
            // Each sample leaves 0.996 of the distance. For "volume down" after 48 samples that is
            // 0.2 + 0.6 x 0.825, about 0.695; after all 3360 samples nearly nothing of the
            // distance is left.
            const float expected = c.target + (0.8f - c.target) * std::pow (0.996f, (float) done);
            EXPECT_NEAR (h.processor->musicRing.musicGain, expected, 2e-3f) << "after " << done << " samples";
        }
    }
}
