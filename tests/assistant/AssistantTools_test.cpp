/*
 * Pins down which parameters the assistant may change, how far one change may go, how values are
 * worded and which tools are offered to a server. A ToolContext carries the catalogue: levelOf
 * looks up ids in it, and toolDefinitions turns its names into the enums of the tool schemas.
 * Schemas are mostly compared as exact JSON text, so key order matters. The last test hands them
 * to python3 with the jsonschema package, which must be installed.
 */
#include "assistant/AssistantTools.h"
#include "assistant/ChatJson.h"
#include "PresetParameterLists.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// The kinds used below are 0 for a number, 1 for a choice and 2 for a toggle.
assistant::ParamDescription described (const juce::String& id, int kind = 0, double min = 0.0, double max = 1.0)
{
    assistant::ParamDescription d;
    d.id = id;
    d.kind = kind;
    d.min = min;
    d.max = max;
    return d;
}

void expectNames (const std::vector<assistant::ToolDefinition>& tools, const juce::StringArray& expected)
{
    // ASSERT leaves only this helper, and the calling test goes on. It keeps the loop from
    // comparing lists of different lengths.
    ASSERT_EQ ((int) tools.size(), expected.size());
    for (size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ (tools[i].name, expected[(int) i]);
}
} // namespace

TEST (AssistantTools, FixedLists)
{
    EXPECT_EQ (assistant::musicParameters().size(), 50);
    // The positions fix the order as well as the size: MEQ1_ON at 10 through MEQ8_Q at 49 fill the
    // last 40 of the 50 places.
    EXPECT_EQ (assistant::musicParameters()[10], "MEQ1_ON");
    EXPECT_EQ (assistant::musicParameters()[49], "MEQ8_Q");
    EXPECT_EQ (assistant::untouchableParameters().size(), 21);
    // NOTE_0 at 9 through NOTE_11 at 20 are twelve notes, which end the list of 21.
    EXPECT_EQ (assistant::untouchableParameters()[9], "NOTE_0");
    EXPECT_EQ (assistant::untouchableParameters()[20], "NOTE_11");
    EXPECT_EQ (assistant::assistantPages().size(), 8);
    EXPECT_EQ (assistant::levelParameters().size(), 10);
    EXPECT_EQ (assistant::extraSoundParameters().size(), 7);
    EXPECT_EQ (assistant::textSizes().joinIntoString (","), "normal,large,extraLarge");
    EXPECT_EQ (assistant::languages().joinIntoString (","), "vi,en");
    // Two calls return the same object, so the list is not rebuilt for each caller.
    EXPECT_EQ (&assistant::musicParameters(), &assistant::musicParameters());
}

TEST (AssistantTools, LevelOfEachList)
{
    assistant::ToolContext catalogue;
    catalogue.soundIds = studioPresetParameterIds();
    for (const auto* id : { "EQ5_GAIN", "TUNE_ON", "MEQ8_Q", "MUSIC_SPK_WIDTH", "MIC_VOLUME", "COMP_MAKEUP_DB", "GAIN",
                            "NOTE_11", "STUDIO_PRESET", "SOMETHING_ELSE" })
        catalogue.params[id] = described (id);

    // An id needs both a place in a suitable list and a description to get level 2 or 3. All
    // others get 99, including NOTE_11, which is described but on the untouchable list. Ids are
    // case sensitive, so "eq5_gain" is unknown.
    const std::pair<const char*, int> cases[] = {
        { "EQ5_GAIN", 2 },     { "TUNE_ON", 2 },        { "MEQ8_Q", 2 },  { "MUSIC_SPK_WIDTH", 2 },
        { "MIC_VOLUME", 3 },   { "COMP_MAKEUP_DB", 3 }, { "GAIN", 99 },   { "NOTE_11", 99 },
        { "STUDIO_PRESET", 99 }, { "SOMETHING_ELSE", 99 }, // described, but in no list
        { "EQ1_GAIN", 99 },    // listed, but without a description
        { "eq5_gain", 99 },
    };
    for (const auto& [id, level] : cases)
        EXPECT_EQ (assistant::levelOf (catalogue, id), level) << id;
}

TEST (AssistantTools, ValueText)
{
    auto choice = described ("REVERB_MODE", 1, 0, 2);
    choice.choices = { "Room", "Hall", "Plate" };
    const auto toggle = described ("TUNE_ON", 2);
    const auto number = described ("EQ5_GAIN", 0, -12, 12);
    // Numbers are rounded to two decimals and lose trailing zeros, so 2.999 gives "3", and -0.001
    // gives "0" without a minus sign. A choice is rounded to the nearest index: 1.6 becomes 2,
    // "Plate", while 3.0 and -0.6 (index -1) fall outside the three names and give an empty text.
    // A toggle is on from 0.5 upwards.
    const std::tuple<const assistant::ParamDescription*, double, const char*> cases[] = {
        { &number, 3.0, "3" },      { &number, 2.346, "2.35" }, { &number, -2.5, "-2.5" }, { &number, 2.999, "3" },
        { &number, -0.001, "0" },   { &number, 1000.0, "1000" }, { &number, 0.1, "0.1" },
        { &choice, 1.6, "Plate" },  { &choice, 0.4, "Room" },    { &choice, 3.0, "" },     { &choice, -0.6, "" },
        { &toggle, 0.5, "on" },     { &toggle, 0.49, "off" },    { &toggle, 1.0, "on" },
    };
    for (const auto& [d, value, expected] : cases)
        EXPECT_EQ (assistant::valueText (*d, value), juce::String (expected)) << d->id << " " << value;
}

TEST (AssistantTools, StepLimits)
{
    struct Case
    {
        const char* id;
        double current, requested;
        bool live;
        double expected;
        const char* note; // "" when not limited
    };
    // Gains move by at most 6, or 3 when live: from -2 towards 8 they stop at 4 or at 1.
    // Frequencies may at most double or halve, live or not, and a current value of 0 is left
    // unlimited, since doubling it would lead nowhere. Volumes are held back on the way up:
    // MUSIC_VOLUME goes from 20 to 35 at most, but from 80 straight to 20. MIC_VOLUME may go from
    // 5.0 to 7.05, a factor of 1.41, yet from 1.0 to 2.0. A step exactly at the limit, such as 0
    // to 15, carries no note.
    const Case cases[] = {
        { "MEQ3_GAIN", -2, 8, false, 4, "step" },
        { "MEQ3_GAIN", -2, 8, true, 1, "live_step" },
        { "MEQ3_GAIN", -2, -10, false, -8, "step" },
        { "EQ5_GAIN", 0, -3, true, -3, "" },
        { "EQ5_GAIN", 0, -4, true, -3, "live_step" },
        { "EQ4_FREQ", 1000, 5000, false, 2000, "step" },
        { "EQ4_FREQ", 1000, 400, false, 500, "step" },
        { "EQ4_FREQ", 1000, 400, true, 500, "step" },
        { "EQ4_FREQ", 1000, 1900, false, 1900, "" },
        { "EQ4_FREQ", 0, 5000, false, 5000, "" },
        { "MEQ2_Q", 1, 10, true, 10, "" },
        { "MIC_VOLUME", 1.0, 3.0, false, 2.0, "volume_step" },
        { "MIC_VOLUME", 5.0, 9.0, false, 7.05, "volume_step" },
        { "MIC_VOLUME", 5.0, 0.0, true, 0.0, "" },
        { "INPUT_TRIM_DB", 0, 6, false, 3, "volume_step" },
        { "COMP_MAKEUP_DB", 2, 4, true, 4, "" },
        { "COMP_MAKEUP_DB", 2, -20, false, -20, "" },
        { "MUSIC_VOLUME", 80, 20, false, 20, "" },
        { "MUSIC_VOLUME", 20, 80, false, 35, "volume_step" },
        { "MONITOR_LEVEL", 0, 15, true, 15, "" },
        { "SFX_VOLUME", 0, 16, false, 15, "volume_step" },
        { "SFX_VOLUME", 0, -5e9, false, -1e9, "volume_step" },
        { "REVERB_MIX", 0, 100, true, 100, "" },
        { "COMP_RATIO", 2, 20, false, 20, "" },
    };
    for (const auto& c : cases)
    {
        // The starting text shows that stepLimitFor leaves the note alone when nothing is limited,
        // instead of clearing it. An empty note in the table therefore means "untouched" is
        // expected.
        juce::String note = "untouched";
        const auto result = assistant::stepLimitFor (c.id, c.current, c.requested, c.live, note);
        EXPECT_NEAR (result, c.expected, 1e-9) << c.id << " " << c.current << " -> " << c.requested;
        EXPECT_EQ (note, juce::String (*c.note != 0 ? c.note : "untouched")) << c.id << " " << c.requested;
    }
}

TEST (AssistantTools, Schemas)
{
    // Without a list of allowed values the "enum" key is absent.
    EXPECT_EQ (assistant::chatJsonText (assistant::stringSchema ({})), R"({"type": "string", "description": ""})");
    EXPECT_EQ (assistant::chatJsonText (assistant::stringSchema ("Page", { "a", "b" })),
               R"({"type": "string", "description": "Page", "enum": ["a", "b"]})");
    // "z" is given before "a" and stays first: properties keep the order of the call and are not
    // sorted.
    EXPECT_EQ (assistant::chatJsonText (assistant::objectSchema ({ { "z", assistant::stringSchema ("Z") },
                                                                   { "a", assistant::stringSchema ("A") } },
                                                                 { "a" })),
               R"({"type": "object", "properties": {"z": {"type": "string", "description": "Z"}, )"
               R"("a": {"type": "string", "description": "A"}}, "required": ["a"]})");
    // Even when empty, "properties" stays an object and "required" an array, and neither is left
    // out.
    EXPECT_EQ (assistant::chatJsonText (assistant::objectSchema ({}, {})),
               R"({"type": "object", "properties": {}, "required": []})");
}

TEST (AssistantTools, ToolListFollowsTheCatalogue)
{
    assistant::ToolContext catalogue;
    auto tools = assistant::toolDefinitions (catalogue);
    expectNames (tools, { "propose_patch", "load_studio_preset", "set_ui", "open_page" });
    // An empty enum would permit no value at all, so the key is missing while the catalogue has no
    // names.
    EXPECT_FALSE (tools[1].parameters["properties"]["name"].hasProperty ("enum"));
    EXPECT_FALSE (tools[2].parameters["properties"]["theme"].hasProperty ("enum"));
    EXPECT_EQ (assistant::chatJsonText (tools[2].parameters["required"]), "[]");
    // The pages come from a fixed list, so their enum is there even with an empty catalogue.
    EXPECT_EQ (tools[3].parameters["properties"]["page"]["enum"].size(), 8);

    catalogue.studioPresets = { "Live Stream", "Pop Ballad" };
    catalogue.themeKeys = { "dark" };
    catalogue.musicProfiles = { "laptop" };
    tools = assistant::toolDefinitions (catalogue);
    // load_music_profile appears only once there are profiles. It takes index 2 and moves set_ui
    // to 3, so the indexes below differ from those above.
    expectNames (tools, { "propose_patch", "load_studio_preset", "load_music_profile", "set_ui", "open_page" });
    EXPECT_EQ (assistant::chatJsonText (tools[1].parameters),
               R"({"type": "object", "properties": {"name": {"type": "string", "description": "Preset name", )"
               R"("enum": ["Live Stream", "Pop Ballad"]}}, "required": ["name"]})");
    EXPECT_EQ (assistant::chatJsonText (tools[2].parameters["properties"]["name"]["enum"]), R"(["laptop"])");
    EXPECT_EQ (assistant::chatJsonText (tools[0].parameters["required"]), R"(["title", "reason", "changes"])");
    const auto changes = tools[0].parameters["properties"]["changes"];
    EXPECT_EQ (assistant::chatJsonText (changes).substring (0, 40), R"({"type": "array", "items": {"type": "obj)");
    EXPECT_EQ (changes["description"].toString(), "1 to 20 parameter changes");
    EXPECT_TRUE (changes["items"]["properties"]["value"]["description"].toString().contains ("(\"Plate\")"));
}

// What every server receives must be a valid schema.
TEST (AssistantTools, EveryToolSchemaPassesTheMetaSchema)
{
    mireltest::ScopedTempFolder temp ("mirel-tool-schemas");
    // Both states are needed, because the optional enums and the music profile tool exist only
    // with a filled catalogue.
    for (const bool full : { false, true })
    {
        assistant::ToolContext catalogue;
        if (full)
        {
            catalogue.studioPresets = { "Live Stream" };
            catalogue.themeKeys = { "dark", "light" };
            catalogue.musicProfiles = { "laptop" };
        }
        for (const auto& tool : assistant::toolDefinitions (catalogue))
        {
            // Passing the schema in a file keeps its quotes off the command line. The second round
            // overwrites the files of the first.
            const auto file = temp.folder.getChildFile (tool.name + ".json");
            ASSERT_TRUE (file.replaceWithText (assistant::chatJsonText (tool.parameters)));
            juce::ChildProcess p;
            ASSERT_TRUE (p.start (juce::StringArray {
                "python3", "-c",
                "import json, sys\n"
                "from jsonschema import Draft202012Validator as V\n"
                "V.check_schema(json.load(open(sys.argv[1])))\n"
                "print('valid')",
                file.getFullPathName() }));
            // This waits until the process has ended, so the exit code read next is final.
            // Python's error text may land here too, which is why it is printed on failure.
            const auto out = p.readAllProcessOutput();
            EXPECT_EQ (p.getExitCode(), 0u) << tool.name << ": " << out;
            // check_schema raises an exception for a bad schema, so the word is printed only after
            // it has passed.
            EXPECT_EQ (out.trim(), "valid") << tool.name;
        }
    }
}
