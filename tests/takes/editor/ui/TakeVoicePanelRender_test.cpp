// A built-in preset chosen on the take voice panel renders the dry voice as the processor with
// that preset loaded sings it live.
#include "takes/editor/ui/TakeVoicePanel.h"

#include "PluginProcessor.h"
#include "presets/StudioPresets.h"
#include "dsp/CheckedAudioReader.h"
#include "takes/analysis/Beats.h"
#include "takes/analysis/EditedVocalRender.h"
#include "takes/editor/TakeChain.h"

#include "support/FloatWav.h"
#include "support/InstalledLookAndFeel.h"
#include "support/LiveVoiceTake.h"
#include "support/ProcessorHarness.h"
#include "support/SungVoice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class TakeVoicePanelRender : public mireltest::InstalledLookAndFeel
{
};
} // namespace

// Sends one dry voice down two ways, live through the processor and offline through the render
// job, and compares them sample by sample. The order matters: the recording keeps the old
// settings, the panel builds its chain on them, and only then does the processor load the same
// preset.
TEST_F (TakeVoicePanelRender, ABuiltInPresetRendersAsTheProcessorSingsIt)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    auto voice = mireltest::sungPhrase (rate, { 196.0, 233.0, 262.0, 220.0 }, 30.0, 1.6, 0.6);
    // Cut or padded to exactly 8 s: 384000 samples, or 800 full blocks of 480.
    voice.resize ((size_t) (8 * rate), 0.0f);
    const int n = (int) voice.size();

    // Stages around the voice chain at rest: no speaker mode, no music, master at 0 dB.
    ProcessorHarness live (rate, block);
    live.processor->setInputChannelMode (1);
    live.set ("REVERB_MIX", 5.0f);
    live.set ("COMP_AMOUNT", 10.0f);

    // The take was recorded with the settings before the preset.
    mireltest::ScopedTempFolder take ("voicepanelrender");
    ASSERT_TRUE (mireltest::writeRecordingOfCurrentVoice (*live.processor, take.folder, block));

    TakeVoicePanel panel (lf, *live.processor);
    panel.recordingParams = timestretch::readRecordedParams (take.folder);
    // No editor listens here, so the handler only refreshes the controls. It is set before the
    // preset is applied, which changes the chain.
    panel.onChainChanged = [&panel] (const juce::var&) { panel.refreshControls(); };
    panel.applyPreset (2);
    ASSERT_EQ (chainSource (panel.chain), "mirel:Pop Ballad");
    TakeEdit edit;
    edit.chain = panel.chain;
    // Float samples keep the stem free of rounding, so both ways start from the same voice.
    ASSERT_TRUE (mireltest::writeFloatWav (take.folder.getChildFile ("Vocal (dry).wav"), voice, rate));

    ASSERT_TRUE (studiopresets::applyPresetByIndex (*live.processor, 2, {}));
    // The fallback of -1 makes a chain without this value fail instead of matching by chance.
    EXPECT_FLOAT_EQ (live.processor->parameters.getRawParameterValue ("REVERB_MIX")->load(),
                     chainNumber (panel.chain, "REVERB_MIX", -1.0f));

    mireltest::ScopedTempFolder takes ("voicepanelrender-takes");
    const auto sung = mireltest::singLive (live, voice, rate, block, takes.folder);
    ASSERT_EQ (sung.left.size(), voice.size());
    const auto& left = sung.left;
    const auto& right = sung.right;

    // The take's edited vocal, rendered by the job the editor runs.
    juce::String error;
    editedvocal::RenderReport report;
    ASSERT_TRUE (editedvocal::renderEditedVocalJob (take.folder, {}, edit, error, {}, {}, &report, 1)) << error;
    EXPECT_EQ (report.path, editedvocal::RenderReport::Path::full);
    juce::AudioBuffer<float> offline;
    double offlineRate = 0.0;
    ASSERT_TRUE (mirel::audio::readWholeAudioFile (take.folder.getChildFile ("analysis/Vocal (edited).wav"), offline,
                                                   offlineRate, error))
        << error;
    // Rate, channels and length must agree first: the loop pairs samples by index alone.
    EXPECT_EQ (offlineRate, rate);
    ASSERT_EQ (offline.getNumChannels(), 2);
    ASSERT_EQ (offline.getNumSamples(), n);
    float difference = 0.0f, peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        difference = std::max ({ difference, std::abs (offline.getSample (0, i) - left[(size_t) i]),
                                 std::abs (offline.getSample (1, i) - right[(size_t) i]) });
        peak = std::max (peak, std::abs (offline.getSample (0, i)));
    }
    // The largest gap in either channel may be 0.0001, which is -80 dB of full scale. The peak
    // check keeps two silent results from passing as equal.
    EXPECT_LE (difference, 1e-4f);
    EXPECT_GT (peak, 0.05f);
}
