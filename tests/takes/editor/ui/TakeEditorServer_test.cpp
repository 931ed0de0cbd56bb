// The take editor's preview with the processor running on a private PulseAudio server: the
// audio thread moves the preview while the editor starts and stops it.
#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "platform/SoundServerDeviceType.h"
#include "takes/SessionRecorder.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/PrivatePulseSuite.h"
#include "support/TakePreviewRig.h"
#include "support/ToastState.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

class TakeEditorServer : public mireltest::PrivatePulseSuite<TakeEditorServer>
{
public:
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks() { return { { "speakers", "Speakers", "speaker" } }; }

protected:
    void SetUp() override
    {
        PrivatePulseSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
        i18n::setLanguage (true);
        root = getRecordingsFolder();
        root.deleteRecursively();
        processor = ProcessorHarness::make();
        type.scanForDevices();
        device.reset (type.createDevice (mirel::platform::SoundServerDeviceType::defaultDeviceId, {}));
        ASSERT_NE (device, nullptr);
        juce::BigInteger outputs;
        outputs.setRange (0, 2, true);
        ASSERT_EQ (device->open ({}, outputs, 48000.0, 480), "");
        host.setProcessor (processor.get());
        device->start (&host);
        mireltest::clearToast();
    }

    void TearDown() override
    {
        editor.reset();
        if (device != nullptr)
        {
            device->stop();
            device->close();
        }
        host.setProcessor (nullptr);
        if (processor != nullptr && processor->recorder.recording.load())
            processor->recorder.stop();
        processor.reset();
        root.deleteRecursively();
    }

    juce::File makeTake (const juce::String& name)
    {
        const auto folder = root.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        mireltest::writeNoiseStem (folder.getChildFile ("Mix.wav"), 20.0);
        return folder;
    }

    TakePlayer& player() { return processor->takePlayer; }
    bool playing() { return player().transport.isPlaying(); }

    ModernLookAndFeel lf;
    juce::File root;
    std::unique_ptr<LarimonAudioProcessor> processor;
    mirel::platform::SoundServerDeviceType type;
    std::unique_ptr<juce::AudioIODevice> device;
    juce::AudioProcessorPlayer host;
    std::unique_ptr<TakeEditor> editor;
};

TEST_F (TakeEditorServer, PlayStartsInTheKeptRangeWhileTheAudioThreadRuns)
{
    const auto other = makeTake ("Other");
    ASSERT_TRUE (player().loadFile (other.getChildFile ("Mix.wav")));
    player().play();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return player().getPosition() > 0.05; })) << "the audio thread plays it";

    editor = std::make_unique<TakeEditor> (*processor, lf, makeTake ("Song"));
    EXPECT_FALSE (playing()) << "opening stops the other preview";
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return editor->isLoaded(); }));
    EXPECT_FALSE (juce::File (player().loadedPath).isAChildOf (other));
    editor->edit().in = 4.0;
    editor->edit().out = 12.0;

    // Where play starts: the in point from the end or before it; the kept range for a selection
    // too short to be one. The audio thread moves on from there.
    struct Case
    {
        double at, selectionEnd, startsAt;
        const char* what;
    };
    for (const auto& c : { Case { 11.97, 0.0, 4.0, "at the end" }, Case { 1.0, 0.0, 4.0, "before the in point" },
                           Case { 1.0, 6.019, 4.0, "a 0.019 s selection" }, Case { 7.0, 0.0, 7.0, "inside" } })
    {
        player().setPosition (c.at);
        editor->setSelection (c.selectionEnd > 0.0 ? 6.0 : 0.0, c.selectionEnd);
        editor->togglePlay();
        EXPECT_TRUE (playing()) << c.what;
        const double from = player().getPosition();
        EXPECT_GE (from, c.startsAt - 1e-3) << c.what;
        EXPECT_LT (from, c.startsAt + 1.0) << c.what;
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return player().getPosition() > from + 0.02; })) << c.what << ": it plays";
        editor->togglePlay();
        EXPECT_FALSE (playing()) << c.what;
    }

    // While a take records, play shows the toast and plays nothing.
    juce::String error;
    processor->recordStartSampleRate = processor->sampleRate.load();
    ASSERT_TRUE (processor->recorder.start (processor->recordStartSampleRate, root.getChildFile ("takes"), error, 1)) << error;
    editor->togglePlay();
    EXPECT_FALSE (playing());
    EXPECT_EQ (mireltest::toastText(), "Recording | Recording: stop it to listen to a take");
    processor->recorder.stop();
}
