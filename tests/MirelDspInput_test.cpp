// mirel-dsp on damaged WAV files: each refused at once with a reason and exit code 2.
#include "BuildPaths.h"
#include "TestEnv.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <limits>

TEST (MirelDspInput, DamagedHeadersFromFuzzingAreRefusedWithExitCode2)
{
    const juce::File tool (juce::File (MIREL_BINARY_DIR).getChildFile ("mirel-dsp"));
    ASSERT_TRUE (tool.existsAsFile());
    // Each .txt seed holds one command line, and the WAV files it names lie in the same folder.
    const auto folder = mireltest::sourceDir().getChildFile ("tests/fuzz/seeds/mirel-dsp");
    const auto out = mireltest::testHome().getChildFile ("mirel-dsp-out.wav");
    const auto cases = folder.findChildFiles (juce::File::findFiles, false, "*.txt");
    // Without a lower bound, a missing or empty folder would let the loop run zero times and the
    // test pass.
    ASSERT_GE (cases.size(), 18);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.getFileName());
        auto words = juce::StringArray::fromTokens (c.loadFileAsString().trim(), " ", "");
        ASSERT_EQ (words[0], "mirel-dsp");
        words.set (0, tool.getFullPathName());
        // The order of the two checks matters: "out.wav" also ends in ".wav", so the second check
        // alone would point the output into the seeds folder. Other words, such as options, stay
        // as they are.
        for (auto& w : words)
            if (w == "out.wav")
                w = out.getFullPathName();
            else if (w.endsWith (".wav"))
                w = folder.getChildFile (w).getFullPathName();

        juce::ChildProcess run;
        // Only standard error is captured, so the "cannot read" looked for below has to arrive
        // there.
        ASSERT_TRUE (run.start (words, juce::ChildProcess::wantStdErr));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // A tool that hangs on a damaged header is killed after 10 s, before the assertion leaves
        // the test, so that no process stays behind.
        const bool finished = run.waitForProcessToFinish (10000);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (! finished)
            run.kill();
        ASSERT_TRUE (finished);
        // A refusal takes a few milliseconds of work; the bound leaves room for a busy machine.
        EXPECT_LT (elapsed, 3000.0);
        EXPECT_EQ (run.getExitCode(), 2u);
        EXPECT_TRUE (run.readAllProcessOutput().contains ("cannot read"));
        // A refused input must not leave an output file either.
        EXPECT_FALSE (out.existsAsFile());
    }
}

// A float file with a burst of NaN and infinity: every stage command gives finite samples
// from shortly after the burst to the end.
TEST (MirelDspInput, ANonFiniteBurstDoesNotPoisonTheRestOfTheFile)
{
    const juce::File tool (juce::File (MIREL_BINARY_DIR).getChildFile ("mirel-dsp"));
    const auto in = mireltest::testHome().getChildFile ("burst.wav");
    const auto out = mireltest::testHome().getChildFile ("burst-out.wav");
    constexpr double rate = 48000.0;
    constexpr int frames = 48000, burstAt = 12000, burstEnd = 12100;
    {
        // The inner braces matter: the writer is destroyed at their end, which completes the
        // header and closes the file before the first command opens it.
        juce::AudioBuffer<float> b (2, frames);
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.3f * std::sin (0.02f * (float) i * (float) (ch + 1)));
        // Each frame of the burst has one bad sample, on alternating channels. Frame 12000 puts
        // infinity on channel 0, 12001 NaN on channel 1, 12002 NaN on channel 0 and 12003 infinity
        // on channel 1, so both channels get both kinds.
        for (int i = burstAt; i < burstEnd; ++i)
            b.setSample (i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN());
        // JUCE opens an existing file for appending, so an old one has to go first.
        in.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (in.createOutputStream());
        juce::WavAudioFormat wav;
        // At 32 bits JUCE writes float samples; integer samples could not hold NaN or infinity.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // A writer that was created owns the stream, so the unique_ptr must let go or it would be
        // deleted twice. Had creation failed, the assertion above returns while the unique_ptr
        // still owns it.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (b, 0, frames));
    }

    // Paths don't sit at a fixed place: "music" takes a second word before them and "transpose"
    // its number, so each row spells out its whole command line.
    const std::vector<juce::StringArray> commands {
        { "cleanup", in.getFullPathName(), out.getFullPathName(), "50", "50", "-6", "1", "1" },
        { "dynamics", in.getFullPathName(), out.getFullPathName() },
        { "eq", in.getFullPathName(), out.getFullPathName(), "voice" },
        { "limit", in.getFullPathName(), out.getFullPathName() },
        { "music", "eq", in.getFullPathName(), out.getFullPathName() },
        { "music", "leveller", in.getFullPathName(), out.getFullPathName() },
        { "music", "reducer", in.getFullPathName(), out.getFullPathName() },
        { "music", "speakers", in.getFullPathName(), out.getFullPathName() },
        { "transpose", "3", in.getFullPathName(), out.getFullPathName() },
        { "take-shift", in.getFullPathName(), out.getFullPathName(), "300", "100" },
        { "take-harmony", in.getFullPathName(), out.getFullPathName(), "octave-down", "C", "major" },
    };
    // Taken by copy, since the tool's path is inserted in front of the words.
    for (auto args : commands)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        out.deleteFile();
        args.insert (0, tool.getFullPathName());
        juce::ChildProcess run;
        ASSERT_TRUE (run.start (args, juce::ChildProcess::wantStdErr));
        // Reading comes before waiting: it drains the pipe until the tool ends, so a long message
        // can't fill the pipe and block the tool.
        const auto errors = run.readAllProcessOutput();
        ASSERT_TRUE (run.waitForProcessToFinish (60000));
        ASSERT_EQ (run.getExitCode(), 0u) << errors;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> result ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result, 0, result.getNumSamples(), 0, true, true);
        // A block and the longest stage delay after the burst.
        const int from = burstEnd + 8192;
        // Checking starts at 12100 + 8192 = 20292. A shorter output would leave the loop below
        // nothing to check, so it fails here.
        ASSERT_GT (result.getNumSamples(), from);
        for (int ch = 0; ch < result.getNumChannels(); ++ch)
            for (int i = from; i < result.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (result.getSample (ch, i))) << "channel " << ch << " sample " << i;
    }
}
