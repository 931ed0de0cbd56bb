/*
 * Checks that copying a take's preset puts a code on the clipboard that imports back to the
 * recorded value. The test writes a take folder by hand, one WAV plus a recording.json with a
 * single sound parameter, opens the page on it and reads the clipboard from outside the program.
 * It then deletes the settings file and copies again, so the second toast depends on the disk and
 * not on the list read earlier.
 */
#include "takes/ui/RecordingsBrowser.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "presets/PresetShareCodes.h"
#include "takes/SessionRecorder.h"
#include "ui/StudioToast.h"

#include "support/InstalledLookAndFeel.h"
#include "support/OutsideClipboard.h"
#include "support/ToastState.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
using RecordingsBrowserClipboard = mireltest::InstalledLookAndFeel;

} // namespace

TEST_F (RecordingsBrowserClipboard, CopyPresetPutsACodeThatReadsBackOrSaysWhyNot)
{
    if (! juce::File ("/usr/bin/xclip").existsAsFile())
        GTEST_SKIP() << "xclip is not installed";
    const auto root = getRecordingsFolder();
    root.deleteRecursively();
    const auto take = root.getChildFile ("Take 2026-01-02 10-00-00");
    ASSERT_TRUE (take.createDirectory());
    juce::AudioBuffer<float> b (1, 800);
    b.clear();
    mireltest::saveWav (take.getChildFile ("Mix.wav"), b, 8000.0, 16);

    // Has to come before the constructor, which picks up the wrapper type set here.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<LarimonAudioProcessor>();
    i18n::setLanguage (true);
    const auto id = sharedSoundParameterIds()[0];
    auto* parameter = processor->parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr);
    const auto& range = parameter->getNormalisableRange();
    // Snapped to a value the parameter can hold, as a number between two steps could come back
    // changed and miss the 1e-3 tolerance below.
    const double saved = range.snapToLegalValue (range.convertFrom0to1 (0.8f));
    juce::DynamicObject::Ptr params = new juce::DynamicObject(), start = new juce::DynamicObject(),
                              record = new juce::DynamicObject();
    // The file nests as start, then params, then the parameter id with its plain value, not the 0
    // to 1 one.
    params->setProperty (id, saved);
    start->setProperty ("params", params.get());
    record->setProperty ("start", start.get());
    ASSERT_TRUE (take.getChildFile ("recording.json").replaceWithText (juce::JSON::toString (record.get())));

    auto browser = std::make_unique<RecordingsBrowser> (*processor, lf, take);
    ASSERT_TRUE (browser->getTakes()[0].hasSettings);
    browser->copyPreset();
    EXPECT_EQ (mireltest::toastText(), "Preset copied | The voice settings of \"Take 2026-01-02 10-00-00\" are on the "
                               "clipboard as a code. Paste it in a message or a post.");
    const auto code = mireltest::clipboardFromOutside();
    ASSERT_TRUE (code.startsWith ("MR2:")) << code;
    SharedPreset preset;
    juce::String error;
    ASSERT_TRUE (importPresetCode (code, processor->parameters, preset, error)) << error;
    ASSERT_TRUE (preset.sound.contains (id));
    EXPECT_NEAR ((double) preset.sound[id], saved, 1e-3);

    // The settings file went after the list was read.
    ASSERT_TRUE (take.getChildFile ("recording.json").deleteFile());
    browser->copyPreset();
    EXPECT_EQ (mireltest::toastText(), "Copy preset | This take was recorded before Mirel Studio saved its settings with each take.");
    // The page holds a reference to the processor, so it goes first.
    browser.reset();
    processor.reset();
    root.deleteRecursively();
}
