// The take editor's coloured loudness with the real mixer: the pause before a measurement, the
// colour line, the trim the preview's mix plan applies, colour off, a replaced line file, a voice
// render and the editor closing while a measurement runs.
#include "support/SungTakeEditorRig.h"

#include "services/JsonFields.h"
#include "takes/TakeMixer.h"

#include "support/Loudness.h"

#include <gtest/gtest.h>

namespace
{
const juce::String measuring ("Measuring the loudness with this colour...");
const juce::String landsOn = "The preview and the export land on " + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + "11 LUFS";

class TakeEditorColourTest : public mireltest::SungTakeEditorRig
{
protected:
    // Ticks until the measurement in progress has delivered.
    bool finishMeasuring()
    {
        return mireltest::pumpUntil ([&] {
            tick();
            return editor->getMeasuringColourKey().isEmpty();
        }, 60000);
    }

    // The preview as the player mixes it: the editor's edit and trim through the mix plan, offline.
    double previewLoudness (float trimDb)
    {
        TakeAudio audio;
        juce::String error;
        EXPECT_TRUE (loadTakeAudio (audio, editor->getTakeFiles(), error, {}, {})) << error;
        const auto plan = buildTakeMixPlan (editor->edit(), audio, trimDb);
        std::vector<float> left, right;
        EXPECT_TRUE (writeTakeMix (
            editor->getTakeFiles(), plan, audio,
            [&] (const float* l, const float* r, int n) {
                left.insert (left.end(), l, l + n);
                right.insert (right.end(), r, r + n);
                return true;
            },
            {}, error))
            << error;
        return mireltest::integratedLoudness (left.data(), right.data(), (int) left.size(), rate);
    }
};
} // namespace

TEST_F (TakeEditorColourTest, MeasuresAfterThePauseAndThePreviewLandsOnTheTarget)
{
    const auto take = makeSungTake ("Sung", false);
    auto& e = open (take);
    tick();
    EXPECT_EQ (panel().getColourStatus(), "") << "no colour, no line";

    panel().setPreset (4);
    panel().getAmountSlider().setValue (100.0, juce::sendNotificationSync);
    for (double step : { 0.0, 200.0, 249.0 })
    {
        clockMs += step;
        tick();
        EXPECT_TRUE (e.getMeasuringColourKey().isEmpty()) << "no measurement before the pause, " << step;
        EXPECT_EQ (panel().getColourStatus(), measuring);
    }
    clockMs += 1.0;
    tick();
    EXPECT_EQ (e.getMeasuringColourKey(), e.colourLoudnessKey());
    EXPECT_EQ (panel().getColourStatus(), measuring);
    ASSERT_TRUE (finishMeasuring());
    EXPECT_EQ (e.getMeasuredColourKey(), e.colourLoudnessKey());
    EXPECT_EQ (panel().getColourStatus(), landsOn);
    EXPECT_NEAR (previewLoudness (e.getLoudnessTrimDb()), -11.0, 0.5);
    EXPECT_LT (previewLoudness (0.0f), -12.0) << "the colour alone misses the target";

    // Measured once while the key stays.
    clockMs += 1000.0;
    tick();
    EXPECT_TRUE (e.getMeasuringColourKey().isEmpty());

    // A drag of the amount: nothing while the button is held, then 450 ms after the last step.
    buttonHeld = true;
    for (double v : { 40.0, 55.0, 80.0 })
    {
        panel().getAmountSlider().setValue (v, juce::sendNotificationSync);
        clockMs += 500.0;
        tick();
        EXPECT_TRUE (e.getMeasuringColourKey().isEmpty()) << "held at " << v;
        EXPECT_EQ (panel().getColourStatus(), measuring);
    }
    buttonHeld = false;
    panel().getAmountSlider().setValue (90.0, juce::sendNotificationSync);
    clockMs += 449.0;
    tick();
    EXPECT_TRUE (e.getMeasuringColourKey().isEmpty());
    clockMs += 1.0;
    tick();
    const auto dragged = e.getMeasuringColourKey();
    EXPECT_FALSE (dragged.isEmpty());

    // An edit while it runs drops it; the next pause measures the new key.
    e.edit().targetLufs = -14.0f;
    e.editsChanged();
    tick();
    EXPECT_TRUE (e.getMeasuringColourKey().isEmpty());
    mireltest::pumpFor (200);
    EXPECT_NE (e.getMeasuredColourKey(), dragged) << "the dropped result is not taken";
    clockMs += 450.0;
    tick();
    ASSERT_TRUE (finishMeasuring());
    EXPECT_EQ (panel().getColourStatus(), "The preview and the export land on " + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + "14 LUFS");
    EXPECT_NEAR (previewLoudness (e.getLoudnessTrimDb()), -14.0, 0.5);

    // A new vocal file (a re-render replaces it by a rename) is a new key.
    const auto measured = e.getMeasuredColourKey();
    const auto vocal = e.getTakeFiles().vocal;
    const auto copy = vocal.getSiblingFile ("copy.wav");
    ASSERT_TRUE (vocal.copyFileTo (copy));
    ASSERT_TRUE (copy.moveFileTo (vocal));
    EXPECT_NE (e.colourLoudnessKey(), measured);
    clockMs += 10.0;
    tick();
    EXPECT_EQ (e.getMeasuringColourKey(), e.colourLoudnessKey());
    ASSERT_TRUE (finishMeasuring());

    // Reading the same files again is a new load, so a new key.
    const auto loaded = e.colourLoudnessKey();
    e.setTakeFiles (e.getTakeFiles());
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return e.colourLoudnessKey() != loaded; }));

    // Without normalising, the mix's loudness.
    e.edit().normalize = false;
    e.editsChanged();
    clockMs += 450.0;
    tick();
    ASSERT_TRUE (finishMeasuring());
    EXPECT_EQ (panel().getColourStatus(), "The preview and the export keep the mix's loudness (Even out the loudness is off)");

    // Colour off: the trim back to 0 within the tick, no job, both keys forgotten.
    ASSERT_NE (e.getLoudnessTrimDb(), 0.0f);
    panel().setPreset (0);
    tick();
    EXPECT_EQ (e.getLoudnessTrimDb(), 0.0f);
    EXPECT_TRUE (e.getMeasuringColourKey().isEmpty());
    EXPECT_TRUE (e.getMeasuredColourKey().isEmpty());
    EXPECT_EQ (panel().getColourStatus(), "");
    clockMs += 1000.0;
    tick();
    EXPECT_TRUE (e.getMeasuringColourKey().isEmpty());
}

TEST_F (TakeEditorColourTest, AVoiceRenderIsMeasuredAgain)
{
    // The take's dry voice is its vocal line; the voice chain renders "Vocal (edited).wav".
    const auto take = makeSungTake ("Voiced", false);
    ASSERT_TRUE (take.getChildFile ("Vocal (processed).wav").copyFileTo (take.getChildFile ("Vocal (dry).wav")));
    ASSERT_TRUE (take.getChildFile ("recording.json").replaceWithText (R"({"start":{"params":{"REVERB_MIX":20}}})"));
    auto& e = open (take);
    panel().setPreset (4);
    clockMs += 450.0;
    tick();
    ASSERT_TRUE (finishMeasuring());
    const auto recorded = e.getMeasuredColourKey();
    ASSERT_FALSE (recorded.isEmpty());
    ASSERT_FALSE (e.getTakeFiles().vocalEdited);

    // A voice edit: no measurement of the recorded voice while the new one renders.
    e.pushUndo();
    ASSERT_TRUE (parseJsonSafely (R"({"REVERB_MIX":60,"COMP_AMOUNT":80})", e.edit().chain).wasOk());
    e.editsChanged();
    ASSERT_TRUE (e.needsRender());
    const auto beforeTheRender = e.colourLoudnessKey();
    clockMs += 450.0;
    bool measuredWhileRendering = false, rendered = false;
    ASSERT_TRUE (mireltest::pumpUntil ([&] {
        tick();
        measuredWhileRendering = measuredWhileRendering || (e.needsRender() && ! e.getMeasuringColourKey().isEmpty());
        rendered = rendered || ! e.renderKeys().rendered.isEmpty();
        return rendered && ! e.getMeasuringColourKey().isEmpty();
    }, 60000));
    EXPECT_FALSE (measuredWhileRendering);
    EXPECT_TRUE (e.getTakeFiles().vocalEdited);
    EXPECT_EQ (e.getMeasuringColourKey(), e.colourLoudnessKey());
    EXPECT_NE (e.getMeasuringColourKey(), beforeTheRender) << "the rendered file is a new key";

    // The new measurement is of the rendered voice.
    ASSERT_TRUE (finishMeasuring());
    EXPECT_EQ (e.getMeasuredColourKey(), e.colourLoudnessKey());
    EXPECT_NE (e.getMeasuredColourKey(), recorded);
    EXPECT_EQ (panel().getColourStatus(), landsOn);
    EXPECT_NEAR (previewLoudness (e.getLoudnessTrimDb()), -11.0, 0.5);
}

TEST_F (TakeEditorColourTest, ClosingWhileAMeasurementRunsAppliesNothing)
{
    const auto take = makeSungTake ("Sung", false);
    open (take);
    panel().setPreset (2);
    clockMs += 450.0;
    tick();
    ASSERT_FALSE (editor->getMeasuringColourKey().isEmpty());
    editor.reset();
    mireltest::pumpFor (300);
    SUCCEED();
}
