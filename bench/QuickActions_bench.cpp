// Building the quick actions with 16 pads of 60-second sound files (the decode runs on the
// message thread during construction).
#include "PluginProcessor.h"
#include "quick/QuickActions.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace juce
{
// JUCE's own message pump step.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// The order of the constructor matters: the environment is redirected first, then the sound files
// and the controls file that names them are written, and the processor is created last.
struct SixteenLongPads
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<LarimonAudioProcessor> processor;

    SixteenLongPads()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirel-bench-home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("DISPLAY");

        const auto sounds = QuickActions::soundsFolder();
        sounds.createDirectory();
        juce::XmlElement root ("QuickControls");
        // One second of stereo at 48 kHz, written 60 times per file. A step of 0.03 radians per
        // sample is a tone of about 229 Hz.
        juce::AudioBuffer<float> block (2, 48000);
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, 0.2f * std::sin (0.03f * (float) i)), block.setSample (1, i, block.getSample (0, i));
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto file = sounds.getChildFile ("long" + juce::String (pad) + ".wav");
            // Files from an earlier run are reused, as each takes about 11.5 MB to write. A change
            // to the signal or length shows only once the old files are deleted.
            if (! file.existsAsFile())
            {
                juce::WavAudioFormat wav;
                // The writer takes over the released stream and completes the WAV header when it
                // is destroyed at the end of this block.
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    wav.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
                for (int second = 0; second < 60; ++second)
                    writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
            }
            root.createNewChildElement ("Pad")->setAttribute ("source", file.getFullPathName());
        }
        QuickActions::quickControlsFile().replaceWithText (root.toString());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
    }
};

void QuickActionsConstruction (benchmark::State& state)
{
    // Static, so the files and the processor are set up once, even if the benchmark function is
    // entered again.
    static SixteenLongPads fixture;
    double readyMs = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto quick = std::make_unique<QuickActions> (*fixture.processor, fixture.processor->sfxEngine);
        benchmark::DoNotOptimize (quick->samples.data());
        // The reported iteration time covers construction alone; readyMs keeps counting from
        // `start` until all pads are decoded.
        state.PauseTiming();
        // Until the pool has decoded every pad and the results reached the message thread.
        auto loading = [&] {
            for (const auto& pad : quick->pads)
                if (pad.loading)
                    return true;
            return false;
        };
        // The results arrive as messages for this thread, so the loop would never end without
        // dispatching them. It sleeps only when the queue is empty.
        while (loading())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        readyMs += juce::Time::getMillisecondCounterHiRes() - start;
        // Destroyed while the timer is paused, which keeps the teardown out of the result.
        quick.reset();
        state.ResumeTiming();
    }
    state.counters["all_decoded_ms"] = readyMs / (double) state.iterations();
}
BENCHMARK (QuickActionsConstruction)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
