// mirel-dsp cleanup: the clean-up passes over a voice file, what they measured on standard output.
#include "CleanupSignals.h"
#include "MirelDspRun.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
mireltest::ToolRun runTool (const juce::StringArray& args) { return mireltest::runMirelDsp (args); }
} // namespace

// One file goes through the tool with growing sets of options, so a difference between the rows of
// results comes from the options alone.
TEST (MirelDspCleanup, PrintsWhatThePassesMeasuredAndWritesTheVoice)
{
    constexpr double rate = 48000.0;
    std::vector<mireltest::Span> notes;
    auto x = mireltest::sungPhrases (rate, 3, 0.5, 0.3, notes);
    // The floor is laid at -50 dB because each case below must report noiseDb within 3 dB of that
    // figure, even with nothing switched on.
    const auto floor = mireltest::noiseAt ((int) x.size(), -50.0, false, 6);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += floor[i];
    // 14 samples at 48 kHz last 0.29 ms. The first sine is a half-wave envelope, so a tick swells
    // and dies away without a hard edge; the second repeats every 6 samples, which is 8 kHz. With
    // one tick per note, the expected click count is the number of notes.
    for (const auto& s : notes) // a 0.3 ms tick inside every note
        for (int i = 0; i < 14; ++i)
            x[(size_t) (s.start + 9000 + i)] += (float) (0.4 * std::sin (mireltest::pi * (i + 1) / 15.0) * std::sin (2.0 * mireltest::pi * i / 6.0));
    const auto in = mireltest::testHome().getChildFile ("cleanup-in.wav"), out = mireltest::testHome().getChildFile ("cleanup-out.wav");
    ASSERT_TRUE (mireltest::writeFloatWav (in, x, rate));

    struct Case
    {
        const char* name;
        juce::StringArray options;
        int clicks;
        bool changes;
    };
    const Case cases[] = {
        { "nothing on", {}, 0, false },
        { "denoise and clicks", { "0", "60", "0", "0", "1" }, (int) notes.size(), true },
        { "every pass", { "40", "60", "-10", "1", "1" }, (int) notes.size(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A file left by the case before would otherwise pass for this one's result.
        out.deleteFile();
        juce::StringArray args { "cleanup", in.getFullPathName(), out.getFullPathName() };
        args.addArray (c.options);
        const auto r = runTool (args);
        ASSERT_EQ (r.exitCode, 0) << r.output;
        const auto stats = juce::JSON::parse (r.output.trim());
        ASSERT_TRUE (stats.isObject()) << r.output;
        for (const auto* key : { "rt60", "noiseDb", "breaths", "plosives", "clicks" })
            EXPECT_TRUE (stats.hasProperty (key)) << key;
        EXPECT_EQ ((int) stats["clicks"], c.clicks);
        EXPECT_NEAR ((double) stats["noiseDb"], -50.0, 3.0);

        // An output that can't be read or isn't mono gives an empty vector, which the size check
        // below turns into a failure.
        const auto result = [&] {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
            std::vector<float> y;
            if (reader != nullptr && reader->numChannels == 1)
            {
                y.resize ((size_t) reader->lengthInSamples);
                float* channels[] = { y.data() };
                reader->read (channels, 1, 0, (int) y.size());
            }
            return y;
        }();
        ASSERT_EQ (result.size(), x.size());
        // The comparison is exact: with nothing on, each sample must come back bit for bit.
        EXPECT_EQ (result != x, c.changes);
    }

    // The three wrong calls are a missing output path, a word where a number belongs, and six
    // options where the fullest case above has five.
    for (const auto& wrong : { juce::StringArray { "cleanup", in.getFullPathName() },
                               juce::StringArray { "cleanup", in.getFullPathName(), out.getFullPathName(), "lots" },
                               juce::StringArray { "cleanup", in.getFullPathName(), out.getFullPathName(), "0", "0", "0", "0", "0", "0" } })
        EXPECT_EQ (runTool (wrong).exitCode, 2) << wrong.joinIntoString (" ");
}
