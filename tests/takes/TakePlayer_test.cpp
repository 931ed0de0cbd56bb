/*
 * Checks a take player against real WAV stems written to temporary folders. Most tests follow one
 * path: a Take writes stems, load or loadFile opens them, prepare sets the rate and block size,
 * and blocks are then drawn with renderNextBlock. Since the player reads ahead of playback, the
 * helpers wait on framesReady before drawing a block, or a late read would pass for silence. The
 * tests about stalls and threads skip that wait inside their loops and sleep between blocks
 * instead, as a device's callback would pace them.
 */
#include "takes/TakePlayer.h"

#include "dsp/CheckedAudioReader.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// Also turns seconds into frame indices when the preview is compared with the export, so it has to
// match the 48000.0 given to prepare there.
constexpr double takeRate = 48000.0;

juce::AudioBuffer<float> tone (int frames, double hz, float amp, double rate = takeRate)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, amp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

// With a flat input, one output sample is enough to read the gain: 0.5 in and 0.25 out means a
// gain of 0.5.
juce::AudioBuffer<float> constant (int frames, float v)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), v, frames);
    return b;
}

// A take folder made of the named stems.
struct Take
{
    void add (const char* name, const juce::AudioBuffer<float>& b, double rate = takeRate, int bits = 32)
    {
        mireltest::saveWav (folder.folder.getChildFile (name), b, rate, bits);
    }
    // Resolved afresh on each call, so the stems have to be added before it.
    TakeFiles files() const { return resolveTakeFiles (folder.folder); }
    mireltest::ScopedTempFolder folder { "mirel-take-preview" };
};

// A take of a constant "Mix.wav" at 0.5, loaded into a player prepared at 48 kHz.
struct LoadedTake
{
    // The result of load is kept in a field because a gtest ASSERT returns from its function and
    // cannot be used in a constructor; each test asserts it first.
    LoadedTake (int frames, int block)
    {
        take.add ("Mix.wav", constant (frames, 0.5f));
        player.prepare (48000.0, block);
        loaded = player.load (take.files());
    }
    Take take;
    // Declared after the take, so it is destroyed first, while the folder object its files came
    // from still exists.
    TakePlayer player;
    bool loaded = false;
};

struct Rendered
{
    std::vector<float> left, right;
};

// Waits up to 4 s for the reader to have the next frames ready, as blocks that come at the audio
// rate find them: blocks made at once outrun it, and it then starts reading further ahead.
void waitForFrames (TakePlayer& player, int frames)
{
    // Running out of rounds is not reported: the caller goes on, and the missing frames show up in
    // what it renders.
    for (int wait = 0; wait < 4000 && player.framesReady() < frames; ++wait)
    {
        player.catchUpReading();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// Renders frames in blocks, each once the read-ahead holds enough for it (so nothing plays as
// silence for want of data).
Rendered renderReady (TakePlayer& player, int frames, int block)
{
    Rendered out;
    std::vector<float> l ((size_t) block), r ((size_t) block);
    for (int done = 0; done < frames; done += block)
    {
        // The margin of two mix blocks covers frames the mixer takes beyond the block asked for.
        // With a mixBlock of 256, a block of 480 waits for 992 ready frames.
        waitForFrames (player, block + 2 * TakePlayer::MixedSource::mixBlock);
        // The last block may be shorter: 1000 frames in blocks of 480 come as 480, 480 and 40. The
        // result therefore has exactly the asked number of frames, and tests can index it
        // directly.
        const int n = std::min (block, frames - done);
        // On false the player leaves the buffers alone, so they still hold the previous block;
        // clearing them makes such a block count as silence.
        if (! player.renderNextBlock (l.data(), r.data(), n, true))
            std::fill (l.begin(), l.end(), 0.0f), std::fill (r.begin(), r.end(), 0.0f);
        out.left.insert (out.left.end(), l.begin(), l.begin() + n);
        out.right.insert (out.right.end(), r.begin(), r.begin() + n);
    }
    return out;
}

// The end is cut to the vector's size, so the default means "to the last sample", and an empty
// range gives 0.
float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// 4096 frames are about 85 ms at 48 kHz, more than any single block these tests draw.
void waitForData (TakePlayer& player)
{
    waitForFrames (player, 4096);
}

// A stream whose reads (once the header is read) sleep first, as a stalled disk does.
class SlowStream : public juce::InputStream
{
public:
    // The flag is held by reference and must outlive the stream; the test declares it before the
    // player, so the player and its reader go first.
    SlowStream (const juce::File& file, std::atomic<bool>& slowFlag) : in (file), slow (slowFlag) {}
    juce::int64 getTotalLength() override { return in.getTotalLength(); }
    bool isExhausted() override { return in.isExhausted(); }
    int read (void* dest, int bytes) override
    {
        // Looked up on every read, so the test can turn the stall on and off while the stream is
        // in use.
        if (slow.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
        return in.read (dest, bytes);
    }
    juce::int64 getPosition() override { return in.getPosition(); }
    bool setPosition (juce::int64 p) override { return in.setPosition (p); }

private:
    juce::FileInputStream in;
    std::atomic<bool>& slow;
};
} // namespace

TEST (TakePlayer, PreviewEqualsTheExportFromTheStartAndAfterASeek)
{
    // Five seconds at 48 kHz. The edits below are spread over it: fade-in to 0.5 s, silence from
    // 1.0 to 1.5 s, a region from 2.5 to 3.5 s and the fade-out over the last second.
    const int frames = 240000;
    Take take;
    take.add ("Vocal (processed).wav", mireltest::stereoNoise (frames, 0.3f, 1));
    take.add ("Backing.wav", mireltest::stereoNoise (frames, 0.2f, 2));
    const auto files = take.files();
    TakeAudio audio;
    juce::String error;
    ASSERT_TRUE (loadTakeAudio (audio, files, error, {}, {})) << error;
    TakeEdit edit;
    edit.fadeIn = 0.5;
    edit.fadeOut = 1.0;
    edit.silences = { { 1.0, 1.5 } };
    edit.regions = { { 2.5, 3.5, -6.0f, 4.0f, 0.0f, 0.0f } };
    const auto plan = buildTakeMixPlan (edit, audio, 0.0f);
    // Makes sure the edits reached the plan; without them the comparison would prove much less.
    ASSERT_EQ (plan.silenceCount, 1);
    ASSERT_EQ (plan.regionCount, 1);

    std::vector<float> exportL, exportR;
    ASSERT_TRUE (writeTakeMix (files, plan, audio, [&] (const float* l, const float* r, int n) {
        exportL.insert (exportL.end(), l, l + n);
        exportR.insert (exportR.end(), r, r + n);
        return true;
    }, {}, error)) << error;
    // The loop below reads the export at start + i, which is in range only if the export has the
    // full length.
    ASSERT_EQ ((int) exportL.size(), frames);

    TakePlayer player;
    player.prepare (48000.0, 480);
    ASSERT_TRUE (player.load (files));
    EXPECT_EQ (player.lineCount, 2);
    player.setMixPlan (plan);
    // The second start, 2.0 s, lies after the silence and before the region, so a plan applied
    // from the wrong frame after a seek would show.
    for (double from : { 0.0, 2.0 })
    {
        SCOPED_TRACE (from);
        player.setPosition (from);
        player.play();
        const int start = (int) (from * takeRate);
        // Stops 4800 frames (0.1 s) before the end: 235200 frames from 0.0 and 139200 from 2.0,
        // both whole numbers of 480-frame blocks.
        const auto got = renderReady (player, frames - start - 4800, 480);
        double worst = 0.0;
        for (size_t i = 0; i < got.left.size(); ++i)
            worst = std::max ({ worst, (double) std::abs (got.left[i] - exportL[start + i]),
                                (double) std::abs (got.right[i] - exportR[start + i]) });
        EXPECT_LE (worst, 1.0e-6);
        // Two silent signals would also agree, so the preview has to be audible too.
        EXPECT_GT (peakOf (got.left), 0.1f);
        player.transport.stop();
    }
}

TEST (TakePlayer, ATakeAtAnotherRatePlaysAtItsOwnPitch)
{
    Take take;
    // Two seconds at 48 kHz, played at 44.1 kHz. Without rate conversion the tone would come out
    // at 1000 x 44100 / 48000 = 918.75 Hz, far outside the tolerance of 1 Hz.
    take.add ("Mix.wav", tone (96000, 1000.0, 0.5f));
    TakePlayer player;
    player.prepare (44100.0, 441);
    ASSERT_TRUE (player.load (take.files()));
    waitForData (player);
    player.play();
    // The two seconds make 88200 output frames; the last 0.1 s is left out so that the end of the
    // take cannot disturb the count.
    const int frames = 88200 - 4410;
    const auto got = renderReady (player, frames, 441);
    int crossings = 0;
    int first = -1, last = -1;
    // Starting at 2000 keeps the beginning of playback out of the measurement.
    for (int i = 2000; i < frames; ++i)
        if ((got.left[(size_t) i - 1] < 0.0f) != (got.left[(size_t) i] < 0.0f))
        {
            ++crossings;
            if (first < 0)
                first = i;
            last = i;
        }
    ASSERT_GT (crossings, 100);
    // n crossings enclose n - 1 half periods. For example, 101 crossings over 2205 frames (0.05 s)
    // give 0.5 x 100 / 0.05 = 1000 Hz.
    const double hz = 0.5 * (crossings - 1) / ((last - first) / 44100.0);
    EXPECT_NEAR (hz, 1000.0, 1.0);
}

TEST (TakePlayer, AStalledReaderNeverHoldsTheAudioThread)
{
    Take take;
    take.add ("Mix.wav", tone (480000, 440.0, 0.5f), takeRate, 16);
    std::atomic<bool> slow { false };
    TakePlayer player;
    // Has to be set before load, which opens the stems through it.
    player.openReader = [&slow] (const juce::File& file) {
        auto checked = mirel::audio::openCheckedAudioReader (std::make_unique<SlowStream> (file, slow));
        // The reader's length is set to the checked frame count, so playback goes by that count.
        if (checked.reader != nullptr)
            checked.reader->lengthInSamples = checked.frames;
        slow = true; // the header was read at full speed
        // A member of a local object is not moved implicitly on return, hence the explicit move.
        return std::move (checked.reader);
    };
    player.prepare (48000.0, 48);
    ASSERT_TRUE (player.load (take.files()));
    player.play();

    std::vector<float> l (48), r (48);
    double worstMs = 0.0;
    int silentWhileEmpty = 0, soundingCalls = 0, emptyCalls = 0, emptyStreak = 0;
    // 2000 calls of 48 frames ask for 2 s of a 10 s take, so silence here cannot come from
    // reaching the end. Each call stands for 1 ms of audio and is followed by a sleep of at least
    // 1 ms.
    for (int call = 0; call < 2000; ++call)
    {
        // Emptiness is taken before and again after the call; a ring refilled in between breaks
        // the streak and is not judged.
        const bool emptyBefore = player.framesReady() == 0;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE (player.renderNextBlock (l.data(), r.data(), 48, true));
        worstMs = std::max (worstMs, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count());
        const float peak = peakOf (l);
        // The mixer still holds up to one block of 256 frames read before the ring ran dry.
        emptyStreak = emptyBefore && player.framesReady() == 0 ? emptyStreak + 1 : 0;
        // 256 leftover frames last for at most six calls of 48, so after more than eight empty
        // calls in a row none of them can still sound.
        if (emptyStreak > 8)
        {
            ++emptyCalls;
            silentWhileEmpty += peak == 0.0f ? 1 : 0;
        }
        soundingCalls += peak > 0.1f ? 1 : 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    // A source that reads under the audio thread's lock holds a call for a whole read (300 ms).
    EXPECT_LT (worstMs, 100.0);
    // Shows that the stall did starve the player; otherwise the equality below could hold with 0
    // on both sides.
    EXPECT_GT (emptyCalls, 100);
    EXPECT_EQ (silentWhileEmpty, emptyCalls);
    EXPECT_GT (soundingCalls, 0);
    EXPECT_GT (player.getPosition(), 1.0); // the position went on through the silence
    // Lets the remaining reads run at full speed before the player is destroyed.
    slow = false;
}

TEST (TakePlayer, PositionsAndTheEndRule)
{
    LoadedTake rig (48000, 480);
    ASSERT_TRUE (rig.loaded);
    auto& player = rig.player;
    struct Row
    {
        double set, expected;
    };
    // The take is 1 s long: positions are clamped to its range, so -5 gives 0 and 7 gives 1.0.
    for (const auto& row : { Row { -5.0, 0.0 }, Row { 0.25, 0.25 }, Row { 7.0, 1.0 } })
    {
        player.setPosition (row.set);
        EXPECT_NEAR (player.getPosition(), row.expected, 1.0e-9) << row.set;
    }

    struct PlayRow
    {
        double before;
        double startsAt;
    };
    // Play restarts from 0 when almost nothing is left. The two rows put the limit between 9 ms,
    // which restarts, and 11 ms, which plays on from where it is.
    for (const auto& row : { PlayRow { 0.009, 0.0 }, PlayRow { 0.011, 1.0 - 0.011 } })
    {
        SCOPED_TRACE (row.before);
        player.setPosition (1.0 - row.before);
        player.play();
        EXPECT_NEAR (player.getPosition(), row.startsAt, 1.0e-4);
        player.transport.stop();
    }

    // From 11 ms before the end, the last 11 ms play and the transport stops by itself.
    player.setPosition (1.0 - 0.011);
    player.play();
    const auto got = renderReady (player, 4800, 48);
    int sounding = 0;
    for (auto v : got.left)
        sounding += std::abs (v) > 0.01f ? 1 : 0;
    // 11 ms at 48 kHz are 528 frames; the rest of the 4800 rendered must be silent.
    EXPECT_NEAR (sounding, 528, 60);
    EXPECT_FALSE (player.transport.isPlaying());
    player.play(); // finished: from 0 again
    EXPECT_NEAR (player.getPosition(), 0.0, 1.0e-9);
}

TEST (TakePlayer, LinesOfATake)
{
    struct Row
    {
        const char* what;
        std::vector<const char*> stems;
        int lineCount;
        double seconds;
        bool loads;
    };
    const Row rows[] = {
        { "mix only", { "Mix.wav" }, 1, 2.0, true },
        { "vocal without backing plays the mix", { "Mix.wav", "Vocal (processed).wav" }, 1, 2.0, true },
        { "both lines, the shorter one counts", { "Vocal (processed).wav", "Backing.wav" }, 2, 3.0, true },
        { "nothing playable", { "Vocal (processed).wav" }, 0, 0.0, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Take take;
        for (auto* name : row.stems)
        {
            const juce::String n (name);
            // Each stem has its own length (backing 4 s, mix 2 s, vocal 3 s), so the length of the
            // loaded take tells which files count: vocal with backing gives 3 s.
            const int frames = n == "Backing.wav" ? 192000 : (n == "Mix.wav" ? 96000 : 144000);
            take.add (name, constant (frames, n == "Mix.wav" ? 0.25f : 0.1f));
        }
        TakePlayer player;
        player.prepare (48000.0, 480);
        // The return value, the line count, hasTake and the loaded flag have to tell the same
        // story, also when nothing could be loaded.
        EXPECT_EQ (player.load (take.files()), row.loads);
        EXPECT_EQ (player.lineCount, row.lineCount);
        EXPECT_EQ (player.hasTake(), row.loads);
        EXPECT_EQ (player.loaded.load(), row.loads);
        if (! row.loads)
            continue;
        EXPECT_NEAR (player.transport.getLengthInSeconds(), row.seconds, 1.0e-9);
        if (row.lineCount == 1)
        {
            player.play();
            const auto got = renderReady (player, 9600, 480);
            EXPECT_NEAR (got.left[9000], 0.25f, 1.0e-6); // the mix, not the vocal
        }
    }
}

TEST (TakePlayer, GainSilenceAndTheRamp)
{
    Take take;
    take.add ("Mix.wav", constant (96000, 0.5f));
    TakePlayer player;
    // Loaded before prepare here, the other way round from most tests; a file loaded by itself has
    // no take lines, hence the count of 0.
    ASSERT_TRUE (player.loadFile (take.folder.folder.getChildFile ("Mix.wav")));
    EXPECT_EQ (player.lineCount, 0);
    EXPECT_TRUE (player.hasTake());
    struct Row
    {
        float db, expected;
    };
    // -40 dB is a gain of 0.01, so 0.5 becomes 0.005. At -100 dB the plain formula would still
    // leave 0.000005, above the tolerance, so this row needs real silence.
    for (const auto& row : { Row { -100.0f, 0.0f }, Row { -40.0f, 0.005f }, Row { 0.0f, 0.5f } })
    {
        SCOPED_TRACE (row.db);
        player.gainDb = row.db;
        player.prepare (48000.0, 480); // starts at the gain, no ramp
        player.setPosition (0.0);
        waitForData (player);
        player.play();
        // Filled with a value the take never has, so a block left unwritten fails the checks.
        std::vector<float> l (480, 9.0f), r (480, 9.0f);
        EXPECT_TRUE (player.renderNextBlock (l.data(), r.data(), 480, true));
        EXPECT_NEAR (l[400], row.expected, 1.0e-6);
        EXPECT_NEAR (r[400], row.expected, 1.0e-6);
    }

    // 0 dB to -40 dB: a straight ramp of 30 ms, no step larger than the ramp's.
    player.gainDb = -40.0f;
    const auto got = renderReady (player, 4800, 480);
    // 30 ms at 48 kHz are 1440 steps of about 0.00034 each.
    const float step = (0.5f - 0.005f) / 1440.0f;
    float biggest = 0.0f;
    for (size_t i = 1; i < got.left.size(); ++i)
        biggest = std::max (biggest, std::abs (got.left[i] - got.left[i - 1]));
    EXPECT_LE (biggest, step * 1.05f); // the last step takes up the float rounding of the others
    // Sample 0 already takes the first step, so sample 1438 has taken 1439 of the 1440 and is one
    // step above the target.
    EXPECT_NEAR (got.left[1438], 0.005f + step, 1.0e-4);
    EXPECT_NEAR (got.left[1500], 0.005f, 1.0e-6);

    player.unload();
    EXPECT_FALSE (player.hasTake());
    EXPECT_FALSE (player.loaded.load());
    EXPECT_FALSE (player.loadFile (take.folder.folder.getChildFile ("none.wav")));
    EXPECT_FALSE (player.hasTake());
}

TEST (TakePlayer, NotAllowedLeavesTheOutputsButMovesOn)
{
    Take take;
    take.add ("Mix.wav", constant (96000, 0.5f));
    TakePlayer player;
    // 7.0 marks the buffers: each refused block must leave it in place.
    std::vector<float> l (480, 7.0f), r (480, 7.0f);
    ASSERT_TRUE (player.loadFile (take.folder.folder.getChildFile ("Mix.wav")));
    EXPECT_FALSE (player.renderNextBlock (l.data(), r.data(), 480, true)); // not prepared
    player.prepare (48000.0, 480);
    waitForData (player);
    EXPECT_FALSE (player.renderNextBlock (l.data(), r.data(), 480, true)); // not playing
    player.play();
    // 50 blocks of 480 frames are 24000 frames, so the position should be near 0.5 s; the
    // tolerance of 0.02 s is two blocks.
    for (int i = 0; i < 50; ++i)
    {
        waitForFrames (player, 480);
        EXPECT_FALSE (player.renderNextBlock (l.data(), r.data(), 480, false));
    }
    EXPECT_EQ (l[0], 7.0f);
    EXPECT_EQ (r[479], 7.0f);
    EXPECT_NEAR (player.getPosition(), 0.5, 0.02);
    // Once allowed, the first sample is already at full level, with no ramp up from silence.
    EXPECT_TRUE (player.renderNextBlock (l.data(), r.data(), 480, true));
    EXPECT_NEAR (l[0], 0.5f, 1.0e-6);
}

TEST (TakePlayer, APlanSentWhileTheLockIsHeldArrivesOneBlockLater)
{
    LoadedTake rig (96000, 256);
    ASSERT_TRUE (rig.loaded);
    auto& player = rig.player;
    TakeMixPlan loud, quiet;
    // Both plans span the whole take and differ only in gain, so 0.5 means the first is in force
    // and 0.25 the second.
    loud.endSample = quiet.endSample = 96000;
    quiet.outputGain = 0.5f;
    player.setMixPlan (loud);
    waitForData (player);
    player.play();
    const auto first = renderReady (player, 4096, 256);
    EXPECT_NEAR (first.left.back(), 0.5f, 1.0e-6);

    std::vector<float> l (256), r (256);
    {
        // juce::SpinLock is not re-entrant and this same thread renders below, so a render that
        // waited for the lock would never return. It has to go on with the plan it already has.
        const juce::SpinLock::ScopedLockType held (player.planLock);
        player.plan = quiet; // as a sender still copying
        ASSERT_TRUE (player.renderNextBlock (l.data(), r.data(), 256, true));
    }
    EXPECT_NEAR (l.back(), 0.5f, 1.0e-6);
    // No second send is made: the waiting plan is picked up once the lock is free.
    const auto later = renderReady (player, 4096, 256);
    EXPECT_NEAR (later.left.back(), 0.25f, 1.0e-6);
}

TEST (TakePlayer, UnloadWhilePlayingIsQuickAndSilencesTheNextBlock)
{
    LoadedTake rig (480000, 96);
    ASSERT_TRUE (rig.loaded);
    auto& player = rig.player;
    waitForData (player);
    player.play();
    std::atomic<bool> running { true };
    std::atomic<int> sounding { 0 }, silentAfter { 0 };
    std::atomic<bool> unloaded { false };
    std::thread audio ([&] {
        std::vector<float> l (96), r (96);
        while (running.load())
        {
            // Read before rendering, so a block that began before unload returned is never counted
            // as one after it.
            const bool after = unloaded.load();
            const bool wrote = player.renderNextBlock (l.data(), r.data(), 96, true);
            if (after)
                silentAfter += wrote ? 0 : 1;
            else if (wrote && peakOf (l) > 0.1f)
                ++sounding;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    // Waits up to about 2 s for the first audible block, so that unload really meets a playing
    // take.
    for (int i = 0; i < 2000 && sounding.load() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto t0 = std::chrono::steady_clock::now();
    player.unload();
    const auto took = std::chrono::steady_clock::now() - t0;
    unloaded = true;
    // Goes on only after three blocks begun after the unload have come back unwritten.
    while (silentAfter.load() < 3)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    running = false;
    // The thread uses this function's locals by reference, so it must end before they do.
    audio.join();
    EXPECT_GT (sounding.load(), 0);
    EXPECT_LT (std::chrono::duration<double> (took).count(), 1.0);
    EXPECT_FALSE (player.hasTake());
}

TEST (TakePlayer, LoadSeekPlanAndUnloadWhileAPacedAudioThreadRenders)
{
    Take take;
    take.add ("Vocal (processed).wav", mireltest::stereoNoise (96000, 0.3f, 3));
    take.add ("Backing.wav", mireltest::stereoNoise (96000, 0.3f, 4));
    take.add ("Mix.wav", mireltest::stereoNoise (96000, 0.3f, 5));
    TakePlayer player;
    player.prepare (48000.0, 128);
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        std::vector<float> l (128), r (128);
        while (running.load())
        {
            // The result is ignored: the player is often empty here. The test is about calls
            // overlapping, not about the sound.
            player.renderNextBlock (l.data(), r.data(), 128, true);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });
    TakeMixPlan plan;
    plan.endSample = 96000;
    for (int i = 0; i < 40; ++i)
    {
        // Alternates between a take of two lines and a single file, so each load changes the kind
        // of source under the running audio thread.
        if (i % 2 == 0)
            ASSERT_TRUE (player.load (take.files()));
        else
            ASSERT_TRUE (player.loadFile (take.folder.folder.getChildFile ("Mix.wav")));
        player.play();
        for (int k = 0; k < 5; ++k)
        {
            plan.outputGain = 0.5f + 0.1f * (float) k;
            player.setMixPlan (plan);
            // Seeks to 0, 0.3, 0.6, 0.9 and 1.2 s, all inside the 2 s stems, with a new gain from
            // 0.5 to 0.9 just before each.
            player.setPosition (0.3 * k);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        player.unload();
    }
    running = false;
    audio.join();
    EXPECT_FALSE (player.hasTake());
}
