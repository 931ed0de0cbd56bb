// The music, mix and output half of the audio block, driven offline through processBlock with
// music fed into the ring in step with the blocks.
#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "Sox.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace
{
// At this rate and block size a block lasts 10 ms, so one second is 100 blocks. The sample counts
// expected in the tests below follow from these two numbers.
constexpr double rate = 48000.0;
constexpr int block = 480;

struct Stems
{
    // Indexed by stem, then by channel. A mono stem file fills only the first channel and leaves
    // the second vector empty.
    std::vector<float> channels[SessionRecorder::numStems][2];
};

// Drives the processor one block at a time. Each step writes one block of music and then processes
// one block of voice, so the music writer and the audio block advance at the same pace. The
// default music lambda captures this, so the harness must stay where it was built and not be
// copied or moved.
struct MixHarness : ProcessorHarness
{
    // Input and output share this buffer: processBlock works in place, so after runBlock it holds
    // what the device would play.
    juce::AudioBuffer<float> buffer { 2, block };
    double voicePhase = 0.0, musicPhase = 0.0;
    float voiceAmp = 0.0f;
    // Called once per frame with a running frame number. The default keeps its own phase and
    // ignores the number; a test can replace it with a function of the frame, such as a single
    // click.
    std::function<float (juce::int64)> music = [this] (juce::int64) {
        musicPhase += juce::MathConstants<double>::twoPi * 330.0 / rate;
        return 0.3f * (float) std::sin (musicPhase);
    };
    juce::int64 musicFrames = 0;
    mireltest::ScopedTempFolder takes { "mix-stems" };

    MixHarness() : ProcessorHarness (rate, block)
    {
        processor->setInputChannelMode (1);
        // Reports 2^40 bytes free for whatever folder is asked about, so the real disk does not
        // decide whether a take can start. The cast comes before the shift because a 32-bit int
        // cannot be shifted by 40.
        processor->recorder.freeBytesOverride = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    }

    void feedMusic()
    {
        float l[block], r[block];
        // The counter advances once per frame, not once per channel, so both sides carry the same
        // sample.
        for (int i = 0; i < block; ++i)
            l[i] = r[i] = music (musicFrames++);
        processor->writeMusicInput (l, r, block, rate);
    }

    void runBlock()
    {
        // Music goes in before the block is processed, so the block's own 480 frames are already
        // in the ring when the reader runs.
        feedMusic();
        for (int i = 0; i < block; ++i)
        {
            const float v = voiceAmp * (float) std::sin (voicePhase);
            // The phase carries over from block to block, so the voice has no jump at block edges.
            // The loop below overwrites each channel, so the last block's output never returns as
            // input.
            voicePhase += juce::MathConstants<double>::twoPi * 220.0 / rate;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, v);
        }
        processor->processBlock (buffer, midi);
    }

    // Runs whole blocks only, with a fraction of a block dropped: 0.5 s gives 24000 / 480 = 50
    // blocks.
    void runFor (double seconds)
    {
        for (int k = 0; k < (int) (seconds * rate / block); ++k)
            runBlock();
    }

    // Sums in double so that long stems lose no precision. n must be above zero, because an empty
    // range would divide zero by zero.
    static float rms (const float* x, int n)
    {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += (double) x[i] * x[i];
        return (float) std::sqrt (s / n);
    }

    // Both levels cover the left channel of the latest block only, so a test has to let fades and
    // delays settle with runFor before it reads them.
    float deviceRms() const { return rms (buffer.getReadPointer (0), block); }
    float streamRms() const { return rms (processor->buffers.streamLeft, block); }

    // A failed ASSERT leaves only this helper, not the test that called it; the failure is
    // recorded and the caller goes on.
    void startRecording()
    {
        juce::String error;
        ASSERT_TRUE (processor->recorder.start (rate, takes.folder, error, 15)) << error;
    }

    // Stops the take and reads its four stems back.
    void stopRecording (Stems& stems)
    {
        auto& rec = processor->recorder;
        // The take is closed before its files are looked up and read.
        rec.stop();
        const auto take = rec.getLastTake();
        // The loop index picks both the file and the slot in Stems. This order must therefore
        // agree with the recorder's stem constants, which the tests use to look the channels up.
        const juce::File files[] = { take.mix, take.vocalProcessed, take.vocalDry, take.backing };
        juce::WavAudioFormat wav;
        for (int s = 0; s < SessionRecorder::numStems; ++s)
        {
            // The reader takes over the released stream, and the true argument deletes the stream
            // if no reader can be made.
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (files[s].createInputStream().release(), true));
            ASSERT_NE (reader, nullptr) << files[s].getFullPathName();
            juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                stems.channels[s][ch].assign (audio.getReadPointer (ch), audio.getReadPointer (ch) + audio.getNumSamples());
        }
    }
};

// Compares magnitudes, so a negative peak counts too. The first of several equal peaks wins, and
// an empty or silent vector gives 0, so callers should check the level as well as the index.
int indexOfPeak (const std::vector<float>& x)
{
    int best = 0;
    for (int i = 1; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}
} // namespace

TEST (PluginProcessorMix, RoutingDecidesWhereTheMusicIsHeard)
{
    struct Case
    {
        const char* name;
        int monitorMode;
        bool heardDirectlyAuto, outputIsStream, karaoke;
        int outputRoute;
        bool transposeApplies, musicOnDevice;
    };
    // The rows show which setting wins. Mode 2 alone gives route 1, with the music kept off the
    // device. With the output being the stream it gives route 2, and with the karaoke page route
    // 0, both of which put the music back on the device.
    const Case cases[] = {
        { "auto, through the program", 0, false, false, false, 0, true, true },
        { "auto, heard directly", 0, true, false, false, 1, false, false },
        { "final mix", 1, false, false, false, 0, true, true },
        { "from the sound card", 2, false, false, false, 1, false, false },
        { "from the sound card, output is the stream", 2, false, true, false, 2, true, true },
        { "from the sound card, karaoke page", 2, false, false, true, 0, true, true },
        { "auto heard directly, karaoke page", 0, true, false, true, 0, true, true },
        { "final mix, output is the stream", 1, false, true, false, 2, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a new processor, so no fade, delay or transposer state is left
        // over from the row before.
        MixHarness h;
        // A value other than zero is needed here: the target of 3 or 0 semitones then tells
        // whether the routing let the key change through.
        h.set ("MUSIC_TRANSPOSE", 3.0f);
        h.processor->controls.monitorMusicMode.store (c.monitorMode);
        h.processor->controls.heardDirectlyAuto.store (c.heardDirectlyAuto);
        h.processor->controls.outputIsStream.store (c.outputIsStream);
        h.processor->controls.karaokeActive.store (c.karaoke);
        h.runFor (1.5);

        EXPECT_EQ (h.processor->controls.outputRoute.load(), c.outputRoute);
        EXPECT_EQ (h.processor->blockStatus.transposeApplies.load(), c.transposeApplies);
        EXPECT_EQ (h.processor->musicTransposer.targetSemitones, c.transposeApplies ? 3 : 0);
        EXPECT_EQ (h.processor->blockStatus.musicPathActive.load(), c.transposeApplies);
        // The key change's delay is published for the routing panel while it shifts the music.
        const auto& transposer = h.processor->musicTransposer;
        // Converts samples to milliseconds: 480 samples at 48000 Hz would be 10 ms. The tolerance
        // of 0.01 ms is about half a sample at this rate.
        EXPECT_NEAR (h.processor->blockStatus.musicTransposeLatencyMs.load(),
                     c.transposeApplies ? transposer.getEngineLatency() * 1000.0 / h.processor->sampleRate.load() : 0.0, 0.01);
        // The stream always carries the music; the device only when it is not heard directly.
        EXPECT_GT (h.streamRms(), 0.05f);
        // The harness voice is silent by default, so the device level measured here comes from the
        // music alone.
        if (c.musicOnDevice)
            EXPECT_GT (h.deviceRms(), 0.04f);
        else
            EXPECT_LT (h.deviceRms(), 1e-3f);
        // The music is never aligned when the output is the stream itself.
        EXPECT_EQ (h.processor->controls.streamMusicDelay.load() > 0, c.outputRoute == 0);
    }
}

TEST (PluginProcessorMix, StreamMusicTrailsDeviceMusicByRoundTripPlusChainLatency)
{
    MixHarness h;
    h.processor->controls.micMuted.store (true);
    h.processor->controls.monitorMusicMode.store (1);
    // 480 samples of round trip plus 720 of chain latency make the 1200 samples, or 25 ms,
    // expected below.
    h.processor->controls.deviceRoundTripSamples.store (480);
    // The literal 1200 is right only while the chain reports 720, so a changed latency stops the
    // test here instead of showing up as a wrong distance.
    ASSERT_EQ (h.processor->voiceChain.getLatencySamples(), 720);
    h.set ("MONITOR_LEVEL", 100.0f);

    // One click in otherwise silent music, well after the reader has started.
    const juce::int64 clickAt = 48000;
    // Frame 48000 is the first sample of block 100, counted from zero. The run of 250 blocks
    // leaves 149 more after it, far more than the 1200 samples the stream lags.
    h.music = [&] (juce::int64 frame) { return frame == clickAt ? 0.5f : 0.0f; };
    std::vector<float> device, stream;
    for (int k = 0; k < 250; ++k)
    {
        h.runBlock();
        // Both signals are kept for the whole run. Where the click comes out depends on how far
        // the ring reader trails the writer, but that offset is common to both and cancels in the
        // difference.
        device.insert (device.end(), h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + block);
        stream.insert (stream.end(), h.processor->buffers.streamLeft, h.processor->buffers.streamLeft + block);
    }
    EXPECT_EQ (h.processor->controls.streamMusicDelay.load(), 1200);
    // indexOfPeak returns an index even for near silence, so the click's level is checked along
    // with the distance.
    EXPECT_GT (std::abs (device[(size_t) indexOfPeak (device)]), 0.3f);
    EXPECT_EQ (indexOfPeak (stream) - indexOfPeak (device), 1200);
}

TEST (PluginProcessorMix, StemsMixIsTheStreamAndBackingIsTheAlignedMusic)
{
    // Two runs with the same music, one with a voice: the backing stem carries no voice.
    Stems withVoice, withoutVoice;
    std::vector<float> streamCopy;
    juce::int64 written = 0;
    for (auto* stems : { &withVoice, &withoutVoice })
    {
        // A new harness restarts the music at phase zero. Both runs then process the same number
        // of blocks, which is what lets the two backing stems be compared sample by sample.
        MixHarness h;
        h.voiceAmp = stems == &withVoice ? 0.3f : 0.0f;
        h.set ("BYPASS", 1.0f); // no reverb tail or gate: the processed voice is the voice
        // One second passes before the take starts, so the recording begins with the music already
        // running.
        h.runFor (1.0);
        h.startRecording();
        if (stems == &withVoice)
            streamCopy.clear();
        for (int k = 0; k < 100; ++k)
        {
            h.runBlock();
            // streamLeft holds just the latest block, so it is copied after each one to rebuild
            // the signal the mix stem should contain.
            if (stems == &withVoice)
                streamCopy.insert (streamCopy.end(), h.processor->buffers.streamLeft, h.processor->buffers.streamLeft + block);
        }
        h.stopRecording (*stems);
        // Read after the stop and before the harness is destroyed at the end of this pass. 100
        // blocks of 480 make 48000 samples.
        if (stems == &withVoice)
            written = h.processor->recorder.samplesWritten.load();
        EXPECT_EQ (h.processor->recorder.droppedSamples.load(), 0);
    }
    EXPECT_EQ (written, 100 * block);

    const auto& mix = withVoice.channels[SessionRecorder::mixStem][0];
    ASSERT_EQ (mix.size(), streamCopy.size());
    float mixError = 0.0f;
    for (size_t i = 0; i < mix.size(); ++i)
        mixError = juce::jmax (mixError, std::abs (mix[i] - streamCopy[i]));
    // 1 / 2^22 is two steps of a 24-bit sample, whose step is 1 / 2^23, which leaves room for
    // rounding when the file is written and read back.
    EXPECT_LE (mixError, 1.0f / (1 << 22)) << "the stream within 24-bit steps";

    const auto& backingA = withVoice.channels[SessionRecorder::backingStem][0];
    const auto& backingB = withoutVoice.channels[SessionRecorder::backingStem][0];
    ASSERT_EQ (backingA.size(), backingB.size());
    float worst = 0.0f;
    for (size_t i = 0; i < backingA.size(); ++i)
        worst = juce::jmax (worst, std::abs (backingA[i] - backingB[i]));
    EXPECT_LT (worst, 1e-5f);
    // Two silent stems would also match each other, so this makes sure that music was recorded.
    EXPECT_GT (MixHarness::rms (backingB.data(), (int) backingB.size()), 0.1f);

    // Without a voice the stream is the backing through the limiter's look-ahead.
    const auto& mixB = withoutVoice.channels[SessionRecorder::mixStem][0];
    // 48 samples are 1 ms at this rate. Mix sample i is compared with backing sample i - 48, so
    // the loop starts at 48 to keep the index from going below zero. The match also needs the
    // limiter to leave the music's level alone.
    const int window = 48;
    float diff = 0.0f;
    for (size_t i = (size_t) window; i < mixB.size(); ++i)
        diff = juce::jmax (diff, std::abs (mixB[i] - backingB[i - (size_t) window]));
    EXPECT_LT (diff, 1e-4f);

    // The dry and processed stems carry the voice.
    EXPECT_GT (MixHarness::rms (withVoice.channels[SessionRecorder::dryStem][0].data(), 100 * block), 0.15f);
    EXPECT_LT (MixHarness::rms (withoutVoice.channels[SessionRecorder::processedStem][0].data(), 100 * block), 1e-4f);
}

TEST (PluginProcessorMix, MasterGainAndOutputGain)
{
    struct Case
    {
        const char* name;
        float gainDb, monitor;
        bool toStream, guardianMute;
        float deviceOverStream; // device rms / stream rms
    };
    // The last row sets both a low monitor level and the guardian mute and still expects a ratio
    // of 1: neither touches the device output when that output is the stream.
    const Case cases[] = {
        { "monitor level", 0.0f, 50.0f, false, false, 0.5f },
        { "guardian mute", 0.0f, 80.0f, false, true, 0.0f },
        { "output is the stream: gain 1", 0.0f, 20.0f, true, true, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MixHarness h;
        h.voiceAmp = 0.2f;
        h.set ("GAIN", c.gainDb);
        h.set ("MONITOR_LEVEL", c.monitor);
        h.processor->controls.outputIsStream.store (c.toStream);
        h.processor->controls.outputMutedByGuardian.store (c.guardianMute);
        h.processor->controls.deviceRoundTripSamples.store (0);
        h.runFor (1.0);
        // The stream level is the divisor in the next check, so the test ends here if it is close
        // to zero.
        ASSERT_GT (h.streamRms(), 0.05f);
        // A 10 ms block holds 2.2 periods of the 220 Hz voice, not a whole number, so its RMS
        // shifts a little with phase. The tolerance has to cover that.
        EXPECT_NEAR (h.deviceRms() / h.streamRms(), c.deviceOverStream, 0.03f);
    }

    // The master gain at its floor still lets the stream meter and history run on silence.
    MixHarness h;
    // -24 dB is a factor of about 0.063, which takes the 0.3 music peak to about 0.019, below the
    // limit of 0.03.
    h.set ("GAIN", -24.0f);
    h.runFor (0.5);
    EXPECT_LT (h.streamRms(), 0.3f * 0.1f);
    // Half a second is 50 blocks, so an index above 40 means the history kept moving at nearly one
    // entry per block.
    EXPECT_GT (h.processor->streamPeakHistory.writeIndex.load(), 40);
}

TEST (PluginProcessorMix, MixOutAndCameraRingsCarryTheStream)
{
    MixHarness h;
    h.processor->mixOut.mixOutActive.store (true);
    h.processor->cameraAudio.active.store (true);
    h.runFor (0.5);
    const int w = h.processor->mixOut.mixOutRing->writePosition.load();
    // 50 blocks of 480 give 24000 frames, reduced to the ring's size because the write position
    // wraps.
    EXPECT_EQ (w, (int) ((0.5 * rate / block) * block) % MixOutRing::size);
    for (int i = 0; i < block; ++i)
    {
        // Walks the newest block from its oldest sample. Adding the size before the modulo keeps
        // the index positive when the write position is less than a block past the wrap.
        const int at = (w - block + i + MixOutRing::size) % MixOutRing::size;
        ASSERT_EQ (h.processor->mixOut.mixOutRing->left[at], h.processor->buffers.streamLeft[i]) << i;
    }
    EXPECT_EQ (h.processor->cameraAudio.samplesWritten.load(), (juce::int64) (0.5 * rate / block) * block);
    EXPECT_EQ (h.processor->mixOut.mixOutRing->rate.load(), rate);
    // Unlike the write position, this count is compared without the modulo.
    EXPECT_EQ (h.processor->mixOut.mixOutRing->framesWritten.load(), (int64_t) (0.5 * rate / block) * block);
}

TEST (PluginProcessorMix, AudioThreadDoesNotAllocateOverARandomisedRun)
{
    MixHarness h;
    Stems stems;
    h.voiceAmp = 0.3f;
    // Runs before the recording starts and outside the counted region, so allocations on the first
    // blocks are not held against the audio thread.
    h.runFor (0.5);
    h.startRecording();

    const char* switches[] = { "SPEAKER_MODE", "HARMONY_ON", "MUSIC_EQ_ON", "MUSIC_SPACE_ON", "MUSIC_LEVEL_ON",
                               "MUSIC_VOX_ON",  "MUSIC_SPK_ON", "BYPASS",      "TUNE_ON",        "REVERB_ON",
                               "ECHO_ON" };
    // The fixed seed gives the same sequence of switches on each run, so a failure can be
    // repeated.
    std::mt19937 rng (42);
    long allocations = 0;
    for (int k = 0; k < 3000; ++k)
    {
        // 25 blocks are 250 ms, so the 3000 blocks, or 30 s, pass through 120 random settings, the
        // first of them at block 0.
        if (k % 25 == 0)
        {
            // Outside the counted block: switch stages and routing at random.
            for (const auto* id : switches)
                h.set (id, (rng() & 1) ? 1.0f : 0.0f);
            // Gives -4 to 4 semitones. The cast to int comes before the subtraction because the
            // generator's result is unsigned and would wrap below zero.
            h.set ("MUSIC_TRANSPOSE", (float) ((int) (rng() % 9) - 4));
            h.set ("ECHO_MIX", (float) (rng() % 60));
            auto& p = *h.processor;
            p.controls.monitorMusicMode.store ((int) (rng() % 3));
            // Two random bits equal to zero turn a flag on about one time in four; the three-bit
            // tests further down do so one time in eight.
            p.controls.outputIsStream.store ((rng() & 3) == 0);
            p.controls.karaokeActive.store ((rng() & 3) == 0);
            p.controls.musicCompareHeld.store ((rng() & 3) == 0);
            p.mixOut.mixOutActive.store ((rng() & 1) != 0);
            p.cameraAudio.active.store ((rng() & 1) != 0);
            p.calibration.calibrationActive.store ((rng() & 7) == 0);
            p.controls.deviceRoundTripSamples.store ((int) (rng() % 2000));
            p.controls.micMuted.store ((rng() & 7) == 0);
        }
        // runBlock is not used here, because feeding the music and making the voice must stay
        // outside the counted region.
        h.feedMusic();
        for (int i = 0; i < block; ++i)
            h.buffer.setSample (0, i, 0.3f * (float) std::sin (0.05 * (k * block + i)));
        h.buffer.copyFrom (1, 0, h.buffer, 0, 0, block);

        mireltest::allocationCount = 0;
        // Counting is switched on last and off first, so that processBlock alone lies between the
        // two lines.
        mireltest::countAllocations = true;
        h.processor->processBlock (h.buffer, h.midi);
        mireltest::countAllocations = false;
        allocations += mireltest::allocationCount;
    }
    h.stopRecording (stems);
    EXPECT_EQ (allocations, 0);
    // Shows that the recorder was taking in audio during the run, so its path was part of what was
    // counted.
    EXPECT_GT (stems.channels[SessionRecorder::mixStem][0].size(), 0u);
}

TEST (PluginProcessorMix, HoldingCompareFadesEveryStageOutBeforeThePathGoesIdle)
{
    MixHarness h;
    for (const auto* id : { "MUSIC_EQ_ON", "MUSIC_SPACE_ON", "MUSIC_LEVEL_ON", "MUSIC_VOX_ON", "MUSIC_SPK_ON" })
        h.set (id, 1.0f);
    // Gives the stages time to fade in. Compare held before that would have little to fade out.
    h.runFor (2.0);
    ASSERT_TRUE (h.processor->blockStatus.musicPathActive.load());

    h.processor->controls.musicCompareHeld.store (true);
    h.runBlock();
    EXPECT_TRUE (h.processor->blockStatus.musicPathActive.load()); // still settling back to neutral
    EXPECT_FALSE (h.processor->musicEqStage.enabled);
    // The path goes idle only after the stages have settled, so a generous 3000 blocks pass before
    // it is checked.
    h.runFor (30.0);
    EXPECT_FALSE (h.processor->blockStatus.musicPathActive.load());

    h.processor->controls.musicCompareHeld.store (false);
    h.runBlock();
    EXPECT_TRUE (h.processor->blockStatus.musicPathActive.load());
}

TEST (PluginProcessorMix, OneOutputChannelRecordsTheLeftStreamTwice)
{
    MixHarness h;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (h.processor->setBusesLayout (mono));
    // Prepared again because the channel layout has changed. The harness buffer then shrinks to
    // one channel, and runBlock follows its channel count.
    h.processor->prepareToPlay (rate, block);
    h.buffer.setSize (1, block);
    h.voiceAmp = 0.3f;
    h.runFor (1.0);

    Stems stems;
    h.startRecording();
    for (int k = 0; k < 20; ++k)
        h.runBlock();
    h.stopRecording (stems);
    const auto& mix = stems.channels[SessionRecorder::mixStem];
    ASSERT_EQ (mix[0].size(), (size_t) (20 * block));
    // A mono mix file would leave the second vector empty and fail here, so this also proves that
    // the file has two channels.
    EXPECT_EQ (mix[0], mix[1]);
    EXPECT_EQ (h.processor->meters.outputMeterLeft.load(), h.processor->meters.outputMeterRight.load());
    EXPECT_GT (h.processor->meters.outputMeterLeft.load(), 0.05f);
}

TEST (PluginProcessorMix, LongBlocksRecordEverySliceInTheStems)
{
    // After process returns, the stem buffers hold only the second slice of 4096 samples, while
    // the ring still holds the whole block. That is why the mix is checked in full and the other
    // stems by their second halves.
    constexpr int longBlock = 8192, half = longBlock / 2; // the processor runs it as two slices
    ProcessorHarness h (rate, longBlock);
    auto& p = *h.processor;
    p.setInputChannelMode (1);
    p.mixOut.mixOutActive.store (true); // its ring keeps the stream of both slices
    p.recorder.freeBytesOverride = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    mireltest::ScopedTempFolder takes ("long-blocks");
    juce::String error;
    ASSERT_TRUE (p.recorder.start (rate, takes.folder, error, 15)) << error;

    constexpr int blocks = 12;
    std::vector<float> stream[2], tail[3][2]; // processed, dry, backing: the second slice of each block
    juce::AudioBuffer<float> buffer (2, longBlock);
    for (int k = 0; k < blocks; ++k)
    {
        for (int i = 0; i < longBlock; ++i)
            buffer.setSample (0, i, 0.3f * (float) std::sin (0.05 * (k * longBlock + i)));
        buffer.copyFrom (1, 0, buffer, 0, 0, longBlock);
        h.process (buffer);
        const int w = p.mixOut.mixOutRing->writePosition.load();
        for (int i = 0; i < longBlock; ++i)
        {
            // Reads the last 8192 frames before the write position, oldest first, so the ring must
            // be at least one long block in size.
            const int at = (w - longBlock + i + MixOutRing::size) % MixOutRing::size;
            stream[0].push_back (p.mixOut.mixOutRing->left[at]);
            stream[1].push_back (p.mixOut.mixOutRing->right[at]);
        }
        // The dry stem has a single buffer, listed for both channels so that the three stems share
        // one loop.
        const float* slices[3][2] = { { p.buffers.processedStemLeft, p.buffers.processedStemRight },
                                      { p.buffers.dryStemBuffer, p.buffers.dryStemBuffer },
                                      { p.buffers.backingStemLeft, p.buffers.backingStemRight } };
        for (int s = 0; s < 3; ++s)
            for (int ch = 0; ch < 2; ++ch)
                tail[s][ch].insert (tail[s][ch].end(), slices[s][ch], slices[s][ch] + half);
    }
    p.recorder.stop();
    EXPECT_EQ (p.recorder.droppedSamples.load(), 0);

    const auto take = p.recorder.getLastTake();
    const auto mix = mireltest::readSoundFile (take.mix);
    ASSERT_EQ (mix.getNumSamples(), blocks * longBlock);
    float mixError = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            mixError = juce::jmax (mixError, std::abs (mix.getSample (ch, i) - stream[ch][(size_t) i]));
    EXPECT_LE (mixError, 1.0f / (1 << 22)) << "the stream within 24-bit steps";

    const juce::File files[] = { take.vocalProcessed, take.vocalDry, take.backing };
    for (int s = 0; s < 3; ++s)
    {
        const auto stem = mireltest::readSoundFile (files[s]);
        ASSERT_EQ (stem.getNumSamples(), blocks * longBlock) << files[s].getFileName();
        // One flag gathers the whole comparison, so a mismatch gives one failure per stem rather
        // than thousands. The second slice of block k starts at k * 8192 + 4096 in the file but at
        // k * 4096 in tail: for k = 2, at 20480 and 8192.
        bool same = true;
        for (int ch = 0; ch < stem.getNumChannels(); ++ch)
            for (int k = 0; k < blocks; ++k)
                for (int i = 0; i < half; ++i)
                    same = same && stem.getSample (ch, k * longBlock + half + i) == tail[s][ch][(size_t) (k * half + i)];
        EXPECT_TRUE (same) << files[s].getFileName() << ": the slice's buffer, sample for sample";
    }
}
