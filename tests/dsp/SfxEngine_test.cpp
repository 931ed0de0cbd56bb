/*
 * Drives the sound-effect engine from both of its sides: commands and samples go in as from the
 * message thread, and process is called directly as the audio callback would. Playback tests
 * compare rendered blocks with sums worked out by hand, and read each sample's useCount to see
 * which voices still hold it. Lifetime tests add weak pointers and a counting deleter to see when
 * and on which thread a sample is freed. Decoding tests feed written files, hand-built headers and
 * stored damaged files to the decoder, which must give either a finite, normalised stereo sample
 * or null with one fixed error text.
 */
#include "dsp/SfxEngine.h"
#include "support/TestEnv.h"
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace
{
using SamplePtr = SfxEngine::SamplePtr;
using Fn = std::function<float (int)>;

// Refusals are compared with this text exactly, so a change of wording in the engine has to be
// made here too.
const juce::String unsupportedText = "This file is not a supported audio file (WAV, MP3, FLAC, OGG, AIFF)";

// Builds a stereo sample directly, without the decoder, so neither peak normalisation nor the
// short fades alter the values. Without a right function the left one fills both channels.
SamplePtr makeSample (int length, double rate, const Fn& left, const Fn& right = {})
{
    auto s = std::make_shared<SfxEngine::Sample>();
    s->sampleRate = rate;
    s->buffer.setSize (2, length);
    for (int i = 0; i < length; ++i)
    {
        s->buffer.setSample (0, i, left (i));
        s->buffer.setSample (1, i, right ? right (i) : left (i));
    }
    return s;
}

// A constant level makes the output equal to the sum of the gains in effect, whatever the playback
// position. The default length is one second, longer than the blocks most voice tests render.
SamplePtr constantSample (float value, int length = 48000, double rate = 48000.0)
{
    return makeSample (length, rate, [value] (int) { return value; });
}

struct Block
{
    std::vector<float> left, right;
};

// The buffers start at zero and process adds into them, so the returned block is the engine's
// output alone. In mono the engine gets a null right pointer and b.right stays zero.
Block render (SfxEngine& engine, int numSamples, float masterGain = 1.0f, bool stereo = true)
{
    Block b { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    engine.process (b.left.data(), stereo ? b.right.data() : nullptr, numSamples, masterGain);
    return b;
}

//==============================================================================
// Voices and commands

TEST (SfxEngineVoices, RePressFadesTheOldVoiceOutOverTenMilliseconds)
{
    for (const double deviceRate : { 48000.0, 96000.0, 8000.0 /* counts as 48000 */ })
    {
        SCOPED_TRACE (deviceRate);
        const double effectiveRate = deviceRate > 8000.0 ? deviceRate : 48000.0;
        // Ten milliseconds are 480 samples at 48000 and 960 at 96000.
        const int fadeLength = (int) std::lround (effectiveRate * 0.01);

        SfxEngine engine;
        engine.prepare (deviceRate);
        // The sample has the engine's effective rate, so one output sample advances one frame, and
        // 200000 frames outlast both renders.
        auto sample = constantSample (0.5f, 200000, effectiveRate);
        engine.setSample (3, sample);

        engine.play (3, 1.0f);
        // play itself raises the count, before any block is rendered, so the sample is already
        // held while its command waits in the queue.
        EXPECT_EQ (sample->useCount.load(), 1);
        auto first = render (engine, 64);
        EXPECT_FLOAT_EQ (first.left[10], 0.5f);

        engine.play (3, 1.0f);
        // The extra 100 samples show the level after the fade, when the new voice is left alone.
        auto b = render (engine, fadeLength + 100);
        EXPECT_EQ (sample->useCount.load(), 1) << "the faded voice let go of the sample";

        for (int i = 0; i < fadeLength - 1; ++i)
        {
            // The fade has already taken one step at the first sample: with 480 steps, i = 0 gives
            // 479/480, so the two voices add up to about 0.99896. The new voice starts at full
            // level, without a fade-in.
            const float fade = 1.0f - (float) (i + 1) / (float) fadeLength;
            ASSERT_NEAR (b.left[(size_t) i], 0.5f + 0.5f * fade, 1e-4f) << "at " << i;
            ASSERT_NEAR (b.right[(size_t) i], 0.5f + 0.5f * fade, 1e-4f) << "at " << i;
        }
        // The old voice is gone from here on. The sample at fadeLength - 1, where the fade arrives
        // at zero, is in neither loop.
        for (int i = fadeLength; i < fadeLength + 100; ++i)
            ASSERT_NEAR (b.left[(size_t) i], 0.5f, 1e-6f) << "at " << i;

        // The slot reports the new voice, which started again from the beginning.
        EXPECT_NEAR (engine.getSlotProgress (3), (fadeLength + 100) / 200000.0f, 1e-6f);
    }
}

TEST (SfxEngineVoices, ThirteenthSoundTakesOverTheOldestVoiceWithoutFade)
{
    // Distinct levels per slot, exact in binary, so the sum tells which voices sound.
    auto level = [] (int slot) { return (float) (slot + 1) / 64.0f; };

    {
        SCOPED_TRACE ("thirteen pads");
        SfxEngine engine;
        engine.prepare (48000.0);
        std::vector<SamplePtr> samples;
        for (int s = 0; s < 13; ++s)
        {
            // The vector keeps a reference of its own, so the counts can still be read after the
            // engine has dropped a voice.
            samples.push_back (constantSample (level (s)));
            engine.setSample (s, samples.back());
        }

        for (int s = 0; s < 12; ++s)
            engine.play (s, 1.0f);
        // Rendering here starts the twelve voices before the thirteenth press arrives, and proves
        // that they sound together.
        auto full = render (engine, 32);
        float sum12 = 0.0f;
        for (int s = 0; s < 12; ++s)
            sum12 += level (s);
        // The levels 1/64 to 12/64 add up to 78/64, or 1.21875.
        EXPECT_FLOAT_EQ (full.left[5], sum12);

        engine.play (12, 1.0f);
        auto b = render (engine, 32);
        // Slot 0 was pressed first, so its 1/64 goes and slot 12 brings 13/64: 78/64 becomes
        // 90/64, or 1.40625. Checking the whole block rules out a fading remainder of the old
        // voice.
        const float expected = sum12 - level (0) + level (12);
        for (float x : b.left)
            ASSERT_FLOAT_EQ (x, expected);

        // The voice taken over gives up its count in the same block, and its slot reports -1, the
        // value for a slot that is not playing.
        EXPECT_EQ (samples[0]->useCount.load(), 0);
        EXPECT_EQ (samples[12]->useCount.load(), 1);
        EXPECT_EQ (engine.getSlotProgress (0), -1.0f);
        EXPECT_GT (engine.getSlotProgress (12), 0.0f);
        EXPECT_GT (engine.getSlotProgress (1), 0.0f);
    }

    {
        SCOPED_TRACE ("the oldest voice is still fading");
        SfxEngine engine;
        engine.prepare (48000.0);
        std::vector<SamplePtr> samples;
        for (int s = 0; s < 12; ++s)
        {
            samples.push_back (constantSample (level (s)));
            engine.setSample (s, samples.back());
        }

        // This voice has to be running before the second press, so that there is something to fade
        // and it is the oldest of them.
        engine.play (0, 1.0f);
        render (engine, 32);
        engine.play (0, 1.0f); // the first voice of slot 0 starts fading
        // Slot 0 now has two voices, one fading and one new, and these ten fill the remaining
        // places up to twelve.
        for (int s = 1; s <= 10; ++s)
            engine.play (s, 1.0f);
        engine.play (11, 1.0f); // 13th: takes over the fading voice

        auto b = render (engine, 32);
        // One full voice for each of slots 0 to 11 is expected, 78/64 in total. If the fading
        // voice had survived, the first samples would be higher by nearly 1/64.
        float expected = 0.0f;
        for (int s = 0; s < 12; ++s)
            expected += level (s);
        for (float x : b.left)
            ASSERT_FLOAT_EQ (x, expected);
        // The remaining count belongs to the second press of slot 0, which must not be the one
        // taken over.
        EXPECT_EQ (samples[0]->useCount.load(), 1);
    }
}

TEST (SfxEngineVoices, ResamplesToTheDeviceRate)
{
    // A ramp interpolates exactly, so each output sample shows where playback is.
    constexpr int length = 44100;
    // Frame i holds i / 44100, so an output value times 44100 is the source position it was read
    // from.
    auto ramp = makeSample (length, 44100.0, [] (int i) { return (float) i / length; });

    // The step is the number of source frames per output sample: 44100 / 48000 = 0.91875. A device
    // rate of 0 is expected to behave as 48000.
    struct Case { double deviceRate; double step; };
    for (const auto c : { Case { 48000.0, 0.91875 }, Case { 96000.0, 0.459375 }, Case { 22050.0, 2.0 },
                          Case { 44100.0, 1.0 }, Case { 0.0, 0.91875 } })
    {
        SCOPED_TRACE (c.deviceRate);
        SfxEngine engine;
        engine.prepare (c.deviceRate);
        engine.setSample (0, ramp);
        engine.play (0, 1.0f);

        // Even at a step of 2.0 this reaches source frame 9600, well inside the ramp, so the end
        // of the sound plays no part.
        auto b = render (engine, 4800);
        for (int i = 0; i < 4800; i += 37)
            ASSERT_NEAR (b.left[(size_t) i], (float) (i * c.step / length), 1e-5f) << "at " << i;

        // Progress is the fraction of the source consumed, not of the output: at 48000, 4800 *
        // 0.91875 / 44100 = 0.1.
        EXPECT_NEAR (engine.getSlotProgress (0), (float) (4800 * c.step / length), 1e-6f);
    }
}

TEST (SfxEngineVoices, GainsAndMonoOutput)
{
    SfxEngine engine;
    engine.prepare (48000.0);
    // Different levels on the two sides would reveal swapped channels, and make the mono mix
    // distinguishable from either side alone.
    auto sample = makeSample (48000, 48000.0, [] (int) { return 0.5f; }, [] (int) { return 0.25f; });
    engine.setSample (0, sample);
    engine.play (0, 0.5f);

    // Adds into what is there, never clears.
    Block stereo { std::vector<float> (16, 1.0f), std::vector<float> (16, -1.0f) };
    // The press gain of 0.5 and the master gain of 0.8 multiply, so the left side rises by 0.5 *
    // 0.4 = 0.2 to 1.2 and the right by 0.1 to -0.9.
    engine.process (stereo.left.data(), stereo.right.data(), 16, 0.8f);
    EXPECT_FLOAT_EQ (stereo.left[3], 1.0f + 0.5f * 0.5f * 0.8f);
    EXPECT_FLOAT_EQ (stereo.right[3], -1.0f + 0.25f * 0.5f * 0.8f);

    auto mono = render (engine, 16, 0.8f, false);
    // Mono output is the average of both channels, with the same gains applied: 0.375 * 0.4 =
    // 0.15.
    EXPECT_FLOAT_EQ (mono.left[3], (0.5f + 0.25f) * 0.5f * 0.5f * 0.8f);
    EXPECT_FLOAT_EQ (mono.right[3], 0.0f);
}

// A sound of N frames at the device's own rate gives N - 1 audible samples, as the last frame has
// no following one to interpolate towards.
TEST (SfxEngineVoices, SoundEndsAtItsLastSampleAndLetsGo)
{
    SfxEngine engine;
    engine.prepare (48000.0);

    auto shortSound = constantSample (0.25f, 100);
    engine.setSample (0, shortSound);
    engine.play (0, 1.0f);
    // The block is longer than the sound, so the voice ends in the middle of it and the rest must
    // stay untouched.
    auto b = render (engine, 256);
    for (int i = 0; i < 99; ++i)
        ASSERT_FLOAT_EQ (b.left[(size_t) i], 0.25f) << "at " << i;
    for (int i = 99; i < 256; ++i)
        ASSERT_EQ (b.left[(size_t) i], 0.0f) << "at " << i;
    EXPECT_EQ (shortSound->useCount.load(), 0);
    EXPECT_EQ (engine.getSlotProgress (0), -1.0f);

    // By the same rule a single frame gives no output at all. The voice still has to start, end
    // and let go of its count, or the sample could not be freed later.
    auto oneSample = constantSample (1.0f, 1);
    engine.setSample (1, oneSample);
    engine.play (1, 1.0f);
    auto c = render (engine, 8);
    for (float x : c.left)
        ASSERT_EQ (x, 0.0f);
    EXPECT_EQ (oneSample->useCount.load(), 0);
}

TEST (SfxEngineVoices, StopCommands)
{
    struct Case { std::uint8_t kind; int slot; std::vector<int> stopped; };
    const std::vector<Case> cases {
        { SfxEngine::kindStop, 1, { 1 } },
        { 7, 2, { 2 } },                        // unknown kinds stop one slot
        { SfxEngine::kindStopAll, 0, { 0, 1, 2 } },
        { SfxEngine::kindStop, 5, {} },         // nothing plays there
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        SfxEngine engine;
        engine.prepare (48000.0);
        std::vector<SamplePtr> samples;
        for (int s = 0; s < 3; ++s)
        {
            samples.push_back (constantSample (0.1f));
            // Setting a sample queues a stop for the slot, so it has to come before the play. In
            // the other order the stop would fade the new press.
            engine.setSample (s, samples.back());
            engine.play (s, 1.0f);
        }
        // The voices must be sounding before the command under test is posted, so that it meets
        // running voices and not queued plays.
        render (engine, 32);

        SfxEngine::Command cmd;
        cmd.kind = c.kind;
        cmd.slot = c.slot;
        cmd.gain = 0.0f;
        engine.postCommand (cmd);

        // Half of the 480-sample fade: a stopped slot already reports a negative progress here
        // although its voice is still audible.
        auto fading = render (engine, 240);
        for (int s = 0; s < 3; ++s)
        {
            const bool stopped = std::find (c.stopped.begin(), c.stopped.end(), s) != c.stopped.end();
            EXPECT_EQ (engine.getSlotProgress (s) < 0.0f, stopped) << "slot " << s;
        }
        // In the first sample a stopped voice stands at 479/480 of its level. Stopping all three
        // gives 0.1 * (3 - 3/480) = 0.299375, stopping none gives 0.3.
        EXPECT_NEAR (fading.left[0], 0.1f * (3.0f - (float) c.stopped.size() / 480.0f), 1e-5f);

        // This completes the fade, 720 samples after the command, and with it the stopped voices
        // release their counts.
        render (engine, 480);
        for (int s = 0; s < 3; ++s)
        {
            const bool stopped = std::find (c.stopped.begin(), c.stopped.end(), s) != c.stopped.end();
            EXPECT_EQ (samples[(size_t) s]->useCount.load(), stopped ? 0 : 1) << "slot " << s;
        }
    }
}

TEST (SfxEngineCommands, FullQueueDropsPlaysAndUndoesTheirCount)
{
    SfxEngine engine;
    engine.prepare (48000.0);
    auto sample = constantSample (0.1f);
    engine.setSample (0, sample);
    // Left in the queue, that stop would take a place of its own and one play fewer would fit.
    render (engine, 16); // takes setSample's stop command out of the queue

    // More presses than the queue can hold, with no block rendered between them to drain it.
    for (int i = 0; i < 300; ++i)
        engine.play (0, 1.0f);
    // One place of the ring stays free, so queueSize - 1 plays are accepted. A rejected play has
    // to take back the count it added, or the sample would look in use for good.
    EXPECT_EQ (sample->useCount.load(), SfxEngine::queueSize - 1);

    // One block takes the whole queue. Each press beyond the last free voice takes over an older
    // one, so at most numVoices counts can remain.
    render (engine, 16);
    EXPECT_EQ (sample->useCount.load(), SfxEngine::numVoices) << "taken-over voices let go at once";

    // The other voices are fading since the following press, and 1000 samples are more than the
    // 480 they need.
    render (engine, 1000);
    EXPECT_EQ (sample->useCount.load(), 1) << "only the newest press keeps playing";
}

TEST (SfxEngineCommands, SlotsOutsideTheRangeAndEmptySlotsAreIgnored)
{
    SfxEngine engine;
    engine.prepare (48000.0);

    auto stray = constantSample (1.0f);
    std::weak_ptr<SfxEngine::Sample> watch = stray;
    // The pointer is moved in so that the test keeps no owner. Had the engine stored or parked the
    // sample, the weak pointer would still be alive.
    engine.setSample (SfxEngine::numSlots, std::move (stray));
    EXPECT_TRUE (watch.expired()) << "an out-of-range slot just releases the sample";

    auto sample = constantSample (1.0f);
    engine.setSample (0, sample);
    engine.play (-1, 1.0f);
    engine.play (SfxEngine::numSlots, 1.0f);
    engine.play (1, 1.0f); // empty
    // No press reached slot 0 by wrapping or clamping its index.
    EXPECT_EQ (sample->useCount.load(), 0);

    auto b = render (engine, 16);
    for (float x : b.left)
        ASSERT_EQ (x, 0.0f);
    for (int s = 0; s < SfxEngine::numSlots; ++s)
        EXPECT_EQ (engine.getSlotProgress (s), -1.0f);
    EXPECT_EQ (engine.getSlotProgress (-1), -1.0f);
}

TEST (SfxEngineLifetime, ReplacedSampleIsParkedUntilTheAudioThreadLetsGo)
{
    SfxEngine engine;
    engine.prepare (48000.0);

    auto oldSound = constantSample (0.5f);
    std::weak_ptr<SfxEngine::Sample> oldWatch = oldSound;
    // Moving hands over the last outside reference, so from here on the weak pointer tells whether
    // the engine still owns the sample.
    engine.setSample (0, std::move (oldSound));
    engine.play (0, 1.0f);
    render (engine, 64);

    auto newSound = constantSample (0.25f);
    // Replacing a playing sample stops its voice with a fade, during which the old data is still
    // being read. The engine therefore has to keep it.
    engine.setSample (0, newSound);
    EXPECT_FALSE (oldWatch.expired()) << "still playing: parked, not freed";

    // At index 200 the fade stands at 1 - 201/480, so about 0.29 is left of the level 0.5.
    auto fading = render (engine, 240);
    EXPECT_LT (fading.left[200], 0.5f);
    EXPECT_GT (fading.left[200], 0.0f);
    EXPECT_FALSE (oldWatch.expired());

    render (engine, 480);
    // The voice has finished and its count is zero, yet the memory stays until the message thread
    // asks for it. Freeing inside process could block the audio callback.
    EXPECT_EQ (oldWatch.lock()->useCount.load(), 0);
    EXPECT_FALSE (oldWatch.expired()) << "the audio thread never frees";

    // The count is zero by now, which is the condition for this call to free the sample.
    engine.releaseParkedSamples();
    EXPECT_TRUE (oldWatch.expired());

    engine.play (0, 1.0f);
    auto b = render (engine, 16);
    EXPECT_FLOAT_EQ (b.left[4], 0.25f);

    // A sample that nobody plays is freed by the replacing call itself.
    std::weak_ptr<SfxEngine::Sample> newWatch = newSound;
    // With the test's own reference gone the slot is the owner that remains, and the voice is
    // known through useCount alone.
    newSound.reset();
    render (engine, 1000); // queue empty; voice still holds it
    // The stop and the render after it bring useCount back to zero, so the next call has no reason
    // to park the sample.
    engine.stopAll();
    render (engine, 1000);
    engine.setSample (0, nullptr);
    EXPECT_TRUE (newWatch.expired());
}

// The message thread loads, replaces and plays sounds while another thread runs the audio
// side. Every sample must be freed on the message thread and only once nothing uses it.
TEST (SfxEngineLifetime, StressLoadReplaceAndPlayAcrossThreads)
{
    const auto messageThread = std::this_thread::get_id();
    std::atomic<int> created { 0 }, freed { 0 }, freedOffThread { 0 }, freedInUse { 0 };

    // Makes a sample whose deleter records where and in what state it dies. The deleter runs on
    // whichever thread drops the last reference, so a release on the audio side would be counted
    // there.
    auto makeTracked = [&] (std::mt19937& rng)
    {
        // Lengths from a single frame up to 3000 make voices end by themselves all the time, in
        // the middle of blocks as well as at their edges.
        const int length = std::uniform_int_distribution<int> (1, 3000) (rng);
        const float value = std::uniform_real_distribution<float> (-0.7f, 0.7f) (rng);
        auto* s = new SfxEngine::Sample();
        s->sampleRate = rng() % 2 ? 44100.0 : 48000.0;
        s->buffer.setSize (2, length);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (s->buffer.getWritePointer (ch), value, length);
        ++created;
        return SamplePtr (s, [&] (SfxEngine::Sample* p)
        {
            if (std::this_thread::get_id() != messageThread)
                ++freedOffThread;
            // A count above zero at this point means that a queued play or a voice could still
            // read the memory about to be deleted.
            if (p->useCount.load() != 0)
                ++freedInUse;
            ++freed;
            delete p;
        });
    };

    // Declared after the counters and the factory, so it is destroyed before them and a deleter it
    // triggers still finds them alive.
    SfxEngine engine;
    engine.prepare (48000.0);

    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 };
    std::atomic<long> blocks { 0 };
    // This thread plays the part of the audio callback and is the sole caller of process until it
    // is joined.
    std::thread audio ([&]
    {
        std::vector<float> l (128), r (128);
        while (running.load())
        {
            // Needed for each block, because process adds into the buffers and the values would
            // otherwise pile up.
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            // Every fifth block has no right channel, so both output paths run against the same
            // changing voices.
            const bool mono = blocks.load() % 5 == 0;
            engine.process (l.data(), mono ? nullptr : r.data(), 128, 0.9f);
            for (float x : l)
                if (! std::isfinite (x))
                    ++nonFinite;
            if (++blocks % 16 == 0)
                std::this_thread::yield();
        }
    });

    // The seed fixes the sequence of choices, but the loop is bounded by time and the threads
    // interleave freely, so two runs are not identical.
    std::mt19937 rng (1234);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    while (std::chrono::steady_clock::now() < end)
    {
        const int slot = (int) (rng() % SfxEngine::numSlots);
        // Out of ten draws two set a sample, one clears a slot, one stops everything, one releases
        // parked samples, one stops a slot and four play.
        switch (rng() % 10)
        {
            case 0: case 1: engine.setSample (slot, makeTracked (rng)); break;
            case 2: engine.setSample (slot, nullptr); break;
            case 3: engine.stopAll(); break;
            case 4: engine.releaseParkedSamples(); break;
            case 5:
            {
                SfxEngine::Command c;
                c.kind = SfxEngine::kindStop;
                c.slot = slot;
                engine.postCommand (c);
                break;
            }
            default: engine.play (slot, 0.5f); break;
        }
        // A pause about once in 64 turns lets the audio side catch up, so the queue is met both
        // full and nearly empty.
        if (rng() % 64 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    running = false;
    // The join has to come first: afterwards this thread calls process itself, and two threads
    // must not do so at once.
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (nonFinite.load(), 0);

    // Let every command and voice finish, then empty the slots.
    engine.stopAll();
    std::vector<float> l (4096), r (4096);
    // The longest sound, 3000 frames at 44100, lasts about 3266 output samples at 48000. These two
    // blocks therefore outlast both the fades and any voice that runs to its end.
    engine.process (l.data(), r.data(), 4096, 1.0f);
    engine.process (l.data(), r.data(), 4096, 1.0f);
    // No releaseParkedSamples follows, so the equal totals below also require these calls to free
    // what was parked earlier.
    for (int s = 0; s < SfxEngine::numSlots; ++s)
        engine.setSample (s, nullptr);

    EXPECT_GT (created.load(), 1000);
    EXPECT_EQ (freed.load(), created.load()) << "everything freed once idle";
    EXPECT_EQ (freedOffThread.load(), 0);
    EXPECT_EQ (freedInUse.load(), 0);
}

//==============================================================================
// Decoding

juce::File fixtureFile (const juce::String& name)
{
    // The folder is shared by the decoding tests, so fixtures need distinct names unless they are
    // rewritten before use.
    auto dir = mireltest::testHome().getChildFile ("sfx-fixtures");
    dir.createDirectory();
    return dir.getChildFile (name);
}

// Writes frames of fn to file in the given format and returns false if the stream, the writer or
// the write fails. The writer is destroyed on return, which completes the file, so callers can
// read it straight away.
bool writeAudio (juce::AudioFormat& format, const juce::File& file, double rate, int channels, int bits,
                 int frames, const std::function<float (int ch, int i)>& fn)
{
    // A JUCE file stream appends to an existing file, so a leftover from an earlier run would end
    // up in front of the new data.
    file.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream> (file);
    if (! out->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), rate, (unsigned int) channels, bits, {}, 4));
    if (writer == nullptr)
        return false;
    // On success the writer owns the stream. Releasing it after the null check avoids a double
    // delete, while a failed creation leaves the stream with out.
    out.release();

    juce::AudioBuffer<float> buffer (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, fn (ch, i));
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

// Reads channels 0 and 1 without a check, so it needs a stereo sample. The larger of the two
// matters because one gain is applied to both sides.
float peakOf (const SfxEngine::Sample& s)
{
    return juce::jmax (s.buffer.getMagnitude (0, 0, s.buffer.getNumSamples()),
                       s.buffer.getMagnitude (1, 0, s.buffer.getNumSamples()));
}

SamplePtr decodeBytes (const juce::MemoryBlock& bytes, juce::String& error, double maxSeconds = 60.0)
{
    // The stream keeps its own copy of the bytes, so it does not depend on the caller's block.
    return SfxEngine::decodeSample (std::make_unique<juce::MemoryInputStream> (bytes, true), error, maxSeconds);
}

TEST (SfxDecode, ReadsEveryFormatAsNormalisedStereo)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // The formats are held by pointer, so the objects above have to outlive the table.
    struct Case { juce::AudioFormat* format; const char* ext; double rate; int channels; int bits; bool lossy; };
    const std::vector<Case> cases {
        { &wav, "wav", 44100.0, 2, 16, false },
        { &wav, "wav", 22050.0, 1, 24, false },
        { &wav, "wav", 48000.0, 2, 32, false },
        { &aiff, "aiff", 48000.0, 2, 16, false },
        { &flac, "flac", 44100.0, 2, 24, false },
        { &flac, "flac", 16000.0, 1, 16, false },
        { &ogg, "ogg", 44100.0, 2, 32, true },
        { &ogg, "ogg", 22050.0, 1, 32, true },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.ext) + "-" + juce::String ((int) c.rate) + "-" + juce::String (c.channels);
        SCOPED_TRACE (name);
        const int frames = (int) (c.rate / 2);
        // Left peaks at 0.5; right is the left at -1/2.
        auto source = [&] (int ch, int i)
        {
            // The left peak of 0.5 calls for a gain of 0.7 / 0.5 = 1.4, which brings the right
            // side, peaking at 0.25, to 0.35.
            const float x = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * i / c.rate);
            return ch == 0 ? x : -0.5f * x;
        };
        const auto file = fixtureFile (name + "." + c.ext);
        ASSERT_TRUE (writeAudio (*c.format, file, c.rate, c.channels, c.bits, frames, source));

        // A text left over from an earlier failure has to be cleared by a successful load.
        juce::String error = "stale";
        auto s = SfxEngine::loadSampleFile (file, error, 60.0);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (s->buffer.getNumChannels(), 2);
        EXPECT_EQ (s->buffer.getNumSamples(), frames);
        EXPECT_EQ (s->sampleRate, c.rate);
        EXPECT_EQ (s->useCount.load(), 0);
        EXPECT_NEAR (peakOf (*s), 0.7f, 1e-5f);

        const float* l = s->buffer.getReadPointer (0);
        const float* r = s->buffer.getReadPointer (1);
        EXPECT_EQ (l[0], 0.0f) << "fade-in starts at silence";
        EXPECT_EQ (r[0], 0.0f);

        // Away from the fades the sound is the source scaled to the new peak.
        const float tolerance = c.lossy ? 0.05f : 2e-3f;
        // Holds the worst deviation over both channels, so one assertion covers the whole stretch.
        // The lossy format gets a wider limit.
        double err = 0.0;
        // The middle half is far from the fades of a few milliseconds at either end.
        for (int i = frames / 4; i < frames * 3 / 4; ++i)
        {
            const float gainL = 0.7f / 0.5f;
            err = std::max (err, (double) std::abs (l[i] - source (0, i) * gainL));
            // A mono file has no channel 1 of its own, so the right side is expected to equal the
            // scaled left one.
            const float expectedR = c.channels == 1 ? source (0, i) * gainL : source (1, i) * gainL;
            err = std::max (err, (double) std::abs (r[i] - expectedR));
        }
        EXPECT_LT (err, tolerance);

        if (c.channels == 1)
        {
            // The comparison is exact and covers the fades too, so they must treat both sides
            // alike.
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (l[i], r[i]) << "mono is copied to both channels";
        }
    }
}

TEST (SfxDecode, LongFilesAreCutAtTheLimitWithTheirFade)
{
    constexpr double rate = 22050.0;
    const auto file = fixtureFile ("ninety-seconds.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeAudio (wav, file, rate, 1, 16, (int) (90 * rate), [] (int, int) { return 0.25f; }));

    // The limit is a maximum, not a target length: 600 seconds leave all 1984500 frames of the
    // file, while 60 keep 1323000 and 0.5 keep 11025.
    struct Case { double maxSeconds; int frames; };
    for (const auto c : { Case { 60.0, (int) (60 * rate) }, Case { 600.0, (int) (90 * rate) }, Case { 0.5, 11025 } })
    {
        SCOPED_TRACE (c.maxSeconds);
        juce::String error;
        auto s = SfxEngine::loadSampleFile (file, error, c.maxSeconds);
        ASSERT_NE (s, nullptr) << error;
        const int n = s->buffer.getNumSamples();
        ASSERT_EQ (n, c.frames);

        const int ramp = (int) (rate * 0.004); // 88 samples
        // The file is mono, so channel 1 is the copy, and its fades are checked along with its
        // level.
        const float* x = s->buffer.getReadPointer (1);
        EXPECT_EQ (x[0], 0.0f);
        EXPECT_NEAR (x[ramp], 0.7f, 1e-6f);
        EXPECT_NEAR (x[n - ramp - 1], 0.7f, 1e-6f) << "untouched before the fade-out";
        // Halfway down the ramp the level is about 0.35.
        EXPECT_LT (x[n - ramp / 2], 0.4f);
        // The last step is at most 0.7 / 88, about 0.008. A cut made after the fade would leave
        // the full 0.7 here.
        EXPECT_LT (x[n - 1], 0.7f / ramp + 1e-6f) << "fade-out ends at the new end";
        for (int i = n - ramp + 1; i < n; ++i)
            ASSERT_LT (x[i], x[i - 1]);
    }
}

TEST (SfxDecode, PeakNormalisation)
{
    juce::WavAudioFormat wav;

    // The gain is 0.7 over the larger absolute peak. For 0.1 and -0.4 it is 1.75, giving 0.175 and
    // -0.7, so the balance and the sign survive. Silence has no peak to divide by and has to stay
    // zero.
    struct Case { const char* name; float left; float right; float expectedLeft; float expectedRight; };
    const std::vector<Case> cases {
        { "quiet", 0.01f, 0.01f, 0.7f, 0.7f },
        { "loud", 0.99f, 0.5f, 0.7f, 0.7f * 0.5f / 0.99f },
        { "peak on the right", 0.1f, -0.4f, 0.7f * 0.25f, -0.7f },
        { "silent", 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixtureFile (juce::String ("norm-") + c.name + ".wav");
        // With 16 bits the rounding of a stored sample could alone reach 1.5e-5, more than the
        // tolerance used below, hence 32.
        ASSERT_TRUE (writeAudio (wav, file, 48000.0, 2, 32, 4800,
                                 [&] (int ch, int) { return ch == 0 ? c.left : c.right; }));
        juce::String error;
        auto s = SfxEngine::loadSampleFile (file, error, 60.0);
        ASSERT_NE (s, nullptr) << error;
        // Frame 2400 is the middle of the file, away from the fades.
        EXPECT_NEAR (s->buffer.getSample (0, 2400), c.expectedLeft, 1e-5f);
        EXPECT_NEAR (s->buffer.getSample (1, 2400), c.expectedRight, 1e-5f);
        // Dividing zero by a zero peak would give a NaN in the silent case.
        EXPECT_TRUE (std::isfinite (s->buffer.getSample (0, 0)));
    }
}

//==============================================================================
// Bad input

void put16 (juce::MemoryOutputStream& out, int v) { out.writeShort ((short) v); }
// The cast keeps the bit pattern, so lengths and rates above 2^31 reach the file unchanged, in the
// little-endian order that RIFF uses.
void put32 (juce::MemoryOutputStream& out, juce::uint32 v) { out.writeInt ((int) v); }

// A plain PCM WAV header that claims dataBytes of audio, followed by realBytes of it.
juce::MemoryBlock craftedWav (juce::uint32 rate, int channels, int bits, juce::uint32 dataBytes, int realBytes,
                              int format = 1)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // Adding 36 to a claim such as 0xfffffff0 would wrap round to 20, so the largest claims get
    // the largest size instead.
    put32 (out, dataBytes > 0xffffff00u ? 0xffffffffu : 36u + dataBytes);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    put32 (out, 16);
    put16 (out, format);
    put16 (out, channels);
    put32 (out, rate);
    // The product is formed in 64 bits because 65535 channels of 65535 bits overflow an int.
    // Divided by 8 it fits 32 bits again.
    const auto frameBytes = (juce::uint32) ((juce::int64) channels * bits / 8);
    put32 (out, rate * frameBytes);
    // The header field has 16 bits, so 65535 channels of 2 bytes, 131070 in all, are stored as
    // 65534.
    put16 (out, (int) (frameBytes & 0xffff));
    put16 (out, bits);
    out.write ("data", 4);
    put32 (out, dataBytes);
    // The alternating bytes are not silence, and read as 32-bit floats they give a finite value of
    // about 6.
    for (int i = 0; i < realBytes; ++i)
        out.writeByte ((char) (i % 2 ? 0x40 : 0xc0));
    return out.getMemoryBlock();
}

// An AIFF file written by JUCE with its 80-bit sample rate replaced.
juce::MemoryBlock aiffWithRate (double rate)
{
    juce::AiffAudioFormat aiff;
    const auto file = fixtureFile ("rate-patch.aiff");
    writeAudio (aiff, file, 44100.0, 1, 16, 4410, [] (int, int i) { return (i % 50) / 100.0f; });
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

    auto* start = static_cast<juce::uint8*> (bytes.getData());
    auto* comm = std::search (start, start + bytes.getSize(), "COMM", "COMM" + 4);
    if (comm == start + bytes.getSize())
        return {};
    // Skips the chunk's 8-byte header, then 2 bytes of channel count, 4 of frame count and 2 of
    // sample size, to reach the rate.
    auto* p = comm + 8 + 2 + 4 + 2;

    int exponent = 0;
    const double mantissa = std::frexp (rate, &exponent); // rate = mantissa * 2^exponent, 0.5 <= mantissa < 1
    // The mantissa is at least one half, so the top bit of the 64 is set, as the format requires
    // with its explicit leading one.
    const auto bits = (juce::uint64) std::ldexp (mantissa, 64);
    // The stored exponent is for a mantissa from 1 to 2, one less than frexp gives. For 48000 the
    // exponent is 16, so 16398 or 0x400E is stored, followed by the mantissa bytes 0xBB 0x80 and
    // zeros.
    const int biased = 16383 + exponent - 1;
    p[0] = (juce::uint8) (biased >> 8);
    p[1] = (juce::uint8) biased;
    // AIFF is big-endian, so the highest byte goes first.
    for (int i = 0; i < 8; ++i)
        p[2 + i] = (juce::uint8) (bits >> (56 - 8 * i));
    return bytes;
}

// Silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono), then junk, so the stream's
// estimated length runs past its last frame and the decoder fails part-way.
juce::MemoryBlock silentMp3 (int junkBytes)
{
    juce::MemoryOutputStream out;
    for (int f = 0; f < 40; ++f)
    {
        const juce::uint8 header[] = { 0xff, 0xfb, 0x90, 0xc0 };
        out.write (header, 4);
        // A frame of this kind takes 144 * 128000 / 44100 = 417 bytes, rounded down, including the
        // 4 header bytes. A different length would put the next header where the decoder does not
        // look for it.
        out.writeRepeatedByte (0, 417 - 4);
    }
    out.writeRepeatedByte (0x11, (size_t) junkBytes);
    return out.getMemoryBlock();
}

TEST (SfxDecode, BadInputGivesTheOneErrorText)
{
    const auto text = [] (const char* s) { return juce::MemoryBlock (s, strlen (s)); };

    struct Case { const char* name; juce::MemoryBlock bytes; };
    // The limits are tried from just outside, with 7999 and 384001 for the rate and 9 for the
    // channels. Other rows combine extreme rates with huge lengths, where the arithmetic on header
    // values could overflow before anything is rejected.
    const std::vector<Case> cases {
        { "empty stream", {} },
        { "not audio", text ("just some text, not a sound at all") },
        { "rate below 8000", craftedWav (7999, 1, 16, 2000, 2000) },
        { "rate 4000", craftedWav (4000, 2, 16, 2000, 2000) },
        { "rate above 384000", craftedWav (384001, 1, 16, 2000, 2000) },
        { "rate 2^31", craftedWav (0x80000000u, 2, 16, 0xfffffff0u, 64) },
        { "rate 2^31-1", craftedWav (0x7fffffffu, 2, 16, 0xfffffff0u, 64) },
        { "rate 10^9", craftedWav (1000000000u, 1, 8, 100, 100) },
        { "no audio data", craftedWav (48000, 2, 16, 0, 0) },
        { "huge length, no data", craftedWav (384000, 2, 32, 0xfffffff0u, 0, 3) },
        { "compressed wav kind", craftedWav (48000, 1, 4, 1000, 1000, 2) },
        { "aiff rate 1e9", aiffWithRate (1.0e9) },
        { "aiff rate 1e-3", aiffWithRate (1.0e-3) },
        { "9 channels", craftedWav (48000, 9, 16, 9 * 2 * 1000, 9 * 2 * 1000) },
        { "65535 channels", craftedWav (48000, 0xffff, 16, 4000, 4000) },
        { "65535 channels of 65535 bits", craftedWav (48000, 0xffff, 0xffff, 4000, 4000, 3) },
        { "12-bit samples", craftedWav (48000, 1, 12, 3000, 3000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts empty, so the text seen below must have been set by this call.
        juce::String error;
        auto s = decodeBytes (c.bytes, error, 600.0);
        EXPECT_EQ (s.get(), nullptr);
        EXPECT_EQ (error, unsupportedText);
    }

    {
        SCOPED_TRACE ("no stream");
        juce::String error;
        EXPECT_EQ (SfxEngine::decodeSample (nullptr, error, 60.0), nullptr);
        EXPECT_EQ (error, unsupportedText);
    }
    {
        SCOPED_TRACE ("missing file");
        juce::String error;
        EXPECT_EQ (SfxEngine::loadSampleFile (fixtureFile ("does-not-exist.wav"), error, 60.0), nullptr);
        EXPECT_EQ (error, unsupportedText);
    }
    {
        // A control for the junk case further down: it shows that these frames are valid and
        // silent by themselves.
        SCOPED_TRACE ("the same mp3 frames without the junk");
        juce::String error;
        auto s = decodeBytes (silentMp3 (0), error);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (s->sampleRate, 44100.0);
        EXPECT_EQ (peakOf (*s), 0.0f);
    }
    {
        // Together with the refused 9 channels this fixes the limit at 8. The 16000 bytes at 16
        // per frame make 1000 frames.
        SCOPED_TRACE ("8 channels are read, as their first two");
        juce::String error;
        auto s = decodeBytes (craftedWav (48000, 8, 16, 8 * 2 * 1000, 8 * 2 * 1000), error);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (s->buffer.getNumSamples(), 1000);
    }
    {
        SCOPED_TRACE ("mp3 frames followed by junk: the frames are read");
        juce::String error;
        auto s = decodeBytes (silentMp3 (20000), error);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (peakOf (*s), 0.0f);
    }
    {
        // Shows that the patching leaves a valid file, so the two refused AIFF rows above fail
        // because of their rates.
        SCOPED_TRACE ("the patched aiff is fine at its own rate");
        juce::String error;
        auto s = decodeBytes (aiffWithRate (32000.0), error);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (s->sampleRate, 32000.0);
    }
}

// Files that crashed, corrupted the heap or indexed past an array in the decoder.
TEST (SfxDecode, DamagedFilesFromFuzzingAreRefusedOrFinite)
{
    const auto seeds = mireltest::sourceDir().getChildFile ("tests/fuzz/seeds");
    auto files = seeds.getChildFile ("decode").findChildFiles (juce::File::findFiles, false);
    files.addArray (seeds.getChildFile ("decode-ub").findChildFiles (juce::File::findFiles, false));
    files.addArray (seeds.getChildFile ("mirel-dsp").findChildFiles (juce::File::findFiles, false, "*.wav"));
    // Without this a missing or moved seed folder would give an empty list and the loop would pass
    // without checking anything.
    ASSERT_GE (files.size(), 25);
    int refused = 0;
    for (const auto& f : files)
    {
        SCOPED_TRACE (f.getFileName());
        juce::String error;
        auto s = SfxEngine::loadSampleFile (f, error, 600.0);
        // Refusal and success are both accepted here. What counts is that the decoder survives,
        // gives the usual text when it refuses, and otherwise returns finite samples.
        if (s == nullptr)
        {
            EXPECT_EQ (error, unsupportedText);
            ++refused;
            continue;
        }
        for (int ch = 0; ch < s->buffer.getNumChannels(); ++ch)
            for (int i = 0; i < s->buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (s->buffer.getSample (ch, i)));
    }
    // Every file with 0xFFFF channels is among them.
    EXPECT_GE (refused, 4);
}

// A 16-bit mono AIFF of 48 kHz and 100 frames, then a chunk of the given type, stated length and
// bytes (padded to an even length).
juce::MemoryBlock aiffWithChunkAfterTheSound (const char* type, juce::uint32 statedLength, const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream out;
    const auto chunk = [&] (const char* t, juce::uint32 length) { out.write (t, 4); out.writeIntBigEndian ((int) length); };
    const int frames = 100;
    const auto size = (juce::uint32) body.getSize();
    // The outer size counts what really follows: 4 for the type, 26 for the format chunk, 216 for
    // the sound and 8 plus the padded body. It ignores statedLength, so the extra chunk's own
    // header is the one place that can lie.
    chunk ("FORM", 4 + 8 + 18 + 8 + 8 + frames * 2 + 8 + size + (size & 1));
    out.write ("AIFF", 4);
    chunk ("COMM", 18);
    out.writeShortBigEndian (1);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian (16);
    const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    out.write (rate48k, 10);
    chunk ("SSND", 8 + frames * 2);
    // The offset and block size of the sound chunk, both zero, account for the 8 in its length.
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    for (int i = 0; i < frames; ++i)
        out.writeShortBigEndian ((short) (i * 100));
    chunk (type, statedLength);
    out.write (body.getData(), body.getSize());
    // Chunks start at even offsets, and the padding byte is not part of the stated length.
    if ((size & 1) != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// An instrument chunk that says it is 4 GiB long.
juce::MemoryBlock aiffWithAHugeInstrumentChunk() { return aiffWithChunkAfterTheSound ("INST", 0xfffffff0u, juce::MemoryBlock (4, true)); }

TEST (SfxDecode, AnInstrumentChunkLongerThanTheFileIsRefused)
{
    // The sound in front of the chunk is complete, so the refusal is about the chunk's claim and
    // applies to the file as a whole.
    const auto bytes = aiffWithAHugeInstrumentChunk();
    juce::String error;
    auto s = decodeBytes (bytes, error, 600.0);
    EXPECT_EQ (s, nullptr);
    EXPECT_EQ (error, unsupportedText);
}

// An Apple Loops category chunk ("cate"): four bytes, then the given tag bytes.
juce::MemoryBlock aiffWithCategoryTags (const juce::MemoryBlock& tags)
{
    juce::MemoryBlock body (4, true);
    body.append (tags.getData(), tags.getSize());
    // The stated length is the true one, so in these files the content of the tags decides, not
    // the chunk's size.
    return aiffWithChunkAfterTheSound ("cate", (juce::uint32) body.getSize(), body);
}

// Tag records as the category chunk holds them: each text zero-padded to its record's size.
juce::MemoryBlock categoryTags (std::initializer_list<std::pair<const char*, size_t>> records, const char* tail = "")
{
    juce::MemoryBlock bytes;
    for (const auto& [text, size] : records)
    {
        juce::MemoryBlock record (size, true);
        // A text shorter than its record is ended by the zeros already there. One that fills the
        // record leaves no zero behind it, which some cases rely on.
        record.copyFrom (text, 0, juce::jmin (size, std::strlen (text)));
        bytes.append (record.getData(), record.getSize());
    }
    // The tail goes in without a terminating zero, so it ends exactly where the chunk does.
    bytes.append (tail, std::strlen (tail));
    return bytes;
}

// JUCE's reader of the category tags reads past the chunk where a tag is cut off in its first
// three bytes or has no terminating zero, and past its text's allocation where a tag is not
// UTF-8: such files are refused, well-formed tags still read.
TEST (SfxDecode, CategoryTagsThatTheReaderWouldReadPastAreRefused)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock tags;
        bool readable;
    };
    // The tails "xx" and "Pe" have the same length, but the first cannot begin a tag and is
    // harmless while the second can. Readable rows guard against a check that refuses too much.
    const Case cases[] = {
        { "two tags of 50 bytes", categoryTags ({ { "Percussion", 50 }, { "Drums", 50 } }), true },
        { "a genre of 118 bytes, then a tag", categoryTags ({ { "Jazz", 118 }, { "Piano", 50 } }), true },
        { "no tags", {}, true },
        { "a genre cut short", categoryTags ({ { "Jazz", 60 } }), true },
        { "two bytes after the last tag that cannot begin one", categoryTags ({ { "Percussion", 50 } }, "xx"), true },
        { "a tag cut off after two bytes", categoryTags ({ { "Percussion", 50 } }, "Pe"), false },
        { "a tag cut off after one byte", categoryTags ({ { "Percussion", 50 } }, "P"), false },
        { "a tag without its zero", categoryTags ({ { "Percussion", 50 } }, "Drums"), false },
        { "a tag that is not UTF-8", categoryTags ({ { "Per\xff\xfe\xfd\xc3", 50 } }), false },
        { "a tag in UTF-8", categoryTags ({ { "Tr\xe1\xbb\x91ng", 50 } }), true },
        { "a tag that fills its chunk", categoryTags ({ { "Percussionxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 50 } }), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        auto s = decodeBytes (aiffWithCategoryTags (c.tags), error, 600.0);
        if (c.readable)
        {
            ASSERT_NE (s, nullptr) << error;
            EXPECT_EQ (s->sampleRate, 48000.0);
        }
        else
        {
            EXPECT_EQ (s, nullptr);
            EXPECT_EQ (error, unsupportedText);
        }
    }
}

// A short 16-bit WAV followed by a chunk that JUCE's reader allocates by its stated length.
juce::MemoryBlock wavWithAHugeChunk (const char* type)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The parts are 4 bytes for the type, 24 for the format chunk, 208 for the sound and 12 for
    // the last chunk, so the outer size of 248 is true and the lie is confined to the chunk below.
    out.writeInt (4 + 24 + 8 + 200 + 8 + 4);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (8000);
    out.writeInt (16000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (200);
    for (int i = 0; i < 100; ++i)
        out.writeShort ((short) (i * 100));
    out.write (type, 4);
    // Almost 4 GiB are stated, while the 4 bytes written next are the whole content.
    out.writeInt ((int) 0xfffffff0u);
    out.writeInt (0);
    return out.getMemoryBlock();
}

TEST (SfxDecode, AWavChunkLongerThanTheFileIsRefused)
{
    // Names are written as exactly four bytes, hence the space that fills up the cue chunk's name.
    for (const char* type : { "bext", "smpl", "inst", "INST", "cue " })
    {
        juce::String error;
        EXPECT_EQ (decodeBytes (wavWithAHugeChunk (type), error, 600.0), nullptr) << type;
        EXPECT_EQ (error, unsupportedText) << type;
    }
}

// Returns the number after key in the process status, in kB, or -1 if the file or the key is
// missing. The key should include its colon, as it is matched as a prefix and the number is read
// right behind it.
long long statusKb (const char* key)
{
    std::ifstream in ("/proc/self/status");
    std::string line;
    while (std::getline (in, line))
        if (line.rfind (key, 0) == 0)
            return std::atoll (line.c_str() + strlen (key));
    return -1;
}

// Resets the peak resident size (VmHWM); false where the kernel does not allow it.
bool resetPeakMemory()
{
    // Writing 5 asks Linux to reset the peak. The temporary stream closes at the end of the
    // statement, so the request has been sent before the values are read.
    std::ofstream ("/proc/self/clear_refs") << "5";
    const auto rss = statusKb ("VmRSS:"), peak = statusKb ("VmHWM:");
    // A peak within 1 MiB of the current size shows that the reset worked. Missing values come
    // back as -1 and count as a failure.
    return rss > 0 && peak > 0 && peak - rss < 1024;
}

TEST (SfxDecode, CraftedLengthsAllocateOnlyWhatTheFileHolds)
{
    // claimed goes into the header and real is the number of bytes that follow it.
    struct Case { const char* name; juce::uint32 rate; int channels; int bits; juce::uint32 claimed; int real; };
    const std::vector<Case> cases {
        { "8-bit mono at 384 kHz", 384000, 1, 8, 0xfffffff0u, 40 },
        { "16-bit stereo", 48000, 2, 16, 0xfffffff0u, 400 },
        { "float stereo at 192 kHz", 192000, 2, 32, 0x7ffffff0u, 800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = craftedWav (c.rate, c.channels, c.bits, c.claimed, c.real, c.bits == 32 ? 3 : 1);

        // The reset comes before the baseline is read, and the input is already built, so the
        // growth measured is that of decoding.
        const bool canMeasure = resetPeakMemory();
        const auto rssBefore = statusKb ("VmRSS:");
        juce::String error;
        auto s = decodeBytes (bytes, error, 600.0);
        // Read before the assertions, so their own work is not counted.
        const auto peakAfter = statusKb ("VmHWM:");

        ASSERT_NE (s, nullptr) << error;
        // The rows give 40 / 1 = 40, 400 / 4 = 100 and 800 / 8 = 100 frames.
        const int realFrames = c.real / (c.channels * c.bits / 8);
        EXPECT_EQ (s->buffer.getNumSamples(), realFrames) << "bounded by the stream, not the header";
        if (canMeasure)
        {
            // The limit is 16 MiB. Believing the first header up to the 600 seconds allowed would
            // take 384000 * 600 frames of two floats, about 1.8 GB.
            EXPECT_LT (peakAfter - rssBefore, 16 * 1024) << "peak memory grew by " << peakAfter - rssBefore << " kB";
        }
    }
}

TEST (SfxDecode, OggThroughTheSystemVorbisLibrary)
{
    // Sounds embedded in the program.
    int embedded = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String original (BinaryData::originalFilenames[i]);
        if (! original.endsWithIgnoreCase (".ogg"))
            continue;
        SCOPED_TRACE (original);
        int size = 0;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        juce::String error;
        // The embedded data lives as long as the program, so the stream refers to it without a
        // copy.
        auto s = SfxEngine::decodeSample (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false),
                                          error, 600.0);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_GT (s->buffer.getNumSamples(), 0);
        EXPECT_NEAR (peakOf (*s), 0.7f, 1e-4f);
        // Counted so that a run without the encoder can tell whether anything was checked at all.
        ++embedded;
    }

    // A file made by the system's own encoder, as the embedded sounds are.
    const juce::File oggenc ("/usr/bin/oggenc");
    if (! oggenc.existsAsFile())
    {
        // With embedded sounds already decoded the test has done part of its work and passes. It
        // is marked as skipped when there was nothing to decode.
        if (embedded == 0)
            GTEST_SKIP() << "no embedded sounds and no oggenc";
        return;
    }

    const auto source = fixtureFile ("tone-for-oggenc.wav");
    const auto encoded = fixtureFile ("tone-by-oggenc.ogg");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeAudio (wav, source, 32000.0, 2, 16, 16000,
                             [] (int ch, int i) { return (ch ? 0.2f : 0.4f) * (float) std::sin (i * 0.05); }));
    juce::ChildProcess encoder;
    ASSERT_TRUE (encoder.start (juce::StringArray { oggenc.getFullPathName(), "-Q", "-o",
                                                    encoded.getFullPathName(), source.getFullPathName() }));
    // The wait is limited to a minute, and the exit code below is checked before the encoded file
    // is used.
    encoder.waitForProcessToFinish (60000);
    ASSERT_EQ (encoder.getExitCode(), 0u);

    juce::String error;
    auto s = SfxEngine::loadSampleFile (encoded, error, 600.0);
    ASSERT_NE (s, nullptr) << error;
    EXPECT_EQ (s->sampleRate, 32000.0);
    // The length has to be exact although the format is lossy: half a second at 32000 is 16000
    // frames.
    EXPECT_EQ (s->buffer.getNumSamples(), 16000);
    EXPECT_NEAR (peakOf (*s), 0.7f, 1e-4f);
    // The source has 0.2 on the right and 0.4 on the left. One common gain keeps that ratio of
    // 0.5, and the middle half avoids the fades.
    EXPECT_NEAR (s->buffer.getMagnitude (1, 4000, 8000) / s->buffer.getMagnitude (0, 4000, 8000), 0.5f, 0.05f);
}

} // namespace
