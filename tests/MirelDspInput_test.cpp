// mirel-dsp on damaged WAV files: each refused at once with a reason and exit code 2.
#include "TestEnv.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (MirelDspInput, DamagedHeadersFromFuzzingAreRefusedWithExitCode2)
{
    const juce::File tool (MIREL_BINARY_DIR "/mirel-dsp");
    ASSERT_TRUE (tool.existsAsFile());
    const auto folder = mireltest::sourceDir().getChildFile ("tests/fuzz/seeds/mirel-dsp");
    const auto out = mireltest::testHome().getChildFile ("mirel-dsp-out.wav");
    const auto cases = folder.findChildFiles (juce::File::findFiles, false, "*.txt");
    ASSERT_GE (cases.size(), 18);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.getFileName());
        auto words = juce::StringArray::fromTokens (c.loadFileAsString().trim(), " ", "");
        ASSERT_EQ (words[0], "mirel-dsp");
        words.set (0, tool.getFullPathName());
        for (auto& w : words)
            if (w == "out.wav")
                w = out.getFullPathName();
            else if (w.endsWith (".wav"))
                w = folder.getChildFile (w).getFullPathName();

        juce::ChildProcess run;
        ASSERT_TRUE (run.start (words, juce::ChildProcess::wantStdErr));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const bool finished = run.waitForProcessToFinish (10000);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (! finished)
            run.kill();
        ASSERT_TRUE (finished);
        // A refusal takes a few milliseconds of work; the bound leaves room for a busy machine.
        EXPECT_LT (elapsed, 3000.0);
        EXPECT_EQ (run.getExitCode(), 2u);
        EXPECT_TRUE (run.readAllProcessOutput().contains ("cannot read"));
        EXPECT_FALSE (out.existsAsFile());
    }
}
