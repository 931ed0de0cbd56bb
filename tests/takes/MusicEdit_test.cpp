// The backing-music edit: reading and keying the settings, the in-memory processing, and the
// streaming render into the take's "analysis" folder checked against it and against outside tools.
#include "Loudness.h"
#include "Signals.h"
#include "Sox.h"
#include "TempFolder.h"
#include "services/JsonFields.h"
#include "takes/MusicEdit.h"
#include "takes/TakeFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// makeSong() passes the same figure to sox as text, so the two must change together.
constexpr double rate = 48000.0;

// EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function that
// returns a value. Text that doesn't parse fails the test and the caller carries on with whatever
// v holds.
juce::var parse (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk()) << text;
    return v;
}

// Only the first band differs between callers; the others have 0 dB gain. With the default first
// band, band 0 is a 6 dB gain at 1000 Hz. A count other than 8 is used to make a list that the
// reader turns down.
juce::String bandsJson (int count, const juce::String& first = "[2, 1000, 6, 1, true]")
{
    juce::StringArray bands;
    for (int i = 0; i < count; ++i)
        bands.add (i == 0 ? first : "[2, 1000, 0, 1, true]");
    return "[" + bands.joinIntoString (", ") + "]";
}

// Raw 32-bit float frames of a sound file as sox decodes it, one vector per channel.
std::vector<std::vector<float>> soxDecode (const juce::File& file)
{
    // The raw file lies beside the decoded one, inside the analysis folder for a render, so it is
    // deleted as soon as it is read and doesn't show up in later folder listings.
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + ".raw");
    EXPECT_TRUE (mireltest::runSox ({ file.getFullPathName(), "-t", "f32", "-e", "floating-point", "-b", "32",
                                      "-c", "2", raw.getFullPathName() }));
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();
    // A frame is two 4-byte floats, left then right, since sox is told to write two channels. 8000
    // bytes are 1000 frames; an empty result gives two empty channels, which the callers' size
    // checks catch.
    const auto frames = bytes.getSize() / 8;
    std::vector<std::vector<float>> out (2, std::vector<float> (frames));
    const auto* f = static_cast<const float*> (bytes.getData());
    for (size_t i = 0; i < frames; ++i)
    {
        out[0][i] = f[2 * i];
        out[1][i] = f[2 * i + 1];
    }
    return out;
}

// For amplitude ratios, not power: half the amplitude, 0.5, is about -6.02 dB.
double db (double ratio) { return 20.0 * std::log10 (ratio); }

// gtest builds a new fixture for each test, so no files pass from one to the next. The members
// must keep this order, as take is made from temp and analysis from take. SetUp creates only the
// take folder: whether analysis exists afterwards is something the tests check.
struct TakeFixture : ::testing::Test
{
    mireltest::ScopedTempFolder temp { "music-edit" };
    juce::File take = temp.folder.getChildFile ("Take");
    juce::File analysis = take.getChildFile ("analysis");

    void SetUp() override { ASSERT_TRUE (take.createDirectory()); }

    // A 30 s song made by sox: a chord hard-panned (700 Hz left, 523.25 Hz right) and a centred
    // voice-like 1 kHz tone with vibrato, as 32-bit float.
    juce::File makeSong()
    {
        // The panned file has a different tone in each channel, while the voice has the same one
        // in both, so the voice is all mid and no side. That difference is what the reduction test
        // measures. Both parts are made at the same rate and length, then mixed with sox's -m.
        const auto panned = temp.folder.getChildFile ("panned.wav");
        const auto voice = temp.folder.getChildFile ("voice.wav");
        const auto song = take.getChildFile ("Backing.wav");
        EXPECT_TRUE (mireltest::runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point",
                                          panned.getFullPathName(), "synth", "30", "sine", "700", "sine", "523.25" }));
        EXPECT_TRUE (mireltest::runSox ({ "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point",
                                          voice.getFullPathName(), "synth", "30", "sine", "1000", "sine", "1000",
                                          "vol", "0.5" }));
        EXPECT_TRUE (mireltest::runSox ({ "-m", panned.getFullPathName(), voice.getFullPathName(), song.getFullPathName() }));
        return song;
    }

    // The song as both channels, read by the framework.
    std::vector<std::vector<float>> readSong()
    {
        // Read back from the file, so that comparisons start from the same stored samples the
        // render gets. With a single-channel file, jmin makes both vectors copies of that channel.
        const auto buffer = mireltest::readSoundFile (take.getChildFile ("Backing.wav"));
        std::vector<std::vector<float>> out;
        for (int c = 0; c < 2; ++c)
            out.emplace_back (buffer.getReadPointer (juce::jmin (c, buffer.getNumChannels() - 1)),
                              buffer.getReadPointer (juce::jmin (c, buffer.getNumChannels() - 1)) + buffer.getNumSamples());
        return out;
    }

    // The length comes from left, so right must have at least as many samples. Empty vectors give
    // a WAV with no frames, which the failure test uses. An ASSERT in here leaves only this
    // helper, not the test that called it.
    void writeSong (const std::vector<float>& left, const std::vector<float>& right)
    {
        const auto file = take.getChildFile ("Backing.wav");
        // A JUCE output stream on an existing file starts at its end, so without this a second
        // song would be added after the first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been created. Releasing it only after the null
        // check means the stream is deleted by exactly one owner, whether or not the writer could
        // be made.
        stream.release();
        const float* channels[] = { left.data(), right.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 2, (int) left.size()));
    }

    // Read from disk at each call, so it shows what the latest render stored.
    juce::var musicJson()
    {
        juce::var v;
        parseJsonFile (analysis.getChildFile ("music.json"), v);
        return v;
    }

    // One "name:size:time" entry per file. Equal lists before and after a call show that no file
    // was added, removed, resized or given a new modification time. Sorted because the order of a
    // folder search isn't something to rely on.
    juce::StringArray analysisFiles()
    {
        juce::StringArray names;
        for (const auto& f : analysis.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName() + ":" + juce::String (f.getSize()) + ":" + juce::String (f.getLastModificationTime().toMilliseconds()));
        names.sort (false);
        return names;
    }
};

TEST (MusicEdit, ReadsLimitsAndKeys)
{
    struct Case
    {
        const char* json;
        bool hasEdit;
        float vocalReduce, levelLufs;
    };
    // Two kinds of bad value are told apart. A reduction of 150 or a level of -45 is brought to
    // the nearest limit, 100 or -30, and still counts as an edit. A level above zero, a negative
    // reduction, seven bands, a name without bands, or JSON that isn't an object leaves no edit at
    // all.
    const Case cases[] = {
        { "{\"eq\": 7BANDS}", false, 0.0f, 0.0f },
        { "{\"vocalReduce\": 150}", true, 100.0f, 0.0f },
        { "{\"vocalReduce\": -4}", false, 0.0f, 0.0f },
        { "{\"levelLufs\": -3}", true, 0.0f, -6.0f },
        { "{\"levelLufs\": -45}", true, 0.0f, -30.0f },
        { "{\"levelLufs\": 2}", false, 0.0f, 0.0f },
        { "{\"eqName\": \"Warm\"}", false, 0.0f, 0.0f },
        { "[1, 2]", false, 0.0f, 0.0f },
        { "\"text\"", false, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String (c.json).replace ("7BANDS", bandsJson (7));
        const auto edit = MusicEdit::fromVar (parse (text));
        EXPECT_EQ (edit.hasEdit(), c.hasEdit) << text;
        EXPECT_FALSE (edit.eq) << text;
        EXPECT_EQ (edit.vocalReduce, c.vocalReduce) << text;
        EXPECT_EQ (edit.levelLufs, c.levelLufs) << text;
        // The key is empty exactly when there is no edit, so an empty key can be read as nothing
        // to render.
        EXPECT_EQ (makeMusicKey (parse (text)).isEmpty(), ! c.hasEdit) << text;
        if (! c.hasEdit)
        {
            EXPECT_TRUE (edit.toVar().isVoid()) << text;
        }
    }

    // Eight bands: limits per field, a malformed band keeps its default, the name comes along.
    const auto edit = MusicEdit::fromVar (parse ("{\"eq\": [[9, 5, 40, 99, 1], [-1, 50000, -40, 0, false], 3, [1, 2],"
                                                 " [2, 1000, 0, 1, true], [2, 1000, 0, 1, true], [2, 1000, 0, 1, true],"
                                                 " [2, 1000, 0, 1, true]], \"eqName\": \"Warm\"}"));
    ASSERT_TRUE (edit.eq);
    EXPECT_EQ (edit.eqName, "Warm");
    // Type is held to 0..4, frequency to 20..20000 Hz, gain to -18..18 dB and Q to 0.1..18. Band 0
    // starts as [9, 5, 40, 99, 1] and ends as 4, 20, 18, 18 and on, the number 1 counting as true.
    EXPECT_EQ (edit.bands[0].type, 4);
    EXPECT_EQ (edit.bands[0].frequency, 20.0f);
    EXPECT_EQ (edit.bands[0].gain, 18.0f);
    EXPECT_EQ (edit.bands[0].q, 18.0f);
    EXPECT_TRUE (edit.bands[0].on);
    EXPECT_EQ (edit.bands[1].type, 0);
    EXPECT_EQ (edit.bands[1].frequency, 20000.0f);
    EXPECT_EQ (edit.bands[1].gain, -18.0f);
    // 0.1 has no exact binary form, so this one is compared as a float within a few units of
    // rounding; the other limits are whole numbers and must match exactly.
    EXPECT_FLOAT_EQ (edit.bands[1].q, 0.1f);
    EXPECT_FALSE (edit.bands[1].on);
    EXPECT_EQ (edit.bands[2].type, MusicEdit().bands[2].type);
    EXPECT_EQ (edit.bands[2].frequency, MusicEdit().bands[2].frequency);
    EXPECT_EQ (edit.bands[3].frequency, MusicEdit().bands[3].frequency);

    // The written form, in its order, and keys that ignore what limits or drops away.
    EXPECT_EQ (makeMusicKey (parse ("{\"vocalReduce\": 150, \"levelLufs\": -3, \"eqName\": \"x\", \"other\": 1}")),
               "{\"version\": 1, \"music\": {\"vocalReduce\": 100, \"levelLufs\": -6}}");
    // The key is made from the limited values in a fixed order: -3.5 becomes -6 and 400 becomes
    // 100, so both texts describe the same render and must not cause a second one.
    EXPECT_EQ (makeMusicKey (parse ("{\"vocalReduce\": 100, \"levelLufs\": -6}")),
               makeMusicKey (parse ("{\"levelLufs\": -3.5, \"vocalReduce\": 400}")));
    EXPECT_EQ (makeMusicKey (parse ("{\"eq\": " + bandsJson (8, "[2, 1000, 40, 1, true]") + "}")),
               makeMusicKey (parse ("{\"eq\": " + bandsJson (8, "[2, 1000, 18, 1, true]") + "}")));
    const auto eqKey = makeMusicKey (parse ("{\"eq\": " + bandsJson (8) + ", \"eqName\": \"Warm\"}"));
    EXPECT_TRUE (eqKey.startsWith ("{\"version\": 1, \"music\": {\"eq\": [[2, 1000, 6, 1, true], ")) << eqKey;
    EXPECT_TRUE (eqKey.endsWith ("], \"eqName\": \"Warm\"}}")) << eqKey;
    // Writing the edit out and reading it again must keep the band's gain.
    EXPECT_EQ (MusicEdit::fromVar (MusicEdit::fromVar (parse ("{\"eq\": " + bandsJson (8) + "}")).toVar()).bands[0].gain, 6.0f);
}

TEST (MusicEdit, LevellingIsLimited)
{
    struct Case
    {
        double songLufs;
        float target, gainDb;
    };
    // Gain is target minus measured loudness, held to -12..+9 dB. From -20 to -6 asks for +14 and
    // gets +9; from -5 to -30 asks for -25 and gets -12; from -20 to -14 is +6 and passes
    // unchanged. At -75 the song counts as silent, reads -200 and gets no gain.
    const Case cases[] = { { -20.0, -6.0f, 9.0f }, { -5.0, -30.0f, -12.0f }, { -20.0, -14.0f, 6.0f }, { -75.0, -6.0f, 0.0f } };
    const int n = (int) rate * 10;
    const auto noise = mireltest::uniformNoise (n, 5, 0.5f);
    const double measured = mireltest::integratedLoudness (noise.data(), noise.data(), n, rate);
    for (const auto& c : cases)
    {
        auto left = noise, right = noise;
        // Scaling by a number of dB moves the loudness by the same number, so one measurement
        // serves every case. Noise measured at -12 and wanted at -20 would be multiplied by
        // 10^(-8/20), about 0.4.
        const auto scale = (float) std::pow (10.0, (c.songLufs - measured) / 20.0);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = noise[(size_t) i] * scale;
        MusicEdit edit;
        edit.levelLufs = c.target;
        // processBacking works in place, so the input is copied first to measure the change.
        const auto before = left;
        const auto result = processBacking (left.data(), right.data(), n, rate, edit);
        EXPECT_NEAR (result.inLufs, c.songLufs < -70.0 ? -200.0 : c.songLufs, 0.1) << c.songLufs;
        EXPECT_NEAR (result.gainDb, c.gainDb, 0.1) << c.songLufs << " to " << c.target;
        EXPECT_NEAR (result.outLufs, result.inLufs + result.gainDb, 1e-4);
        EXPECT_NEAR (db (mireltest::rms (left, 0, (size_t) n) / mireltest::rms (before, 0, (size_t) n)), result.gainDb, 1e-3);
        // With no gain the samples must be the very same, not merely close.
        if (c.gainDb == 0.0f)
        {
            EXPECT_EQ (left, before);
        }
    }
}

TEST_F (TakeFixture, StreamingRenderEqualsWholeBuffer)
{
    makeSong();
    const auto song = readSong();
    ASSERT_EQ (song[0].size(), (size_t) rate * 30);
    // Each setting alone, then all three together, so that a mismatch can be traced to one stage
    // or to how they combine.
    const char* edits[] = { "{\"eq\": EQ}", "{\"vocalReduce\": 100}", "{\"levelLufs\": -10}",
                            "{\"eq\": EQ, \"vocalReduce\": 60, \"levelLufs\": -14}" };
    for (const auto* text : edits)
    {
        const auto music = parse (juce::String (text).replace ("EQ", bandsJson (8, "[1, 200, -6, 0.7, true]")));
        // These copies are overwritten by processBacking and become the expected result; song
        // stays untouched for the next edit.
        auto left = song[0], right = song[1];
        const auto expected = processBacking (left.data(), right.data(), (int) left.size(), rate, MusicEdit::fromVar (music));

        juce::String error;
        ASSERT_TRUE (renderBackingEdit (take, music, error)) << error;
        EXPECT_TRUE (error.isEmpty());
        EXPECT_TRUE (isBackingEditCurrent (take, music)) << text;
        // The render works in a temporary file, and none may remain once it has succeeded.
        EXPECT_FALSE (analysis.getChildFile ("Backing (edited).tmp.wav").exists());
        const auto out = soxDecode (analysis.getChildFile ("Backing (edited).wav"));
        ASSERT_EQ (out[0].size(), left.size()) << text;
        float worst = 0.0f;
        // The largest difference over both channels and all frames. The limit of 1e-6 is 120 dB
        // below full scale.
        for (size_t i = 0; i < left.size(); ++i)
            worst = std::max ({ worst, std::abs (out[0][i] - left[i]), std::abs (out[1][i] - right[i]) });
        EXPECT_LE (worst, 1e-6f) << text;

        const auto stored = musicJson();
        EXPECT_EQ (stored["key"].toString(), makeMusicKey (music));
        EXPECT_FLOAT_EQ ((float) (double) stored["inLufs"], expected.inLufs) << text;
        EXPECT_FLOAT_EQ ((float) (double) stored["gainDb"], expected.gainDb) << text;
        EXPECT_EQ ((bool) stored["mono"], expected.mono) << text;
    }
}

TEST_F (TakeFixture, ReductionLowersTheCentreOnly)
{
    makeSong();
    const auto music = parse ("{\"vocalReduce\": 100}");
    juce::String error;
    ASSERT_TRUE (renderBackingEdit (take, music, error)) << error;
    EXPECT_FALSE ((bool) musicJson()["mono"]);
    const auto in = readSong();
    const auto out = soxDecode (analysis.getChildFile ("Backing (edited).wav"));
    // Measured from 5 s to 25 s of the 30 s song, which keeps the start and end of the processing
    // out of the figures.
    const int from = (int) rate * 5, n = (int) rate * 20;
    // Level change of one tone in one channel, in dB, over the same stretch before and after the
    // render.
    const auto change = [&] (int channel, double hz) {
        return db (mireltest::toneAmplitude (out[(size_t) channel], from, n, hz, rate)
                   / mireltest::toneAmplitude (in[(size_t) channel], from, n, hz, rate));
    };
    EXPECT_LT (change (0, 1000.0), -10.0);
    EXPECT_LT (change (1, 1000.0), -10.0);
    // A hard-panned tone is half mid and half side: it keeps its side half (about -6 dB), and
    // the other channel gets the opposite side half.
    EXPECT_NEAR (change (0, 700.0), db (0.5), 1.0);
    EXPECT_NEAR (change (1, 523.25), db (0.5), 1.0);
    // With the mid gone, a left-only tone of 1.0 leaves 0.5 on the left and -0.5 on the right:
    // equal in size, so the ratio is near 0 dB.
    EXPECT_NEAR (db (mireltest::toneAmplitude (out[1], from, n, 700.0, rate)
                     / mireltest::toneAmplitude (out[0], from, n, 700.0, rate)), 0.0, 1.5);
}

TEST_F (TakeFixture, MonoSongIsLeftAlone)
{
    const int n = (int) rate * 10;
    const auto voice = mireltest::harmonicVoice (n, 220.0, rate);
    // With the same samples in both channels everything is mid, and full reduction would take away
    // the whole song. The render must notice this, set the mono flag and pass each sample through
    // unchanged.
    writeSong (voice, voice);
    juce::String error;
    ASSERT_TRUE (renderBackingEdit (take, parse ("{\"vocalReduce\": 100}"), error)) << error;
    EXPECT_TRUE ((bool) musicJson()["mono"]);
    EXPECT_EQ ((double) musicJson()["gainDb"], 0.0);
    const auto out = mireltest::readSoundFile (analysis.getChildFile ("Backing (edited).wav"));
    ASSERT_EQ (out.getNumSamples(), n);
    EXPECT_EQ (std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + n), voice);
    EXPECT_EQ (std::vector<float> (out.getReadPointer (1), out.getReadPointer (1) + n), voice);
}

TEST_F (TakeFixture, LevellingReadByOutsideMeter)
{
    const int n = (int) rate * 20;
    auto left = mireltest::harmonicVoice (n, 330.0, rate);
    auto right = mireltest::uniformNoise (n, 9, 0.3f);
    // One factor for both channels keeps their balance while bringing the pair to -20 LUFS. The
    // channels hold different signals, so this song isn't mono.
    const auto scale = (float) std::pow (10.0, (-20.0 - mireltest::integratedLoudness (left.data(), right.data(), n, rate)) / 20.0);
    for (int i = 0; i < n; ++i)
    {
        left[(size_t) i] *= scale;
        right[(size_t) i] *= scale;
    }
    writeSong (left, right);
    juce::String error;
    ASSERT_TRUE (renderBackingEdit (take, parse ("{\"levelLufs\": -6}"), error)) << error;
    // Going from -20 to -6 asks for 14 dB, well past the 9 dB limit, so the stored gain is the
    // limit itself and small errors in the measured loudness don't reach it. The output should
    // then read -20 + 9 = -11 LUFS.
    EXPECT_NEAR ((double) musicJson()["gainDb"], 9.0, 1e-6);
    const auto out = soxDecode (analysis.getChildFile ("Backing (edited).wav"));
    EXPECT_NEAR (mireltest::integratedLoudness (out[0].data(), out[1].data(), n, rate), -11.0, 0.1);
}

// The steps run in order on one take folder, and each relies on the state left by the one before,
// so they can't be reordered freely.
TEST_F (TakeFixture, FailuresLeaveTheFilesAsTheyWere)
{
    const auto eqOnly = parse ("{\"eq\": " + bandsJson (8) + "}");
    juce::String error;

    // No song, then an empty one.
    EXPECT_FALSE (renderBackingEdit (take, eqOnly, error));
    EXPECT_EQ (error, "This take has no Backing.wav");
    // A valid WAV with no frames gets the same message as a missing file.
    writeSong ({}, {});
    EXPECT_FALSE (renderBackingEdit (take, eqOnly, error));
    EXPECT_EQ (error, "This take has no Backing.wav");
    EXPECT_FALSE (analysis.exists());

    // No edit: nothing to do, nothing written.
    EXPECT_TRUE (renderBackingEdit (take, parse ("{\"eq\": " + bandsJson (7) + "}"), error));
    // A call with nothing to do returns true and also clears the message left by the failure
    // before it.
    EXPECT_TRUE (error.isEmpty());
    EXPECT_FALSE (analysis.exists());

    // A place for "analysis" that can't hold files.
    const int n = (int) rate * 3;
    const auto noise = mireltest::uniformNoise (n, 3, 0.2f);
    writeSong (noise, mireltest::uniformNoise (n, 4, 0.2f));
    // A plain file takes the folder's name, so the folder can't be created. It has to be deleted
    // again before the renders below can succeed.
    ASSERT_TRUE (analysis.replaceWithText ("a file"));
    EXPECT_FALSE (renderBackingEdit (take, eqOnly, error));
    EXPECT_EQ (error, "Can't write the file");
    ASSERT_TRUE (analysis.deleteFile());

    // A current pair, then a cancelled render of another edit: the pair stays, no temporary file.
    ASSERT_TRUE (renderBackingEdit (take, eqOnly, error)) << error;
    const auto before = analysisFiles();
    const auto other = parse ("{\"eq\": " + bandsJson (8) + ", \"levelLufs\": -10, \"vocalReduce\": 50}");
    // The callback starts returning true at its stopAt-th call and keeps doing so. Which pass that
    // falls in depends on the 3 s song and on how often the render asks, so changing either means
    // choosing new counts. If the render asked fewer times than stopAt, it would finish and the
    // check below would fail.
    for (int stopAt : { 3, 40, 75 }) // passes 1, 2 and 3
    {
        int calls = 0;
        EXPECT_FALSE (renderBackingEdit (take, other, error, [&] { return ++calls >= stopAt; })) << stopAt;
        EXPECT_EQ (error, "Cancelled");
        // Sizes and times are part of the list, so this also shows that the earlier pair wasn't
        // written again.
        EXPECT_EQ (analysisFiles(), before) << stopAt;
        EXPECT_TRUE (isBackingEditCurrent (take, eqOnly));
        EXPECT_FALSE (isBackingEditCurrent (take, other));
    }

    // A deleted key makes the pair stale; the next render writes both.
    ASSERT_TRUE (analysis.getChildFile ("music.json").deleteFile());
    EXPECT_FALSE (isBackingEditCurrent (take, eqOnly));
    const auto edited = analysis.getChildFile ("Backing (edited).wav");
    // The audio file is replaced by three letters, so the size check below can pass only if the
    // render wrote it anew.
    ASSERT_TRUE (edited.replaceWithText ("old"));
    ASSERT_TRUE (renderBackingEdit (take, eqOnly, error)) << error;
    EXPECT_TRUE (isBackingEditCurrent (take, eqOnly));
    // 3 s at 48000 is 144000 frames of 8 bytes, 1152000 bytes of samples; the header makes the
    // file larger than that.
    EXPECT_GT (edited.getSize(), (juce::int64) n * 8);

    // The resolver plays the edited backing while it is current.
    TakeEdit document;
    document.music = eqOnly;
    ASSERT_TRUE (take.getChildFile ("Vocal (processed).wav").replaceWithText ("x"));
    // The files on disk stay the same between the two calls. Only document.music changes, so the
    // answer turns on whether the stored key matches the document's edit.
    EXPECT_TRUE (resolveTakeFilesWithEdits (take, document).backingEdited);
    document.music = other;
    EXPECT_FALSE (resolveTakeFilesWithEdits (take, document).backingEdited);
}
TEST_F (TakeFixture, ReadOnlyAnalysisFolderIsReported)
{
    // Permission bits don't hold back the superuser, so the render would succeed there and the
    // check would fail for no good reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    const int n = (int) rate * 2;
    writeSong (mireltest::uniformNoise (n, 1, 0.2f), mireltest::uniformNoise (n, 2, 0.2f));
    ASSERT_TRUE (analysis.createDirectory());
    // Mode 0555 lets the folder be listed and entered, but no file can be created in it.
    ASSERT_EQ (::chmod (analysis.getFullPathName().toRawUTF8(), 0555), 0);
    juce::String error;
    // EXPECT only from here on: an ASSERT that failed would return before the folder's mode is put
    // back.
    EXPECT_FALSE (renderBackingEdit (take, parse ("{\"vocalReduce\": 50}"), error));
    EXPECT_EQ (error, "Can't write the file");
    EXPECT_TRUE (analysis.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    ::chmod (analysis.getFullPathName().toRawUTF8(), 0755);
}
} // namespace

namespace
{
// A WAV of the given container with a "fmt " chunk and 1000 mono float frames, sized as the
// framework writes it past 4 GiB: "RF64" and the data chunk say 0xffffffff, "ds64" holds the sizes.
juce::MemoryBlock wavBytes (const char* container, const char* firstChunk)
{
    constexpr juce::uint32 dataBytes = 4000;
    const bool rf64 = juce::String (container) == "RF64";
    juce::MemoryOutputStream out;
    out.write (container, 4);
    // The size after the container's name counts "WAVE" (4), the first chunk (8 + 28), "fmt " (8 +
    // 16), the data chunk's header (8) and the data: 4072 bytes.
    out.writeInt (rf64 ? -1 : (int) (4 + 36 + 24 + 8 + dataBytes));
    out.write ("WAVE", 4);
    out.write (firstChunk, 4);
    // Three 8-byte sizes and a 4-byte table count make 28 bytes. The same body is written under
    // either chunk name, so in a "JUNK" chunk the right sizes are present but must not be used.
    out.writeInt (28);
    out.writeInt64 (4 + 36 + 24 + 8 + dataBytes);
    out.writeInt64 (dataBytes);
    out.writeInt64 (dataBytes / 4);
    out.writeInt (0);
    out.write ("fmt ", 4);
    out.writeInt (16);
    // Format 3 is IEEE float; then come one channel, the rate, 192000 bytes per second, 4 bytes
    // per frame and 32 bits per sample.
    out.writeShort (3);
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (rf64 ? -1 : (int) dataBytes);
    out.writeRepeatedByte (0, dataBytes);
    return out.getMemoryBlock();
}
} // namespace

TEST (MusicEdit, TheLevellingPassFindsTheDataOfRiffAndRf64Files)
{
    mireltest::ScopedTempFolder temp ("music-edit-rf64");
    struct Case
    {
        const char* container;
        const char* firstChunk;
        bool found;
    };
    // "RF64" without "ds64" has no usable data length and must be refused, and so must a container
    // name other than the two known ones, even though the chunks after it are well formed.
    const Case cases[] = { { "RIFF", "JUNK", true }, { "RF64", "ds64", true }, { "RF64", "JUNK", false }, { "RIFX", "JUNK", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.container) + " " + c.firstChunk);
        const auto file = temp.folder.getChildFile ("Backing (edited).tmp.wav");
        const auto bytes = wavBytes (c.container, c.firstChunk);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        ASSERT_GE (fd, 0);
        // Starting at -1 means that outputs left unset can't pass for the expected values.
        juce::int64 offset = -1, size = -1;
        EXPECT_EQ (findWavData (fd, offset, size), c.found);
        ::close (fd);
        if (c.found)
        {
            // The offset is that of the first sample, 80 bytes in: 12 for the file header, 36 and
            // 24 for the two chunks, and 8 for the data chunk's own header.
            EXPECT_EQ (offset, 12 + 36 + 24 + 8);
            EXPECT_EQ (size, 4000) << "RF64's data length comes from ds64";
        }
    }
}
