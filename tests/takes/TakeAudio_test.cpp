/*
 * Checks the loudness profile of a take, which holds power and peak in blocks of 0.1 s for up to
 * two lines, and the edits worked out from it. The first tests write real sound files, load them
 * through resolveTakeFiles and loadTakeAudio, and compare the estimates with mixdowns made by sox.
 * The later ones fill a TakeAudio by hand, so that normalising, trimming, noise search and region
 * gains can be checked against exact numbers. In such a profile the block vectors, the line count
 * and the length must agree, since no loader sets them.
 */
#include "takes/TakeAudio.h"

#include "dsp/LoudnessMeter.h"
#include "support/Loudness.h"
#include "support/Sox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    // FileOutputStream appends to a file that exists, so the old one has to go first. The tests
    // write the same names more than once.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream, and its destruction on return completes the file. A failed
    // ASSERT leaves this helper but not the calling test.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) buffer.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> tone (int channels, int frames, double rate, double hz, float amp)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            b.setSample (c, i, amp * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return b;
}

bool load (TakeAudio& out, const juce::File& folder, juce::String& error)
{
    return loadTakeAudio (out, resolveTakeFiles (folder), error, {}, {});
}

double ebur (const juce::File& file)
{
    double rate = 0.0;
    const auto b = mireltest::readSoundFile (file, &rate);
    // Passes the first and last channels as left and right, so a mono file is counted in both, as
    // the profile does.
    return mireltest::integratedLoudness (b.getReadPointer (0), b.getReadPointer (b.getNumChannels() - 1), b.getNumSamples(), rate);
}

// A profile made by hand: one line, `blocks` blocks of 0.1 s at 48 kHz, every block at this power and peak.
TakeAudio profile (int blocks, double power, float peak = 0.5f)
{
    TakeAudio a;
    a.sampleRate = 48000.0;
    a.blockSamples = 4800;
    a.lineCount = 1;
    a.lengthSamples = (juce::int64) blocks * 4800;
    a.lineEnergy[0].assign ((size_t) blocks, power);
    a.linePeak[0].assign ((size_t) blocks, peak);
    return a;
}

// The inverse of LUFS = -0.691 + 10 log10(power). For -20 LUFS it gives 10^(-1.9309), about
// 0.0117.
double powerFor (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }

// A take of two sox-made lines, 30 s at 48 kHz, with or without a Mix.wav of their sum 3 dB up.
struct SoxTake
{
    explicit SoxTake (bool withMix)
    {
        const auto vocal = folder.folder.getChildFile ("Vocal (processed).wav");
        const auto backing = folder.folder.getChildFile ("Backing.wav");
        // Failure is kept in `ok` because an ASSERT can't be used in a constructor. The tests must
        // check it before they load the folder.
        ok = mireltest::runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "24", vocal.getFullPathName(), "synth", "30", "pluck", "A3",
                                  "sine", "440", "tremolo", "3", "80", "vol", "0.5" })
          && mireltest::runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "24", backing.getFullPathName(), "synth", "30",
                                  "pinknoise", "pluck", "E2", "vol", "0.3" });
        // 1.41254 is 10^(3/20), or 3 dB. Giving -v also turns off the scaling sox applies when it
        // mixes, and floating-point output keeps a sum above full scale from clipping.
        if (ok && withMix)
            ok = mireltest::runSox ({ "-m", "-v", "1.41254", vocal.getFullPathName(), "-v", "1.41254", backing.getFullPathName(),
                                      "-b", "32", "-e", "floating-point", folder.folder.getChildFile ("Mix.wav").getFullPathName() });
    }
    mireltest::ScopedTempFolder folder { "mirel-take-audio" };
    bool ok = false;
};
} // namespace

TEST (TakeAudio, LevelMatchAndEditsAgreeWithARealMixdown)
{
    {
        SoxTake take (true);
        ASSERT_TRUE (take.ok);
        TakeAudio audio;
        juce::String error;
        ASSERT_TRUE (load (audio, take.folder.folder, error)) << error;
        EXPECT_EQ (audio.lineCount, 2);
        // Mix.wav is 3 dB above the plain sum of the lines, and the loader finds that difference
        // by itself.
        EXPECT_NEAR (audio.levelMatchDb, 3.0, 0.05);
        TakeEdit plain;
        plain.normalize = false;
        // The level match is part of the estimate, so an edit that changes nothing comes out at
        // the loudness of Mix.wav and not at that of the bare lines.
        EXPECT_NEAR (audio.estimateLoudness (plain), ebur (take.folder.folder.getChildFile ("Mix.wav")), 0.05);
    }

    SoxTake take (false);
    ASSERT_TRUE (take.ok);
    TakeAudio audio;
    juce::String error;
    ASSERT_TRUE (load (audio, take.folder.folder, error)) << error;
    EXPECT_EQ (audio.levelMatchDb, 0.0);

    // One edit written twice: as a TakeEdit for the estimate and as sox gains and effects for the
    // real mixdown.
    struct Row
    {
        const char* name;
        std::function<void (TakeEdit&)> edit;
        juce::String vocalGain, backingGain;
        juce::StringArray effects;
    };
    // The gains are 10^(dB/20), so -6 dB is 0.501187 and +4 dB is 1.584893. sox's trim takes a
    // start and a length, so 10 to 25 s becomes "10", "15", and the fade then counts from the
    // trimmed start. An `out` before `in` means the end of the take.
    const Row rows[] = {
        { "as recorded", [] (TakeEdit&) {}, "1", "1", {} },
        { "line gains -6 and +4", [] (TakeEdit& e) { e.lineGainDb = { -6.0f, 4.0f }; }, "0.501187", "1.584893", {} },
        { "vocal muted", [] (TakeEdit& e) { e.lineMuted[0] = true; }, "0", "1", {} },
        { "10 to 25 s with 2 s fades",
          [] (TakeEdit& e) { e.in = 10.0; e.out = 25.0; e.fadeIn = 2.0; e.fadeOut = 2.0; }, "1", "1",
          { "trim", "10", "15", "fade", "q", "2", "15", "2" } },
        { "in 10 with out 5: to the end", [] (TakeEdit& e) { e.in = 10.0; e.out = 5.0; }, "1", "1", { "trim", "10" } },
    };
    const auto mixed = take.folder.folder.getChildFile ("edited.wav");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        TakeEdit edit;
        // Normalising would move the estimate to the target and hide the effect of the edit.
        edit.normalize = false;
        row.edit (edit);
        juce::StringArray args { "-m", "-v", row.vocalGain, take.folder.folder.getChildFile ("Vocal (processed).wav").getFullPathName(),
                                 "-v", row.backingGain, take.folder.folder.getChildFile ("Backing.wav").getFullPathName(),
                                 "-b", "32", "-e", "floating-point", mixed.getFullPathName() };
        // sox expects effects after the output file name, so they go last.
        args.addArray (row.effects);
        ASSERT_TRUE (mireltest::runSox (args));
        EXPECT_NEAR (audio.estimateLoudness (edit), ebur (mixed), 0.1);
    }

    TakeEdit bothMuted;
    bothMuted.lineMuted = { true, true };
    // No power at all gives the floor of -200, not the minus infinity of a logarithm of zero.
    EXPECT_EQ (audio.estimateLoudness (bothMuted), -200.0);
}

TEST (TakeAudio, ProfileLayoutAndFailures)
{
    const mireltest::ScopedTempFolder folder ("mirel-take-profile");
    const double rate = 48000.0;
    auto vocal = folder.folder.getChildFile ("Vocal (processed).wav"), backing = folder.folder.getChildFile ("Backing.wav"),
         mix = folder.folder.getChildFile ("Mix.wav");
    TakeAudio audio;
    juce::String error;

    // No file at all.
    EXPECT_FALSE (load (audio, folder.folder, error));
    EXPECT_EQ (error, "This take has no audio file");

    // 12,345 samples: two whole blocks; a mono line counts in both channels.
    writeWav (mix, tone (1, 12345, rate, 500.0, 0.5f), rate);
    ASSERT_TRUE (load (audio, folder.folder, error)) << error;
    EXPECT_EQ (audio.lineCount, 1);
    EXPECT_EQ (audio.lengthSamples, 12345);
    EXPECT_EQ (audio.blockSamples, 4800);
    // 12345 / 4800 is 2.57, so two blocks are stored and the last 2745 samples have none, although
    // lengthSamples still counts them.
    EXPECT_EQ (audio.lineEnergy[0].size(), 2u);
    EXPECT_TRUE (audio.crossEnergy.empty() && audio.lineEnergy[1].empty());
    EXPECT_NEAR (audio.linePeak[0][1], 0.5f, 1e-3);
    auto stereoLeftOnly = tone (2, 12345, rate, 500.0, 0.5f);
    stereoLeftOnly.clear (1, 0, 12345);
    writeWav (mix, stereoLeftOnly, rate);
    TakeAudio leftOnly;
    ASSERT_TRUE (load (leftOnly, folder.folder, error));
    // The same tone in the left channel alone has half the power of the mono line, which is
    // counted for both channels.
    EXPECT_NEAR (audio.lineEnergy[0][1] / leftOnly.lineEnergy[0][1], 2.0, 1e-9);

    // Lines of 5 s and 7 s: scanned to 5 s; an unreadable Mix.wav beside them is no error.
    writeWav (vocal, tone (2, (int) rate * 5, rate, 300.0, 0.3f), rate);
    writeWav (backing, tone (2, (int) rate * 7, rate, 100.0, 0.3f), rate);
    mix.replaceWithText ("not a sound file");
    std::vector<double> progress;
    ASSERT_TRUE (loadTakeAudio (audio, resolveTakeFiles (folder.folder), error, {}, [&] (double p) { progress.push_back (p); }));
    EXPECT_EQ (audio.lineCount, 2);
    EXPECT_EQ (audio.lengthSamples, (juce::int64) rate * 5);
    // The shorter line sets the length: 5 s at 48 kHz is 240,000 samples, or 50 blocks of 4800.
    EXPECT_EQ (audio.lineEnergy[0].size(), 50u);
    EXPECT_EQ (audio.crossEnergy.size(), 50u);
    EXPECT_EQ (audio.levelMatchDb, 0.0);
    ASSERT_FALSE (progress.empty());
    // Progress must not go back, and it has to end at exactly 1.
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_EQ (progress.back(), 1.0);

    // Cancelled before the first chunk: nothing stored.
    EXPECT_FALSE (loadTakeAudio (audio, resolveTakeFiles (folder.folder), error, [] { return true; }, {}));
    EXPECT_EQ (error, "Cancelled");
    // `audio` still held the 50 blocks of the load above, so a cancelled load has to clear its
    // output and not leave the old profile in place.
    EXPECT_TRUE (audio.lineEnergy[0].empty());

    // A line that can't be opened names its path.
    backing.replaceWithText ("RIFF but not really");
    // A line that can't be read stops the load, unlike the broken Mix.wav above, which only costs
    // the level match.
    EXPECT_FALSE (load (audio, folder.folder, error));
    EXPECT_EQ (error, "Can't read " + backing.getFullPathName());
}

TEST (TakeAudio, NormalisationGain)
{
    struct Row
    {
        const char* name;
        double measured, match;
        float target;
        bool normalize;
        std::array<float, 2> lineGains;
        double expected;
    };
    // The result includes the level match. With a match of 1.5 the take already plays at -18.5, so
    // 4.5 more reaches -14 and the total is 6. -80 lies under the loudness gate of -70, so there
    // is nothing to measure and the gain is 0. -50 to -6 would need 44 dB and stops at 24.
    const Row rows[] = {
        { "-20 to -14", -20.0, 0.0, -14.0f, true, { 0, 0 }, 6.0 },
        { "with a level match", -20.0, 1.5, -14.0f, true, { 0, 0 }, 1.5 + 6.0 - 1.5 },
        { "-80 is under the gate", -80.0, 0.0, -14.0f, true, { 0, 0 }, 0.0 },
        { "-50 to -6 is limited", -50.0, 0.0, -6.0f, true, { 0, 0 }, 24.0 },
        { "off: the level match only", -20.0, 2.0, -14.0f, false, { 0, 0 }, 2.0 },
        { "the user's line gains change nothing", -20.0, 0.0, -14.0f, true, { -6.0f, 3.0f }, 6.0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto audio = profile (100, powerFor (row.measured));
        audio.levelMatchDb = row.match;
        TakeEdit edit;
        edit.normalize = row.normalize;
        edit.targetLufs = row.target;
        edit.lineGainDb = row.lineGains;
        EXPECT_NEAR (normaliseGainDb (audio, edit), row.expected, 1e-6);
    }
    // A silence over half a block halves its power.
    auto audio = profile (100, powerFor (-20.0));
    TakeEdit half;
    half.normalize = false;
    // Covers the first 0.05 s of every 0.1 s block. Half the power is 3.01 dB less, so -20 becomes
    // about -23.01.
    for (int b = 0; b < 100; ++b)
        half.silences.push_back ({ b * 0.1, b * 0.1 + 0.05 });
    EXPECT_NEAR (audio.estimateLoudness (half), -20.0 - 10.0 * std::log10 (2.0), 1e-6);
}

TEST (TakeAudio, AutoTrim)
{
    struct Row
    {
        const char* name;
        int firstLoud, lastLoud; // blocks of 0.1 s in a 40 s take; -1: none
        bool silenceTheLoud;
        double in, out, fadeIn, fadeOut;
    };
    // The trim keeps 0.25 s before the first loud block and 1.5 s after the last, with fades of
    // the same lengths. Loud from 2.0 to 30.0 s gives 1.75 to 31.5. The end stops at the take's 40
    // s, and in the third row the 0.35 s kept leave just 0.1 s for the fade-out. With nothing loud
    // left, the edit stays as it was.
    const Row rows[] = {
        { "loud 2.0 to 30.0 s", 20, 299, false, 1.75, 31.5, 0.25, 1.5 },
        { "loud to the end", 20, 399, false, 1.75, 40.0, 0.25, 1.5 },
        { "a short kept part", 399, 399, false, 39.65, 40.0, 0.25, 0.1 },
        { "nothing loud", -1, -1, false, 5.0, 9.0, 0.5, 0.5 },
        { "the loud part silenced", 100, 110, true, 5.0, 9.0, 0.5, 0.5 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto audio = profile (400, 1e-6, 0.001f);
        // The test b >= 0 ends the loop at once for rows that start at -1, before the index could
        // go below zero.
        for (int b = row.firstLoud; b >= 0 && b <= row.lastLoud; ++b)
            audio.linePeak[0][(size_t) b] = 0.5f;
        TakeEdit edit;
        // Starts from a range that differs from the expected ones. The first row finds sound at
        // 2.0 s, so the search is not held to the old `in` of 5.
        edit.in = 5.0;
        edit.out = 9.0;
        edit.fadeIn = edit.fadeOut = 0.5;
        // The + 1 turns the last loud block into its end time: blocks 100 to 110 span 10.0 to 11.1
        // s.
        if (row.silenceTheLoud)
            edit.addSilence (row.firstLoud * 0.1, (row.lastLoud + 1) * 0.1);
        autoTrimTake (audio, edit);
        EXPECT_NEAR (edit.in, row.in, 1e-9);
        EXPECT_NEAR (edit.out, row.out, 1e-9);
        EXPECT_NEAR (edit.fadeIn, row.fadeIn, 1e-9);
        EXPECT_NEAR (edit.fadeOut, row.fadeOut, 1e-9);
    }
}

TEST (TakeAudio, NoiseStretches)
{
    using Stretches = std::vector<std::pair<double, double>>;
    struct Row
    {
        const char* name;
        std::vector<std::pair<int, float>> runs; // blocks and their peak, in order
        double in;
        Stretches expected;
    };
    const float phrase = 0.5f, hiss = 0.001f, digital = 0.0f;
    // The hiss lies from 2.0 to 3.0 s; 0.25 s stays after the phrase and 0.12 s before the next
    // one, which leaves 2.25 to 2.88. At the start of the take no phrase comes before, so nothing
    // is held back there. Digital silence has no noise to remove, and 0.3 s is under the 0.4 s
    // asked for.
    const Row rows[] = {
        { "a 1 s hiss gap between phrases", { { 20, phrase }, { 10, hiss }, { 20, phrase } }, 0.0, { { 2.25, 2.88 } } },
        { "a gap of digital silence", { { 20, phrase }, { 10, digital }, { 20, phrase } }, 0.0, {} },
        { "a 0.3 s gap", { { 20, phrase }, { 3, hiss }, { 20, phrase } }, 0.0, {} },
        { "a gap at the start", { { 10, hiss }, { 20, phrase } }, 0.0, { { 0.0, 0.88 } } },
        { "the kept range cuts it", { { 20, phrase }, { 10, hiss }, { 20, phrase } }, 2.5, { { 2.5, 2.88 } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        TakeAudio audio = profile (0, 0.0);
        for (const auto& [blocks, peak] : row.runs)
            for (int b = 0; b < blocks; ++b)
            {
                audio.linePeak[0].push_back (peak);
                audio.lineEnergy[0].push_back (1e-6);
            }
        // The profile was made with no blocks, so its length has to be set again once the runs are
        // added.
        audio.lengthSamples = (juce::int64) audio.linePeak[0].size() * 4800;
        TakeEdit edit;
        edit.in = row.in;
        const auto found = audio.findNoiseStretches (edit, -42.0f, 0.4);
        // ASSERT and not EXPECT, because the loop below indexes both lists by the same count.
        ASSERT_EQ (found.size(), row.expected.size());
        for (size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_NEAR (found[i].first, row.expected[i].first, 1e-9);
            EXPECT_NEAR (found[i].second, row.expected[i].second, 1e-9);
        }
    }
}

TEST (TakeAudio, SilencedFractionWalksForward)
{
    std::vector<TakeEdit::Span> spans;
    // Spans of 0.05 to 0.298 s every 7.8 s, in order and never touching. Their odd offsets make
    // them start and end inside blocks.
    for (int i = 0; i < 128; ++i)
        spans.push_back ({ i * 7.8 + 0.013, i * 7.8 + 0.013 + 0.05 + 0.031 * (i % 9) });
    size_t cursor = 0, previous = 0;
    for (int b = 0; b < 10000; ++b)
    {
        const double a = b * 0.1, e = a + 0.1;
        size_t fresh = 0;
        // The kept cursor must give the same fraction as a search from the first span. That holds
        // while the times asked for move forward.
        EXPECT_EQ (silencedFraction (spans, cursor, a, e), silencedFraction (spans, fresh, a, e)) << b;
        EXPECT_GE (cursor, previous);
        previous = cursor;
    }
    // The last span ends near 990.7 s and the blocks run to 1000 s, so the cursor has passed them
    // all.
    EXPECT_EQ (cursor, spans.size());
    size_t c = 0;
    // An empty interval gives 0 and not a division by zero. It must also leave `c` where it was,
    // since the next line asks about an earlier time with the same cursor.
    EXPECT_EQ (silencedFraction (spans, c, 3.0, 3.0), 0.0);
    EXPECT_NEAR (silencedFraction (spans, c, 0.0, 0.2), 0.05 / 0.2, 1e-12);
}

// The estimate walks the regions in time order; its gains are regionLineGain's at each block centre.
TEST (TakeAudio, EstimateUsesTheRegionGainsOfEachBlock)
{
    TakeAudio audio = profile (3000, 0.0);
    audio.lineCount = 2;
    for (int b = 0; b < 3000; ++b)
    {
        audio.lineEnergy[0][(size_t) b] = 0.01 + 0.005 * std::sin (b * 0.01);
        audio.lineEnergy[1].push_back (0.02);
        audio.crossEnergy.push_back (0.002);
    }
    TakeEdit edit;
    edit.normalize = false;
    // Apart and in order; some shorter than the edge ramps (as a file written elsewhere may hold),
    // some with block centres within the ramp before their start or after their end.
    const std::pair<double, double> spans[] = { { 1.055, 4.045 }, { 5.0, 5.008 }, { 40.0, 43.0 }, { 120.055, 123.045 }, { 200.046, 200.054 } };
    float db = 6.0f;
    for (const auto& [start, end] : spans)
    {
        TakeEdit::Region r;
        r.start = start;
        r.end = end;
        // Voice and music move in opposite directions, so swapping the lines would change the
        // result. The voice gains run 6, 3.5, 1, -1.5 and -4 dB.
        r.voiceDb = db;
        r.musicDb = -db;
        db -= 2.5f;
        edit.regions.push_back (r);
    }
    std::vector<double> powers;
    for (int c = 0; c < 3000; ++c)
    {
        // The centre of the block. Block 10 has its centre at 1.05 s, 5 ms before the first region
        // starts at 1.055, so it tests the ramp outside the region.
        const double tau = (c + 0.5) * 0.1;
        const double a = regionLineGain (edit, audio, tau, false), b = regionLineGain (edit, audio, tau, true);
        // The power of the two scaled lines added together. There is no factor of 2 on the middle
        // term, so crossEnergy holds the doubled product already.
        powers.push_back (a * a * audio.lineEnergy[0][(size_t) c] + a * b * audio.crossEnergy[(size_t) c]
                          + b * b * audio.lineEnergy[1][(size_t) c]);
    }
    EXPECT_NEAR (audio.estimateLoudness (edit), LoudnessMeter::integratedLufs (powers), 1e-9);
}
