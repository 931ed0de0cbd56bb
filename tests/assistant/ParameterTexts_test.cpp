/*
 * Checks the texts shown for parameters: the display name made from an id, the value with its
 * unit, and the description read from a live processor. The value formatter works from a
 * description, so most rows use one that holds just an id, while the last test compares built
 * descriptions with the processor's own parameters. The language is global state, which the
 * fixture sets before each test.
 */
#include "assistant/AssistantTools.h"
#include "assistant/ParamDescription.h"
#include "assistant/ParameterDisplayName.h"
#include "assistant/ParameterValueText.h"
#include "PluginProcessor.h"
#include "I18n.h"

#include <gtest/gtest.h>

namespace
{
class ParameterTexts : public ::testing::Test
{
protected:
    // Needed before each test because DisplayNames leaves the other language switched on.
    void SetUp() override { i18n::applyTranslation (true); }
};

assistant::ParamDescription number (const juce::String& id)
{
    // Only the id is filled in, so the unit and rounding in the value table must follow from the
    // id.
    assistant::ParamDescription d;
    d.id = id;
    return d;
}
} // namespace

TEST_F (ParameterTexts, DisplayNames)
{
    // A band name needs EQ or MEQ, one digit and a known suffix. Ids that fit no rule come back
    // unchanged, so a new parameter still has a visible name.
    const std::pair<const char*, const char*> cases[] = {
        { "MEQ3_Q", "Music EQ band 3 (width)" },
        { "MEQ8_GAIN", "Music EQ band 8 (level)" },
        { "MEQ1_TYPE", "Music EQ band 1 (type)" },
        { "EQ6_ON", "EQ band 6 on / off" },
        { "EQ2_FREQ", "EQ band 2 (frequency)" },
        { "EQ_PRESET", "EQ preset" },
        { "COMP_RATIO", "Compressor ratio" },
        { "MUSIC_SPK_WIDTH", "Stereo width" },
        { "MEQ", "MEQ" },            // too short for a band
        { "EQX_GAIN", "EQX_GAIN" },  // no digit
        { "SOMETHING_NEW", "SOMETHING_NEW" },
        // refused on a card: named as the window names them
        { "KEY", "Key for Tune" },
        { "NOTE_11", "Key for Tune" },
        { "MUSIC_TRANSPOSE", "Change music key" },
        { "GAIN", "Output" },
        { "NOTE_", "NOTE_" },
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ (assistant::parameterDisplayName (id), juce::String (expected)) << id;
    // None of the parameters on this list may fall through to its raw id.
    for (const auto& id : assistant::untouchableParameters())
        EXPECT_NE (assistant::parameterDisplayName (id), id);

    i18n::applyTranslation (false);
    // The wording must change with the language while the band number stays in it; an unknown id
    // is the same in both.
    EXPECT_NE (assistant::parameterDisplayName ("MEQ3_Q"), "Music EQ band 3 (width)");
    EXPECT_TRUE (assistant::parameterDisplayName ("MEQ3_Q").contains ("3"));
    EXPECT_EQ (assistant::parameterDisplayName ("SOMETHING_NEW"), "SOMETHING_NEW");
}

TEST_F (ParameterTexts, ValueTexts)
{
    // The unit is chosen before rounding: 999.6 is below 1000, so it stays in Hz and reads "1000
    // Hz", while 1000.0 becomes "1 kHz". Trailing zeros are dropped, as in 2.0 giving "2". Gains
    // carry a plus sign, but -0.02 rounds to zero and loses its sign.
    const std::tuple<const char*, double, const char*> cases[] = {
        { "EQ1_FREQ", 999.6, "1000 Hz" },
        { "EQ1_FREQ", 1000.0, "1 kHz" },
        { "EQ1_FREQ", 12345.0, "12.35 kHz" },
        { "MEQ2_FREQ", 2800.0, "2.8 kHz" },
        { "EQ3_FREQ", 80.4, "80 Hz" },
        { "EQ5_GAIN", 9.5, "+9.5 dB" },
        { "EQ5_GAIN", -3.0, "-3 dB" },
        { "EQ5_GAIN", 0.0, "0 dB" },
        { "EQ5_GAIN", -0.02, "0 dB" },
        { "INPUT_TRIM_DB", 2.25, "+2.3 dB" },
        { "RETUNE_SPEED", 40.4, "40 ms" },
        { "COMP_RATIO", 4.0, "4:1" },
        { "COMP_RATIO", 2.55, "2.6:1" },
        { "EQ4_Q", 0.707, "0.71" },
        { "EQ4_Q", 2.0, "2" },
        { "REVERB_MIX", 35.4, "35 %" },
    };
    for (const auto& [id, value, expected] : cases)
        EXPECT_EQ (assistant::formatParameterValue (number (id), value), juce::String (expected)) << id << " " << value;

    assistant::ParamDescription choice;
    choice.kind = 1;
    choice.choices = { "Natural", "Hard", "Robot" };
    // The value is rounded to an index and held inside the list: 1.4 gives entry 1, 9.0 the last
    // and -3.0 the first. An empty list gives an empty text.
    EXPECT_EQ (assistant::formatParameterValue (choice, 1.4), "Hard");
    EXPECT_EQ (assistant::formatParameterValue (choice, 9.0), "Robot");
    EXPECT_EQ (assistant::formatParameterValue (choice, -3.0), "Natural");
    choice.choices.clear();
    EXPECT_EQ (assistant::formatParameterValue (choice, 0.0), "");

    assistant::ParamDescription toggle;
    toggle.kind = 2;
    // The switch point is 0.5, and 0.5 itself counts as on.
    EXPECT_EQ (assistant::formatParameterValue (toggle, 0.5), "On");
    EXPECT_EQ (assistant::formatParameterValue (toggle, 0.49), "Off");
}

TEST_F (ParameterTexts, DescriptionsFollowTheParameterKinds)
{
    LarimonAudioProcessor processor;
    const auto d = assistant::buildParamDescriptions (processor.parameters,
                                                      { "AUTOTUNE_MODE", "EQ1_ON", "EQ1_FREQ", "NO_SUCH_ID", "EQ1_FREQ" });
    // Five ids give three descriptions: the unknown one is skipped and the repeated one appears
    // once.
    ASSERT_EQ (d.size(), 3u);
    EXPECT_EQ (d.count ("NO_SUCH_ID"), 0u);

    const auto& mode = d.at ("AUTOTUNE_MODE");
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("AUTOTUNE_MODE"));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (mode.kind, 1);
    EXPECT_EQ (mode.choices, choice->choices);
    // A choice's value is its index, so the largest is one less than the number of choices.
    EXPECT_EQ (mode.max, (double) choice->choices.size() - 1);

    EXPECT_EQ (d.at ("EQ1_ON").kind, 2);
    const auto& freq = d.at ("EQ1_FREQ");
    const auto range = processor.parameters.getParameter ("EQ1_FREQ")->getNormalisableRange();
    EXPECT_EQ (freq.kind, 0);
    EXPECT_EQ (freq.id, "EQ1_FREQ");
    // The limits are real units from the parameter's range, not the normalised 0 to 1.
    EXPECT_DOUBLE_EQ (freq.min, range.start);
    EXPECT_DOUBLE_EQ (freq.max, range.end);
    EXPECT_FALSE (freq.name.isEmpty());
    EXPECT_LE (freq.name.length(), 64);
}
