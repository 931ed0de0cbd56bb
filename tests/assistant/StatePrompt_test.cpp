/*
 * Checks the description of the app's state that the assistant's model is given, and the
 * instruction texts placed before it. The fixture describes a real processor's parameters in a
 * context and copies their values into a state; buildAppState turns the two into JSON, and
 * statePrompt puts that under the instructions. Because the values are a copy, a test that changes
 * the processor has to read them again before building the JSON. The last test goes the other way
 * and looks up the names used in the instructions in the real layout.
 */
#include "assistant/PatchApplier.h"
#include "assistant/StatePrompt.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "Resources.h"
#include "presets/BuiltinStudioPresets.h"
#include "services/JsonWriter.h"
#include "support/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <regex>

using namespace assistant;

namespace
{
// A name that is not found gives an empty string rather than a failure, so callers have to notice
// emptiness themselves. The size counts bytes, which matters for the Vietnamese text.
juce::String resource (const char* name)
{
    int size = 0;
    const auto* data = mirel::getNamedResource (name, size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

// GoogleTest builds a new fixture for each test, so tests may freely narrow ranges, erase
// descriptions or add profiles in the context.
class StatePromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.soundIds = studioPresetParameterIds();
        // A copy, so that the IDs added below get described without also becoming soundIds.
        juce::StringArray ids (context.soundIds);
        ids.addArray (extraSoundParameters());
        ids.addArray (levelParameters());
        ids.addArray (musicParameters());
        ids.add ("GAIN"); // described, but never the assistant's
        context.params = buildParamDescriptions (processor.parameters, ids);
        for (const auto& preset : builtinStudioPresets)
            context.studioPresets.add (juce::String::fromUTF8 (preset.name));
        // Has to follow buildParamDescriptions, because the IDs to read are the keys of
        // context.params.
        readParameters();
    }

    // The state's values as the controller takes them: from the processor's parameters.
    void readParameters()
    {
        juce::StringArray ids;
        for (const auto& [id, d] : context.params)
            ids.add (id);
        // Starts empty so that no value stays behind for an ID that is no longer described.
        state.params.clear();
        // Values arrive as floats: 1.3f widened to double is about 1.29999995, and it is the
        // rounding in the state's text that brings back "1.3".
        for (const auto& [id, value] : PatchApplier::snapshotValues (processor.parameters, ids))
            state.params[id.toString()] = (double) value;
    }

    // Builds anew on each call, so a test can change a field and simply call it again.
    juce::var json() { return buildAppState (state, context); }

    LarimonAudioProcessor processor;
    ToolContext context;
    AppState state;
};
} // namespace

TEST (NoteName, NamesMidiNotesAndNothingOutsideTheirRange)
{
    // The octave is the note divided by 12, less one: 45 is 3 * 12 + 9, so the tenth name, A, in
    // octave 2. That puts 60 at C4 and makes 0 to 11 octave -1. Both ends of the MIDI range are
    // here with their neighbours outside it, which give an empty name.
    const std::pair<int, const char*> rows[] = {
        { 0, "C-1" }, { 60, "C4" }, { 45, "A2" }, { 69, "A4" }, { 61, "C#4" }, { 127, "G9" }, { 11, "B-1" },
        { -1, "" },   { 128, "" },  { -60, "" },
    };
    for (const auto& [note, name] : rows)
        EXPECT_EQ (noteName (note), name) << note;
}

TEST (StateNumber, RoundsToTwoDecimalsAndDropsAWholeNumbersPoint)
{
    // Halves go away from zero (0.125 to 0.13, -12.345 to -12.35), and -0.004 must give "0", not
    // "-0". A large value keeps fewer decimals: 12345.678 is expected with one, six digits in all.
    const std::pair<double, const char*> rows[] = {
        { 2.999, "3" },   { 0.125, "0.13" }, { -3.5, "-3.5" }, { 0.0, "0" },           { -0.004, "0" },
        { 20000, "20000" }, { 1.005e-3, "0" }, { 12345.678, "12345.7" }, { -12.345, "-12.35" }, { 0.1, "0.1" },
    };
    for (const auto& [value, text] : rows)
        EXPECT_EQ (stateNumber (value), text) << value;
}

TEST_F (StatePromptTest, MembersComeInOrderAndParametersGoWhereTheirClassSays)
{
    state.version = "1.13.0";
    state.theme = "obsidian";
    state.textSize = "large";
    state.studio = "Bolero";
    // setRealParam takes the value in the parameter's own units; for a choice that is the index,
    // so 2 in REVERB_MODE is the third name, Plate.
    mireltest::setRealParam (processor, "EQ5_GAIN", -3.5f);
    mireltest::setRealParam (processor, "REVERB_MODE", 2.0f);
    mireltest::setRealParam (processor, "TUNE_ON", 1.0f);
    mireltest::setRealParam (processor, "MEQ2_GAIN", 1.3f);
    // Without this the state would still hold the values read in SetUp.
    readParameters();
    // The limits in the text must come from the description, not from the processor's parameter,
    // so narrowing them here has to show as (-12..12).
    context.params["EQ5_GAIN"].min = -12; // a narrower range, as a description may give
    context.params["EQ5_GAIN"].max = 12;
    state.params["NOT_DESCRIBED"] = 1.0;

    const auto j = json();
    juce::StringArray members;
    for (const auto& p : j.getDynamicObject()->getProperties())
        members.add (p.name.toString());
    // One joined string checks both which members exist and their order. The optional ones, such
    // as singer and song, are missing because nothing here gives them content.
    EXPECT_EQ (members.joinIntoString (","), "app,preset,sound,levels,music,studioPresets");

    // RETUNE_SPEED, MIC_VOLUME and MUSIC_LEVEL_TARGET are not set above, so their texts depend on
    // the layout's defaults and change with them.
    const struct { const char* group; const char* id; const char* text; } rows[] = {
        { "sound", "EQ5_GAIN", "-3.5 (-12..12)" },
        { "sound", "REVERB_MODE", "Plate (Room|Hall|Plate|Lush Echo)" },
        { "sound", "TUNE_ON", "on (on|off)" },
        { "sound", "RETUNE_SPEED", "40 (0..400)" },
        { "levels", "MIC_VOLUME", "100 (0..150)" },
        { "music", "MEQ2_GAIN", "1.3 (-18..18)" },
        { "music", "MUSIC_LEVEL_TARGET", "-18 LUFS (-20 LUFS|-18 LUFS|-16 LUFS)" },
    };
    for (const auto& row : rows)
    {
        // Music keeps its parameters one level deeper, under "params", since it can also carry
        // profiles and the chain.
        const auto group = juce::String (row.group) == "music" ? j["music"]["params"] : j[row.group];
        EXPECT_EQ (group[row.id].toString(), row.text) << row.id;
    }
    // The last two are described but belong to levels and music; they must not be repeated under
    // sound.
    for (const auto* absent : { "GAIN", "NOT_DESCRIBED", "MIC_VOLUME", "MEQ2_GAIN" })
        EXPECT_FALSE (j["sound"].hasProperty (absent)) << absent;
    EXPECT_FALSE (j["levels"].hasProperty ("GAIN"));
    EXPECT_EQ (j["app"]["textSize"].toString(), "large");
    EXPECT_EQ (j["preset"]["studio"].toString(), "Bolero");
    EXPECT_EQ (j["studioPresets"].size(), 17);
}

TEST_F (StatePromptTest, OptionalMembersAppearOnlyWithWhatTheyDescribe)
{
    // No music parameter and no profile: no "music"; one profile: "music" with empty "params".
    for (auto it = context.params.begin(); it != context.params.end();)
        it = musicParameters().contains (it->first) ? context.params.erase (it) : std::next (it);
    // The values are still in state.params; taking away their descriptions is enough to drop the
    // member.
    EXPECT_FALSE (json().hasProperty ("music"));
    // Only laptop gets a label below, so phone has to fall back to its own ID.
    context.musicProfiles = { "laptop", "phone" };
    state.musicProfileLabels["LAPTOP"] = "Laptop speakers"; // keys compared ignoring case
    state.musicProfile = "phone";
    state.musicProfileEdited = true;
    const auto music = json()["music"];
    EXPECT_EQ (music["params"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ (music["profiles"]["laptop"].toString(), "Laptop speakers");
    EXPECT_EQ (music["profiles"]["phone"].toString(), "phone");
    EXPECT_EQ (music["profile"].toString(), "phone");
    EXPECT_TRUE ((bool) music["profileEdited"]);
    EXPECT_TRUE (music["chain"].toString().startsWith ("vocal reducer (MUSIC_VOX)"));

    // Null names mean that no singer member is expected. Both ends must be set, with low below
    // high: 50..50 and 60..40 give nothing. The pair 0..1 shows that note 0 is a real note and not
    // taken for unset.
    const struct { int low, high; const char* lowName; const char* highName; } singers[] = {
        { 45, 69, "A2", "A4" }, { -1, -1, nullptr, nullptr }, { 50, 50, nullptr, nullptr },
        { -1, 60, nullptr, nullptr }, { 60, 40, nullptr, nullptr }, { 0, 1, "C-1", "C#-1" },
    };
    for (const auto& row : singers)
    {
        state.rangeLow = row.low;
        state.rangeHigh = row.high;
        const auto j = json();
        // An ASSERT, because reading names from a singer that is not there would just add
        // misleading failures.
        ASSERT_EQ (j.hasProperty ("singer"), row.lowName != nullptr) << row.low << ".." << row.high;
        if (row.lowName != nullptr)
        {
            EXPECT_EQ (j["singer"]["rangeLow"].toString(), row.lowName);
            EXPECT_EQ (j["singer"]["rangeHigh"].toString(), row.highName);
        }
    }

    EXPECT_FALSE (json().hasProperty ("song"));
    state.key = "A Minor";
    state.keyAuto = true;
    EXPECT_EQ (json()["song"]["key"].toString(), "A Minor");
    EXPECT_TRUE ((bool) json()["song"]["keyAuto"]);

    EXPECT_FALSE (json().hasProperty ("presetNamesShown"));
    state.presetNameLabels["Bolero"] = juce::String::fromUTF8 ("Bolero trữ tình");
    EXPECT_EQ (json()["presetNamesShown"]["Bolero"].toString(), juce::String::fromUTF8 ("Bolero trữ tình"));
}

TEST_F (StatePromptTest, ThePromptEndsWithTheStateOnOneLineUnderItsHeading)
{
    // Set so that the last check can find a known value again in the parsed JSON.
    state.live = true;
    const auto prompt = statePrompt (state, context);
    // Trimmed because the prompt joins the texts with exactly one blank line, whatever space the
    // resources end with.
    const auto system = resource ("system_prompt_md").trim();
    const auto recipes = resource ("recipes_vi_md").trim();
    ASSERT_TRUE (system.isNotEmpty());
    ASSERT_TRUE (recipes.isNotEmpty());
    EXPECT_TRUE (prompt.startsWith (system + "\n\n" + recipes + "\n\n# Mirel state now\n"));
    EXPECT_TRUE (prompt.endsWithChar ('\n'));
    EXPECT_FALSE (prompt.endsWith ("\n\n"));
    // Without the trim, the closing newline would leave an empty last line where the JSON is
    // expected.
    auto lines = juce::StringArray::fromLines (prompt.trimEnd());
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[lines.size() - 2], "# Mirel state now");
    EXPECT_EQ (lines[lines.size() - 1], writeJson (json(), JsonLayout::oneLine, 15));
    EXPECT_TRUE ((bool) juce::JSON::parse (lines[lines.size() - 1])["app"]["live"]);
}

// Every parameter ID, choice name and preset the two texts name exists in the real layout, and
// every ID is one the assistant may change.
TEST_F (StatePromptTest, TheInstructionsNameOnlyWhatTheLayoutHas)
{
    const juce::StringArray names { "system_prompt_md", "recipes_vi_md" };
    // Totals over both texts. If a pattern stopped matching or a resource came back empty, the
    // loops below would check nothing and still pass; the counts at the end catch that.
    int ids = 0, choices = 0, presets = 0, pages = 0;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto text = resource (name.toRawUTF8());
        // An ID is an upper-case word with an underscore; MEQn_* and EQn_* stand for the bands.
        const std::regex idPattern (R"(\b[A-Z][A-Z0-9]*_[A-Z0-9_]*[A-Z0-9]\b)");
        // A named string, because the regex iterators and their matches point into it and it has
        // to outlive the loops.
        const auto utf8 = text.toStdString();
        for (std::sregex_iterator m (utf8.begin(), utf8.end(), idPattern), end; m != end; ++m)
        {
            const juce::String id (m->str());
            EXPECT_NE (processor.parameters.getParameter (id), nullptr) << id;
            // and one the model may change: a named ID it may not would only be rejected
            EXPECT_NE (levelOf (context, id), 99) << id;
            ++ids;
        }
        // A choice as ID = "Choice".
        const std::regex choicePattern (R"(`([A-Z0-9_]+)` = \"([^\"]+)\")");
        for (std::sregex_iterator m (utf8.begin(), utf8.end(), choicePattern), end; m != end; ++m)
        {
            // The cast gives null both for an unknown ID and for a parameter that is not a choice,
            // and p is used on the next line, hence the ASSERT.
            auto* p = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ((*m)[1].str()));
            ASSERT_NE (p, nullptr) << (*m)[1].str();
            EXPECT_TRUE (p->choices.contains ((*m)[2].str())) << (*m)[1].str() << " = " << (*m)[2].str();
            ++choices;
        }
        // Presets after load_studio_preset, one or more in quotes.
        const std::regex presetList (R"(load_studio_preset ((\"[^\"]+\"(, | or )?)+))");
        // Names are taken in two steps, since a repeated group keeps just its last match. For
        // load_studio_preset "A" or "B", presetList captures the whole run and quoted then finds A
        // and B.
        const std::regex quoted (R"(\"([^\"]+)\")");
        for (std::sregex_iterator m (utf8.begin(), utf8.end(), presetList), end; m != end; ++m)
        {
            const auto list = (*m)[1].str();
            for (std::sregex_iterator q (list.begin(), list.end(), quoted), qend; q != qend; ++q)
            {
                EXPECT_TRUE (context.studioPresets.contains ((*q)[1].str())) << (*q)[1].str();
                ++presets;
            }
        }
        // Every snake_case word is a tool or a page.
        juce::StringArray known (assistantPages());
        context.musicProfiles = { "laptop" }; // load_music_profile is offered with profiles only
        for (const auto& tool : toolDefinitions (context))
            known.add (tool.name);
        // Needs at least one underscore between lower-case parts, so ordinary words are not looked
        // up.
        const std::regex snakePattern (R"(\b[a-z]+(_[a-z]+)+\b)");
        for (std::sregex_iterator m (utf8.begin(), utf8.end(), snakePattern), end; m != end; ++m)
        {
            EXPECT_TRUE (known.contains (m->str())) << m->str();
            // Tool names pass the check above but do not add to this count.
            pages += assistantPages().contains (m->str()) ? 1 : 0;
        }
    }
    EXPECT_GT (ids, 40);
    EXPECT_GT (choices, 5);
    // Counts mentions, not different names, so naming a preset a second time in the texts also
    // changes this total.
    EXPECT_EQ (presets, 17);
    EXPECT_GE (pages, 5);
}
