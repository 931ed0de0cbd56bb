#pragma once

// A processor whose take player is prepared (no device runs it), an empty recordings folder of the
// test's home and takes made in it from noise stems, in English with no toast showing.

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/SessionRecorder.h"

#include "support/InstalledLookAndFeel.h"
#include "support/ToastState.h"
#include "support/WavFiles.h"

#include <memory>

namespace mireltest
{
// A stem of noise, seconds long at 8 kHz mono.
inline void writeNoiseStem (const juce::File& file, double seconds, unsigned seed = 1)
{
    auto b = stereoNoise ((int) (seconds * 8000.0), 0.2f, seed);
    b.setSize (1, b.getNumSamples(), true);
    saveWav (file, b, 8000.0, 16);
}

class TakePreviewRig : public InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        root = getRecordingsFolder();
        root.deleteRecursively();
        root.createDirectory();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->takePlayer.prepare (48000.0, 512);
        i18n::setLanguage (true);
        clearToast();
    }

    // The page under test goes first (closeViews), then the processor.
    void TearDown() override
    {
        closeViews();
        if (processor->recorder.recording.load())
            processor->recorder.stop();
        processor->recorder.recording.store (false);
        processor.reset();
        root.deleteRecursively();
        InstalledLookAndFeel::TearDown();
    }

    virtual void closeViews() = 0;

    // A take folder with noise stems; the later made, the newer.
    juce::File makeTake (const juce::String& name, juce::StringArray stems, double seconds = 2.0)
    {
        const auto folder = root.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        unsigned seed = 1;
        for (const auto& s : stems)
            writeNoiseStem (folder.getChildFile (s), seconds, seed++);
        juce::Thread::sleep (3);
        return folder;
    }

    TakePlayer& player() { return processor->takePlayer; }
    bool playing() { return player().transport.isPlaying(); }

    juce::File root;
    std::unique_ptr<LarimonAudioProcessor> processor;
};
} // namespace mireltest
