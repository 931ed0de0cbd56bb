/*
 * Checks how tool calls from a chat model turn into validated results and then into report texts.
 * A fixture builds the catalogue from a real processor, together with a set of current values that
 * tests overwrite before a call, since limits and "unchanged" are judged against them. patch()
 * goes straight to the patch validator, with a chosen live flag and earlier merge, while call()
 * goes through the dispatcher by tool name with live off. Accepted IDs and rejections are mostly
 * compared as joined texts, so their order counts as much as their content. The last test fills
 * results by hand, checks their texts per apply mode and passes them to a python3 process.
 */
#include "assistant/ToolDispatch.h"
#include "assistant/ToolReport.h"
#include "assistant/ChatJson.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"

#include <gtest/gtest.h>

namespace
{
using Changes = std::vector<std::pair<juce::var, juce::var>>; // id, value as sent

// Both the ID and the value stay juce::var, so a test can send a number as an ID or an array as a
// value, just as parsed JSON might hold them.
juce::var patchArguments (const Changes& changes, const juce::String& title = "Brighter", const juce::String& reason = "Too dull.")
{
    juce::Array<juce::var> list;
    for (const auto& [id, value] : changes)
    {
        // Each change needs an object of its own: a var shares its DynamicObject by reference, so
        // one reused object would make the whole list show the last change.
        auto change = assistant::newObject();
        change.getDynamicObject()->setProperty ("id", id);
        change.getDynamicObject()->setProperty ("value", value);
        list.add (change);
    }
    auto arguments = assistant::newObject();
    arguments.getDynamicObject()->setProperty ("title", title);
    arguments.getDynamicObject()->setProperty ("reason", reason);
    arguments.getDynamicObject()->setProperty ("changes", list);
    return arguments;
}

// Joins the IDs in list order, so one comparison covers content, order and count. An empty list
// gives an empty text.
juce::String idsOf (const std::vector<assistant::ToolResult::Change>& changes)
{
    juce::StringArray ids;
    for (const auto& c : changes)
        ids.add (c.id);
    return ids.joinIntoString (",");
}

// Writes each rejection as field:why, for example "GAIN:forbidden", in the order of the result.
juce::String rejectionsOf (const assistant::ToolResult& result)
{
    juce::StringArray texts;
    for (const auto& r : result.rejected)
        texts.add (r.field + ":" + r.why);
    return texts.joinIntoString (",");
}

// The catalogue and current values as the controller makes them from the real processor.
class ToolDispatch : public ::testing::Test
{
protected:
    // Runs before each test on a fresh fixture, so a test may change the catalogue or the current
    // values without touching another.
    void SetUp() override
    {
        // The list is copied into ids before the other lists are added, so soundIds itself keeps
        // just the studio preset parameters.
        catalogue.soundIds = studioPresetParameterIds();
        juce::StringArray ids (catalogue.soundIds);
        ids.addArray (assistant::extraSoundParameters());
        ids.addArray (assistant::levelParameters());
        ids.addArray (assistant::musicParameters());
        ids.add ("GAIN"); // untouchable, but described
        catalogue.params = assistant::buildParamDescriptions (processor.parameters, ids);
        // Copies a real description under a second key, so that this ID is known by description
        // yet belongs to none of the allowed lists. That is how the tests reach "not_allowed"
        // rather than "unknown".
        catalogue.params["PLAIN_EXTRA"] = catalogue.params.at ("EQ1_Q"); // described, in no list
        catalogue.params["PLAIN_EXTRA"].id = "PLAIN_EXTRA";
        catalogue.studioPresets = { "Live Stream", "Pop Ballad", juce::String::fromUTF8 ("Giọng Ấm") };
        catalogue.musicProfiles = { "laptop", "phone" };
        catalogue.themeKeys = { "midnight", "paperWhite" };
        // getValue() is normalised to 0..1, so it is converted to the parameter's own units, the
        // ones patches are written in. An ID the processor does not have gets no current value.
        for (const auto& [id, d] : catalogue.params)
            if (auto* p = processor.parameters.getParameter (id))
                current.set (id, (double) p->convertFrom0to1 (p->getValue()));
        // Fixed starting points: the expected limits below are worked out from them and must not
        // move with the processor's defaults. From a gain of 0.0, for instance, a request for 10
        // ends at 6.
        current.set ("EQ5_GAIN", 0.0);
        current.set ("REVERB_MIX", 35.0);
        current.set ("MIC_VOLUME", 100.0);
    }

    // Validates against the fixture's current values and does not write the result back, so
    // repeated calls start from the same values. A null earlier means that no earlier merge takes
    // up places.
    assistant::ToolResult patch (const Changes& changes, bool live = false,
                                 const std::vector<assistant::ToolResult::Change>* earlier = nullptr)
    {
        assistant::ToolResult result;
        assistant::validatePatch (catalogue, patchArguments (changes), current, live, result, earlier);
        return result;
    }

    // Takes the route of a real call, where the tool's name picks the handler.
    assistant::ToolResult call (const juce::String& name, const juce::var& arguments)
    {
        return assistant::dispatchToolCall (catalogue, { "call_1", name, arguments, {} }, current, false);
    }

    LarimonAudioProcessor processor;
    assistant::ToolContext catalogue;
    juce::NamedValueSet current;
};

// An empty list gives an object with no members, which differs from a void var: the first has the
// right shape, the second is no object at all.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto o = assistant::newObject();
    for (const auto& [key, value] : members)
        o.getDynamicObject()->setProperty (key, value);
    return o;
}
} // namespace

TEST_F (ToolDispatch, ParseParamValueByKind)
{
    // These are references into the catalogue's map, so they hold just as long as their entries
    // do.
    const auto& gain = catalogue.params.at ("EQ5_GAIN");
    const auto& voice = catalogue.params.at ("HARMONY_VOICE");
    const auto& reverb = catalogue.params.at ("REVERB_MODE");
    const auto& toggle = catalogue.params.at ("TUNE_ON");
    // The table below rests on these facts: with five choices the index 4 is the last good one and
    // 5 is already out, "plate" must give 2, and TUNE_ON must be a switch.
    ASSERT_EQ (voice.choices.size(), 5);
    ASSERT_EQ (reverb.choices[2], "Plate");
    ASSERT_EQ (toggle.kind, 2);
    // A copy, so that giving it a kind outside the three handled ones leaves the catalogue as it
    // was.
    auto odd = gain;
    odd.kind = 3;

    const juce::var none;
    // Parsing reads a value but does not limit it: 2800 comes back even for a gain. A "k" after
    // the number multiplies by 1000, so "2.8 kHz" gives 2800, while "1e308k" overflows and fails.
    // Other trailing text is ignored, as in "12abc". A choice takes its whole name, trimmed and in
    // any case, or a whole index within range. For a switch, text must be a known word, "0" or "1"
    // style, so "2" fails, yet the number 2 counts as on, as does 0.5.
    const std::tuple<const assistant::ParamDescription*, juce::var, bool, double> cases[] = {
        // continuous
        { &gain, "2.8 kHz", true, 2800 },  { &gain, "3k", true, 3000 },     { &gain, "3K", true, 3000 },
        { &gain, "5 KHZ", true, 5000 },    { &gain, " -2.5 dB ", true, -2.5 }, { &gain, "+3", true, 3 },
        { &gain, ".5", true, 0.5 },        { &gain, "-.5", true, -0.5 },    { &gain, "12abc", true, 12 },
        { &gain, "1E3", true, 1000 },      { &gain, 4, true, 4 },           { &gain, -2.25, true, -2.25 },
        { &gain, "-x", false, 0 },         { &gain, "-abc", false, 0 },     { &gain, "+", false, 0 },
        { &gain, ".", false, 0 },          { &gain, "-.", false, 0 },       { &gain, "+-1", false, 0 },
        { &gain, "abc", false, 0 },        { &gain, "", false, 0 },         { &gain, "1e999", false, 0 },
        { &gain, "1e308k", false, 0 },     { &gain, true, false, 0 },       { &gain, none, false, 0 },
        { &gain, juce::Array<juce::var> { 1 }, false, 0 },
        // choice
        { &reverb, "plate", true, 2 },     { &reverb, " PLATE ", true, 2 }, { &reverb, "Plate", true, 2 },
        { &reverb, "Plat", false, 0 },     { &voice, "4", true, 4 },        { &voice, "7", false, 0 },
        { &voice, "5", false, 0 },         { &voice, 3, true, 3 },          { &voice, 3.0, true, 3 },
        { &voice, 2.5, false, 0 },         { &voice, -1, false, 0 },        { &voice, "-1", false, 0 },
        { &voice, true, false, 0 },        { &voice, "99999999999999999999", false, 0 },
        // switch
        { &toggle, juce::String::fromUTF8 ("Bật"), true, 1 }, { &toggle, juce::String::fromUTF8 ("TẮT"), true, 0 },
        { &toggle, "yes", true, 1 },       { &toggle, "BAT", true, 1 },     { &toggle, " Off ", true, 0 },
        { &toggle, "1", true, 1 },         { &toggle, "2", false, 0 },      { &toggle, "maybe", false, 0 },
        { &toggle, "", false, 0 },         { &toggle, true, true, 1 },      { &toggle, false, true, 0 },
        { &toggle, 0, true, 0 },           { &toggle, 2, true, 1 },         { &toggle, 0.5, true, 1 },
        // no such kind
        { &odd, "1", false, 0 },
    };
    for (const auto& [d, value, ok, expected] : cases)
    {
        // A start value that no case expects, so a parse that reports success without writing its
        // output is caught.
        double out = -12345.0;
        const auto text = assistant::chatJsonText (value);
        EXPECT_EQ (assistant::parseParamValue (*d, value, out), ok) << d->id << " " << text;
        // After a failed parse the output is not looked at, so these cases promise nothing about
        // it.
        if (ok)
        {
            EXPECT_DOUBLE_EQ (out, expected) << d->id << " " << text;
        }
    }
}

TEST_F (ToolDispatch, RejectionsAndArgumentShapes)
{
    // Off at first, so that switching it on below is a real change and lands in accepted.
    current.set ("TUNE_ON", 0.0);
    // One patch mixes all these cases to show that a bad entry does not stop the ones after it.
    auto r = patch ({ { "GAIN", 1 },           // untouchable, though described
                      { "NOTE_3", 1 },         // untouchable, not described
                      { "NO_SUCH", 1 },        // unknown
                      { "PLAIN_EXTRA", 1 },    // described, in no list
                      { "EQ5_GAIN", "-abc" },  // bad value
                      { 7, 1 },                // an ID that is a number reads as its text
                      { "  ", 1 },             // empty IDs are skipped
                      { " REVERB_MODE ", "plate" },
                      { "TUNE_ON", juce::String::fromUTF8 ("Bật") } });
    // Rejections keep the order in which they were sent. NOTE_3 has no description and still gets
    // "forbidden", so the untouchable check wins over "unknown". The blank ID leaves no trace
    // here.
    EXPECT_EQ (rejectionsOf (r), "GAIN:forbidden,NOTE_3:forbidden,NO_SUCH:unknown,PLAIN_EXTRA:not_allowed,"
                                 "EQ5_GAIN:bad_value,7:unknown");
    // REVERB_MODE was sent with spaces around it, and the result holds the trimmed ID. Its "plate"
    // has become the index 2, and the switch text has become 1.
    ASSERT_EQ (r.accepted.size(), 2u);
    EXPECT_EQ (r.accepted[0].id, "REVERB_MODE");
    EXPECT_EQ (r.accepted[0].value, 2.0);
    EXPECT_EQ (r.accepted[1].value, 1.0);
    current.set ("TUNE_ON", 1.0);
    // The same switch is on by now, so asking for "on" changes nothing and is listed as unchanged.
    EXPECT_EQ (patch ({ { "TUNE_ON", "on" } }).unchanged.joinIntoString (","), "TUNE_ON");

    // Not an object, not an array, elements that are no objects: read as empty.
    for (const auto& arguments : { juce::var(), juce::var ("text"), object ({ { "changes", "EQ5_GAIN=1" } }),
                                   object ({ { "changes", juce::Array<juce::var> { 1, "x", juce::var() } } }) })
    {
        // Malformed arguments must still give a complete result of the patch kind, with nothing in
        // its lists, so the model gets an answer it can read.
        const auto e = call ("propose_patch", arguments);
        EXPECT_EQ (e.kind, 0);
        EXPECT_FALSE (e.ok);
        EXPECT_EQ (e.level, 2);
        EXPECT_TRUE (e.accepted.empty() && e.rejected.empty() && e.unchanged.isEmpty());
        // The lists are written even when empty, and the status is "rejected" in automatic mode
        // too, because a result that is not ok has nothing to apply.
        EXPECT_EQ (assistant::toolReportText (e, assistant::ApplyMode::automatic, false),
                   R"({"ok": false, "accepted": [], "clamped": [], "unchanged": [], "rejected": [], "status": "rejected"})");
    }

    // Title and reason are checked on a direct call, as the helper patch() leaves them at their
    // defaults.
    assistant::ToolResult t;
    // After trimming, the title is a single word of 60 letters. With no space to cut at, it is cut
    // inside the word: 39 letters plus the ellipsis make 40.
    assistant::validatePatch (catalogue, patchArguments ({ { "EQ5_GAIN", 1 } }, "  " + juce::String::repeatedString ("á", 60) + " ",
                                                        juce::String::repeatedString ("r", 400)),
                              current, false, t);
    // A single character, so it uses up one of the 40.
    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    EXPECT_EQ (t.title, juce::String::repeatedString ("á", 39) + ellipsis); // one word longer than the place
    // 400 characters were sent and the reason is cut to 300.
    EXPECT_EQ (t.reason.length(), 300);

    // A longer title ends at its last whole word, with an ellipsis, within 40 characters.
    const std::pair<const char*, juce::String> titles[] = {
        { "Softer highs and a little more warmth now", "Softer highs and a little more warmth" + ellipsis },
        { "Softer highs and a little more warmth no", "Softer highs and a little more warmth no" }, // 40: kept whole
        { "Less harshness, more air, a warmer low end", "Less harshness, more air, a warmer low" + ellipsis },
        { "Brighter voice for the chorus, more air: and so", "Brighter voice for the chorus, more air" + ellipsis },
    };
    // The first title has 41 characters and loses its last word, which leaves 37 plus the
    // ellipsis. In the last one "air:" ends at exactly 40, so the ellipsis would not fit after it.
    // The colon is dropped, and 39 plus 1 make 40 again.
    for (const auto& [sent, shown] : titles)
    {
        // A fresh result for each title, because the validator fills the one it is given.
        assistant::ToolResult r;
        assistant::validatePatch (catalogue, patchArguments ({ { "EQ5_GAIN", 1 } }, sent, "r"), current, false, r);
        EXPECT_EQ (r.title, shown) << sent;
        EXPECT_LE (r.title.length(), 40) << sent;
    }
}

TEST_F (ToolDispatch, ValuesAreLimitedByRangeAndStep)
{
    // One request with the limit that should decide it. requested is the value as the model sent
    // it, in text form, so "100 dB" stays "100 dB" and does not become 100.
    struct Case
    {
        const char* id;
        juce::var value;
        bool live;
        double applied;
        const char* why; // "" when not clamped
        const char* requested;
    };
    // These current values choose which limit is met first. From 17 a step of 6 would reach 23, so
    // the range's end at 18 decides for MEQ2_GAIN.
    current.set ("EQ4_FREQ", 1000.0);
    current.set ("MEQ2_GAIN", 17.0);
    // Without a current value there is nothing to measure a step from, so only the range can limit
    // this one.
    current.remove ("EQ3_GAIN");
    // A gain at 0 may move by 6, or by 3 while live, and "10" stops there. A frequency at 1000
    // asked for "5k" stops at 2000. The microphone volume at 100 stops at 141 on the way up, but
    // may fall to 10 at once even while live. When a value breaks both range and step, the tighter
    // limit is the one named.
    const Case cases[] = {
        { "EQ5_GAIN", "10", false, 6, "step", "10" },
        { "EQ5_GAIN", 10, true, 3, "live_step", "10" },
        { "EQ5_GAIN", 10.5, false, 6, "step", "10.5" },
        { "EQ5_GAIN", "100 dB", false, 6, "step", "100 dB" },   // out of range and beyond the step
        { "MEQ2_GAIN", 30, false, 18, "range", "30" },          // range only: the step allows more
        { "EQ3_GAIN", 30, false, 18, "range", "30" },           // no current value: no step limit
        { "EQ3_GAIN", -10, false, -10, "", "" },
        { "EQ4_FREQ", "5k", false, 2000, "step", "5k" },
        { "MIC_VOLUME", 200, false, 141, "volume_step", "200" },
        { "MIC_VOLUME", 10, true, 10, "", "" },
        { "REVERB_MIX", 120, true, 100, "range", "120" },
    };
    for (const auto& c : cases)
    {
        // The loop never updates the current values, so the rows do not depend on each other or on
        // their order.
        const auto r = patch ({ { c.id, c.value } }, c.live);
        ASSERT_EQ (r.accepted.size(), 1u) << c.id << " " << c.value.toString();
        EXPECT_NEAR (r.accepted[0].value, c.applied, 1e-9) << c.id;
        // An empty why marks a value that must pass untouched; then the clamped list has to stay
        // empty too.
        if (*c.why == 0)
        {
            EXPECT_TRUE (r.clamped.empty()) << c.id;
            continue;
        }
        // A clamped change stands in both lists: accepted holds the value to apply, clamped tells
        // the model what was cut and why.
        ASSERT_EQ (r.clamped.size(), 1u) << c.id;
        EXPECT_EQ (r.clamped[0].id, c.id);
        EXPECT_EQ (r.clamped[0].requested, c.requested);
        EXPECT_NEAR (r.clamped[0].applied, c.applied, 1e-9);
        EXPECT_EQ (r.clamped[0].why, c.why) << c.id;
    }

    // Equal within 1e-6 (also only after clamping): unchanged, neither accepted nor clamped.
    current.set ("EQ5_GAIN", 2.0);
    // Already at the top of its range: 25 is first cut to 18, which equals the current value, so
    // nothing is left to change.
    current.set ("MEQ1_GAIN", 18.0);
    // 2.0000005 is only 0.0000005 away from 2.0, which lies within the tolerance.
    const auto same = patch ({ { "EQ5_GAIN", "2.0000005" }, { "MEQ1_GAIN", 25 }, { "REVERB_MIX", 35 } });
    EXPECT_EQ (same.unchanged.joinIntoString (","), "EQ5_GAIN,MEQ1_GAIN,REVERB_MIX");
    EXPECT_TRUE (same.accepted.empty() && same.clamped.empty());
    // Having only unchanged entries is not a success, since nothing would be applied. No rejection
    // is needed for that.
    EXPECT_FALSE (same.ok);
    EXPECT_EQ (same.level, 2);
}

TEST_F (ToolDispatch, OrderPlacesAndLevels)
{
    // First appearance, last value.
    auto r = patch ({ { "EQ5_GAIN", 1 }, { "REVERB_MIX", 20 }, { "EQ5_GAIN", 2 }, { "EQ5_GAIN", "3" } });
    // EQ5_GAIN was sent as 1, 2 and "3". It keeps the place of its first mention and takes the
    // value of the last one, so it is listed once, with 3.
    EXPECT_EQ (idsOf (r.accepted), "EQ5_GAIN,REVERB_MIX");
    EXPECT_EQ (r.accepted[0].value, 3.0);
    EXPECT_EQ (r.level, 2);
    EXPECT_TRUE (r.ok);

    // Twenty-six gains and widths: an unchanged one first, then twenty accepted and five too many.
    juce::StringArray ids;
    // Eight bands give 16 IDs and the next six give 12, so 28 in all; the last two are taken off
    // to leave 26.
    for (int n = 1; n <= 8; ++n)
        ids.addArray ({ "MEQ" + juce::String (n) + "_GAIN", "MEQ" + juce::String (n) + "_Q" });
    for (int n = 1; n <= 6; ++n)
        ids.addArray ({ "EQ" + juce::String (n) + "_GAIN", "EQ" + juce::String (n) + "_Q" });
    ids.removeRange (26, ids.size());
    Changes changes;
    for (const auto& id : ids)
    {
        // From 1.0 to 2.0 is a small enough move for gains and widths alike, so no step limit gets
        // in the way of counting.
        current.set (id, 1.0);
        // changes is empty only in the first round, so just the first ID is asked for the value it
        // already has.
        changes.push_back ({ id, changes.empty() ? 1.0 : 2.0 });
    }
    r = patch (changes);
    // An unchanged entry takes none of the twenty places; if it did, only nineteen would be
    // accepted after it.
    EXPECT_EQ (r.unchanged.joinIntoString (","), ids[0]);
    // These are ids[1] to ids[20]. Together with the unchanged one and the five below that
    // accounts for all 26.
    EXPECT_EQ (idsOf (r.accepted), juce::StringArray (ids.begin() + 1, 20).joinIntoString (","));
    ASSERT_EQ (r.rejected.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        // The surplus starts at ids[21], so places go to the changes in the order sent.
        EXPECT_EQ (r.rejected[i].field, ids[21 + (int) i]);
        EXPECT_EQ (r.rejected[i].why, "too_many");
    }

    // An earlier merge of fifteen takes fifteen places; one of its IDs again takes none.
    std::vector<assistant::ToolResult::Change> earlier;
    for (int i = 0; i < 15; ++i)
        earlier.push_back ({ ids[i], 2.0 });
    Changes more;
    // Ten new IDs for the five places that are left, and then an ID of the earlier merge, sent
    // last on purpose when all places are taken.
    for (int i = 15; i < 25; ++i)
        more.push_back ({ ids[i], 2.0 });
    more.push_back ({ ids[3], 3.0 });
    r = patch (more, false, &earlier);
    // ids[15] to ids[19] fill the places up to twenty. ids[3] is accepted after them, because it
    // already holds a place from the earlier merge.
    EXPECT_EQ (idsOf (r.accepted), juce::StringArray (ids.begin() + 15, 5).joinIntoString (",") + "," + ids[3]);
    EXPECT_EQ (r.rejected.size(), 5u);
    // The first one turned away is ids[20], the sixth new ID.
    EXPECT_EQ (rejectionsOf (r).upToFirstOccurrenceOf (",", false, false), ids[20] + ":too_many");

    // The level counts the earlier merge too.
    const std::vector<assistant::ToolResult::Change> loud { { "MIC_VOLUME", 110.0 } };
    // The loop above set this gain to 1.0 as well, since it is ids[24]. Without the reset the
    // request for 1 would count as unchanged.
    current.set ("EQ5_GAIN", 0.0);
    const auto sound = patch ({ { "EQ5_GAIN", 1 } }, false, &loud);
    EXPECT_EQ (sound.level, 3);
    // The earlier merge raises the level but is not copied into accepted, which holds this call's
    // own changes.
    EXPECT_EQ (idsOf (sound.accepted), "EQ5_GAIN");
    // At level 3 even automatic mode asks with a card. The text is cut at its last comma to leave
    // just the status.
    EXPECT_EQ (assistant::toolReportText (sound, assistant::ApplyMode::automatic, false).fromLastOccurrenceOf (", ", false, false),
               R"("status": "card"})");
    const auto alone = patch ({ { "EQ5_GAIN", 1 } });
    // The same change without the earlier merge shows that the merge alone made the difference.
    EXPECT_EQ (alone.level, 2);
    EXPECT_TRUE (assistant::toolReportText (alone, assistant::ApplyMode::automatic, false).endsWith (R"("status": "applied"})"));
    // Within a single patch the highest level among the changes counts.
    EXPECT_EQ (patch ({ { "EQ5_GAIN", 1 }, { "MIC_VOLUME", 105 } }).level, 3);
}

TEST_F (ToolDispatch, OtherTools)
{
    // One tool call with the outcome expected of it. level 99 goes with the calls whose tool name
    // is not known.
    struct Case
    {
        const char* tool;
        juce::var arguments;
        int kind, level;
        bool ok;
        const char* matched; // name, theme|textSize|language, or page
        const char* rejected;
    };
    // Preset, profile and theme names match when trimmed and in any letter case, including
    // accented letters, and come back in the catalogue's spelling. Tool names must match exactly,
    // so "Propose_Patch" is unknown. For set_ui each field is judged alone: a bad language does
    // not undo a good theme, a blank theme is skipped without a rejection, and one good field is
    // enough for ok. With no fields at all it is not ok, though nothing is rejected.
    const Case cases[] = {
        { "load_studio_preset", object ({ { "name", "  pop BALLAD " } }), 1, 2, true, "Pop Ballad", "" },
        { "load_studio_preset", object ({ { "name", juce::String::fromUTF8 ("GIỌNG ẤM") } }), 1, 2, true, "", "" },
        { "load_studio_preset", object ({ { "name", "Rock" } }), 1, 2, false, "", "name:unknown" },
        { "load_studio_preset", juce::var(), 1, 2, false, "", "name:unknown" },
        { "load_music_profile", object ({ { "name", "LAPTOP" } }), 2, 2, true, "laptop", "" },
        { "load_music_profile", object ({ { "name", 5 } }), 2, 2, false, "", "name:unknown" },
        { "set_ui", object ({ { "theme", "PAPERWHITE" }, { "language", "fr" } }), 3, 1, true, "paperWhite||", "language:bad_field" },
        { "set_ui", object ({ { "textSize", " LARGE " }, { "language", "EN" }, { "theme", "" } }), 3, 1, true, "|large|en", "" },
        { "set_ui", object ({ { "textSize", "huge" } }), 3, 1, false, "||", "textSize:bad_field" },
        { "set_ui", object ({}), 3, 1, false, "||", "" },
        { "open_page", object ({ { "page", " eq_music " } }), 4, 1, true, "eq_music", "" },
        { "open_page", object ({ { "page", "EQ" } }), 4, 1, false, "", "page:unknown" },
        { "Propose_Patch", object ({}), 5, 99, false, "", "Propose_Patch:unknown_tool" },
        { "", object ({}), 5, 99, false, "", ":unknown_tool" },
    };
    for (const auto& c : cases)
    {
        const auto r = call (c.tool, c.arguments);
        const auto label = juce::String (c.tool) + " " + assistant::chatJsonText (c.arguments);
        EXPECT_EQ (r.kind, c.kind) << label;
        EXPECT_EQ (r.level, c.level) << label;
        EXPECT_EQ (r.ok, c.ok) << label;
        EXPECT_EQ (rejectionsOf (r), c.rejected) << label;
        // Which members carry the answer depends on the kind. The three display settings are
        // joined, so a setting filled by mistake shows up as well.
        const auto matched = r.kind == 3 ? r.theme + "|" + r.textSize + "|" + r.language : r.kind == 4 ? r.page : r.name;
        // The row with the accented preset leaves its matched text empty, as the table holds plain
        // literals; its expected name is taken from the catalogue instead. A row with ok false
        // keeps the empty text as its real expectation.
        EXPECT_EQ (matched, r.kind == 1 && c.ok && *c.matched == 0 ? catalogue.studioPresets[2] : juce::String (c.matched))
            << label;
    }
}

// A report of each kind under each status column, as the model reads it.
TEST_F (ToolDispatch, ReportsGoldenTexts)
{
    // Sets only what decides the status. The tests then fill in the members that the kind reports.
    auto make = [] (int kind, int level, bool ok) {
        assistant::ToolResult r;
        r.kind = kind;
        r.level = level;
        r.ok = ok;
        return r;
    };
    auto patch2 = make (0, 2, true);
    // 0.1 + 0.2 is slightly more than 0.3 in binary floating point, and the text must still read
    // 0.3. Likewise 6.0 must be written as 6.
    patch2.accepted = { { "EQ5_GAIN", 6.0 }, { "MEQ1_FREQ", 0.1 + 0.2 } };
    patch2.clamped = { { "EQ5_GAIN", "10", 6.0, "step" } };
    patch2.unchanged = { "REVERB_MIX" };
    patch2.rejected = { { "GAIN", "forbidden" } };
    auto patch3 = make (0, 3, true);
    patch3.accepted = { { "MIC_VOLUME", 110.5 } };
    auto patchNone = make (0, 2, false);
    // The quote inside the ID checks that strings are escaped; unescaped it would end the JSON
    // string early.
    patchNone.rejected = { { "X\"Y", "unknown" } };
    auto preset = make (1, 2, true);
    preset.name = juce::String::fromUTF8 ("Giọng Ấm");
    auto presetBad = make (1, 2, false);
    presetBad.rejected = { { "name", "unknown" } };
    auto profile = make (2, 2, true);
    profile.name = "laptop";
    auto ui = make (3, 1, true);
    ui.theme = "midnight";
    ui.language = "en";
    // A result can be ok and still carry a rejection, and the report has to show both.
    ui.rejected = { { "textSize", "bad_field" } };
    auto page = make (4, 1, true);
    page.page = "tune";
    auto unknown = make (5, 99, false);
    unknown.rejected = { { "delete_all", "unknown_tool" } };
    // Level 1 is applied in every column, even when the mode only suggests.
    auto patch1 = make (0, 1, true);
    // Level 99 on an ok result is explained and never applied, whatever the mode. With ok false,
    // as for the unknown tool above, the status is "rejected" instead, so ok is looked at first.
    auto patch99 = make (1, 99, true);
    patch99.name = "Live Stream";

    // body stops before the closing brace, because the status is the last member and differs by
    // column.
    struct Row
    {
        const assistant::ToolResult* result;
        const char* body;
        std::array<const char*, 4> status; // suggest, confirm, auto not live, auto live
    };
    const Row rows[] = {
        { &patch2,
          R"({"ok": true, "accepted": [{"id": "EQ5_GAIN", "value": 6}, {"id": "MEQ1_FREQ", "value": 0.3}], )"
          R"("clamped": [{"id": "EQ5_GAIN", "requested": "10", "applied": 6, "why": "step"}], "unchanged": ["REVERB_MIX"], )"
          R"("rejected": [{"id": "GAIN", "why": "forbidden"}])",
          { "explained", "card", "applied", "card" } },
        { &patch3, R"({"ok": true, "accepted": [{"id": "MIC_VOLUME", "value": 110.5}], "clamped": [], "unchanged": [], "rejected": [])",
          { "explained", "card", "card", "card" } },
        { &patch1, R"({"ok": true, "accepted": [], "clamped": [], "unchanged": [], "rejected": [])",
          { "applied", "applied", "applied", "applied" } },
        { &patchNone, R"({"ok": false, "accepted": [], "clamped": [], "unchanged": [], "rejected": [{"id": "X\"Y", "why": "unknown"}])",
          { "rejected", "rejected", "rejected", "rejected" } },
        { &preset, "{\"ok\": true, \"preset\": \"Gi\xe1\xbb\x8dng \xe1\xba\xa4m\", \"rejected\": []",
          { "explained", "card", "applied", "card" } },
        { &patch99, R"({"ok": true, "preset": "Live Stream", "rejected": [])", { "explained", "explained", "explained", "explained" } },
        { &presetBad, R"({"ok": false, "rejected": [{"field": "name", "why": "unknown"}])", { "rejected", "rejected", "rejected", "rejected" } },
        { &profile, R"({"ok": true, "profile": "laptop", "rejected": [])", { "explained", "card", "applied", "card" } },
        { &ui, R"({"ok": true, "theme": "midnight", "language": "en", "rejected": [{"field": "textSize", "why": "bad_field"}])",
          { "done", "done", "done", "done" } },
        { &page, R"({"ok": true, "page": "tune", "rejected": [])", { "done", "done", "done", "done" } },
        { &unknown, R"({"ok": false, "rejected": [{"field": "delete_all", "why": "unknown_tool"}])",
          { "rejected", "rejected", "rejected", "rejected" } },
    };
    // The order must match the status arrays. The last two columns differ only in the live flag,
    // which turns an automatic level 2 from "applied" into "card".
    const std::pair<assistant::ApplyMode, bool> columns[] = { { assistant::ApplyMode::suggest, false },
                                                              { assistant::ApplyMode::confirm, false },
                                                              { assistant::ApplyMode::automatic, false },
                                                              { assistant::ApplyMode::automatic, true } };
    // Filled row by row with four texts each, 44 in all. The key check at the end relies on this
    // order.
    juce::StringArray texts;
    for (const auto& row : rows)
        for (size_t column = 0; column < 4; ++column)
        {
            const auto text = assistant::toolReportText (*row.result, columns[column].first, columns[column].second);
            const auto expected = juce::String::fromUTF8 (row.body) + ", \"status\": \"" + row.status[column] + "\"}";
            EXPECT_EQ (text, expected) << "column " << column;
            texts.add (text);
        }
    // The status depends on mode and live state, so it is added with the text and is not part of
    // the plain report.
    EXPECT_FALSE (assistant::toolResultReport (patch2).hasProperty ("status"));

    // Python's strict reader takes every text and sees the keys in the written order.
    juce::StringArray command {
        "python3", "-c",
        "import json, sys\n"
        "def bad(c): raise ValueError(c)\n"
        "for line in sys.argv[1:]:\n"
        "    keys = json.loads(line, object_pairs_hook=lambda pairs: [k for k, _ in pairs], parse_constant=bad)\n"
        "    print(','.join(keys))\n" };
    // Each text is passed as one argument and answered with one line of keys. The hook turns every
    // object into its list of keys, so the outermost object leaves its own keys in written order.
    // NaN and infinities, which Python would otherwise accept, raise an error.
    command.addArray (texts);
    juce::ChildProcess p;
    ASSERT_TRUE (p.start (command));
    // Reading the whole output waits for the script to finish, so the exit code asked for next is
    // final.
    const auto out = juce::StringArray::fromLines (p.readAllProcessOutput().trim());
    ASSERT_EQ (p.getExitCode(), 0u) << out.joinIntoString ("\n");
    // Checked before the loop, which reads out[i] for every text.
    ASSERT_EQ (out.size(), texts.size());
    const char* keyOrders[] = {
        "ok,accepted,clamped,unchanged,rejected,status", "ok,accepted,clamped,unchanged,rejected,status",
        "ok,accepted,clamped,unchanged,rejected,status", "ok,accepted,clamped,unchanged,rejected,status",
        "ok,preset,rejected,status", "ok,preset,rejected,status", "ok,rejected,status", "ok,profile,rejected,status",
        "ok,theme,language,rejected,status", "ok,page,rejected,status", "ok,rejected,status",
    };
    // Four texts share a row, so i / 4 finds its key order: texts 16 to 19 belong to row 4, the
    // preset.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ (out[i], keyOrders[i / 4]) << texts[i];
}
