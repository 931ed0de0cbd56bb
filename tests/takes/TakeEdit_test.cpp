// The take edit document: reading "take.json" leniently and strictly where it must, the setters'
// merging, splitting and caps, the written file, failed saves and the gain shapes.
#include "TempFolder.h"
#include "support/NoFileWrites.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The 15 limits the digits, so a float widened to double shows its tail: 0.1f prints as
// 0.100000001490116, which is how the expected texts below have to spell it. Values that must
// match to the last bit go through exactly instead.
juce::String oneLine (const juce::var& v) { return writeJson (v, JsonLayout::oneLine, 15); }

// Every field, exactly: toVar writes every field of a version-3 document.
juce::String exactly (const TakeEdit& d) { return writeJson (d.toVar(), JsonLayout::compact, jsonExactDecimals); }

// The check is an EXPECT because gtest's ASSERT macros only work in functions that return void. A
// text that fails to parse therefore marks the test as failed, and the caller still gets a var
// back.
juce::var parsed (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk()) << text;
    return v;
}

// The default document's object with the given members set or added (in their order).
juce::String defaultsWith (const char* overrides)
{
    // The var holds its object by reference, so setting properties through getDynamicObject
    // changes expected itself. A name that exists keeps its place and a new one goes to the end,
    // so overrides must list new members in the order toVar writes them. The text must be a JSON
    // object, as its properties are walked directly.
    auto expected = TakeEdit().toVar();
    const auto members = parsed (overrides);
    for (const auto& member : members.getDynamicObject()->getProperties())
        expected.getDynamicObject()->setProperty (member.name, member.value);
    return oneLine (expected);
}

// Takes the bytes as they lie on disk, so carriage returns stay in the text for the line-end
// checks. A file that can't be read gives an empty string, not a failure here.
juce::String textOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

// A document with every field set away from its default.
TakeEdit everyField()
{
    TakeEdit d;
    d.in = 1.25;
    d.out = 61.5;
    d.fadeIn = 0.5;
    d.fadeOut = 2.0;
    // Neither 0.1 nor -3.3 has an exact binary form, so these two show whether a float survives
    // being written as decimals and read again.
    d.lineGainDb = { 0.1f, -3.3f };
    d.lineMuted = { true, false };
    d.normalize = false;
    d.targetLufs = -14.2f;
    d.addSilence (3.0, 4.5);
    d.setNoteEdit ({ 7, 30.0f, 50.0f, 20.0f, 0.5f, 40.0f, 0.0f, -100.0f, -1.5f });
    // Given in ascending order because reading sorts the splits; an unsorted list here would come
    // back different and break the round-trip comparisons.
    d.noteSplits = { 1.5, 2.25 };
    d.noteMerges = { 9.0 };
    d.chain = parsed (R"({"REVERB_MIX": 20, "AUTOTUNE_AMOUNT": 0.7})");
    d.cleanup = parsed (R"({"denoise": 40, "plosives": true})");
    d.setRegion ({ 10.0, 12.0, 2.0f, -6.0f, 30.0f, 15.0f });
    d.master = parsed (R"({"preset": "warm", "amount": 55})");
    d.music = parsed (R"({"key": 2, "gainDb": -1.5})");
    d.setNoteTime ({ 4, -120.0f, 1.25f });
    d.addComp ({ "comp/punch-1.wav", 96000, 20.0, 21.5, 35.0f, "Take 2026-01-02 10-00-00", true });
    return d;
}
} // namespace

// Each row puts one text into "take.json", loads it and compares the result with the default
// document plus the row's overrides. An expected "{}" means that nothing in the text had an
// effect.
TEST (TakeEdit, ReadTableOfTakeJsonTexts)
{
    // A document with regions, comps, note times, a chain or a master is written as version 3, and
    // then the three note lists appear even when empty. The version replaces the default's in
    // place, and the lists follow "silences", ahead of whatever the row adds.
    const char* v3 = R"("version": 3, "noteEdits": [], "noteSplits": [], "noteMerges": [])";
    const auto withV3 = [&] (const char* rest) { return "{" + juce::String (v3) + ", " + rest + "}"; };
    // Values of zero are left out of a written region, so the row's "reverbSend": 0 has no
    // counterpart here.
    const juce::String region = withV3 (R"("regions": [{"start": 1, "end": 2, "voiceDb": 3}])");
    const juce::String clampedRegion = withV3 (R"("regions": [{"start": 1, "end": 2, "voiceDb": 12}])");
    // Traces the untidy input further down: the ids come out as 3, 5, 7; the second entry for id 3
    // wins with 100 cents; a transitionOutMs of 600 is limited to 500, while -5 for transitionInMs
    // ends at its default and is not written. Id 9 vanishes because its only value is a text,
    // which leaves an edit that changes nothing.
    const juce::String notesFixed = R"({"version": 3, "noteEdits": [{"id": 3, "pitchShiftCents": 100}, {"id": 5, "vibratoScale": 0.5},)"
                                    R"( {"id": 7, "transitionOutMs": 500, "gainDb": 1}], "noteSplits": [], "noteMerges": []})";
    // From [2, -1, 2, "x", 1.5] the repeated 2 goes, the rest is sorted, and a single 0 stands
    // where -1 and "x" were. The row does not tell which of those two gives the 0.
    const juce::String splits = R"({"version": 3, "noteEdits": [], "noteSplits": [0, 1.5, 2], "noteMerges": []})";
    // The input asks for a fade of 500 ms and gets the upper limit of 200; the other members pass
    // through unchanged.
    const juce::String comp = withV3 (R"("comps": [{"file": "comp/punch-1.wav", "at": 48000, "start": 1, "end": 2,)"
                                      R"( "fadeMs": 200, "source": "Take A", "punch": true}])");
    // A shift of 3000 ms is limited to 2000. The entry for id 1 carries only a stretch of 1, the
    // default, so it is dropped.
    const juce::String times = withV3 (R"("noteTimes": [{"id": 2, "shiftMs": 2000}])");
    const juce::String chain = withV3 (R"("chain": {"REVERB_MIX": 20})");
    const juce::String master = R"({"version": 3, "noteEdits": [], "noteSplits": [], "noteMerges": [], "master": {"preset": "warm"}})";

    // Numbers in lists and regions may be texts ("3" reads as 3), but a text for targetLufs leaves
    // the default. In the silences row, [1, 2] and [1.5, 3] merge to [1, 3], [5] is no pair, and
    // [4, 4.01] is too short to keep. In the lineGainDb row, 20 is limited to 12, the third gain
    // has no line to go to, and the missing second mute reads as false.
    const std::pair<juce::String, juce::String> rows[] = {
        { "{}", "{}" },
        { R"({"version": 3, "unknown": 1})", "{}" },
        { R"({"regions": [{"start": 1, "end": 2, "voiceDb": 3, "reverbSend": 0}]})", region },
        { R"({"regions": [{"start": 1, "end": 2, "voiceDb": 30}]})", clampedRegion },
        { R"({"regions": [{"start": 1, "end": 2, "voiceDb": "3"}]})", region },        // lenient
        { R"({"regions": [{"start": 1, "end": 2}, {"start": 3, "end": 4, "echoSend": 0}]})", "{}" }, // all zero
        { R"({"targetLufs": -40})", R"({"targetLufs": -30})" },
        { R"({"targetLufs": "loud"})", "{}" },
        { R"({"targetLufs": "-20"})", "{}" }, // strict: a text is no number
        { R"({"fadeIn": 45, "fadeOut": -1})", R"({"fadeIn": 30})" },
        { R"({"in": -2, "out": true})", "{}" },
        { R"({"in": 2.5, "out": null})", R"({"in": 2.5})" },
        { R"({"normalize": 0})", R"({"normalize": false})" },
        { R"({"normalize": "yes"})", "{}" },
        { R"({"lineGainDb": ["3", 20, 5], "lineMuted": [1]})", R"({"lineGainDb": [3, 12], "lineMuted": [true, false]})" },
        { R"({"lineGainDb": [0.1], "lineMuted": "x"})", R"({"lineGainDb": [0.100000001490116, 0]})" },
        { R"({"silences": [[1, 2], [1.5, 3], [5], [4, 4.01]]})", R"({"silences": [[1, 3]]})" },
        { R"({"silences": [["7", 8], {"a": 1}, 3]})", R"({"silences": [[7, 8]]})" },
        { R"({"noteEdits": [{"id": 7, "gainDb": 1, "transitionInMs": -5, "transitionOutMs": 600}, {"id": 3, "pitchShiftCents": 50},)"
          R"( {"id": 5, "vibratoScale": 0.5}, {"id": 3, "pitchShiftCents": 100}, {"id": 9, "gainDb": "2"}]})",
          notesFixed },
        { R"({"noteSplits": [2, -1, 2, "x", 1.5]})", splits },
        { R"({"noteMerges": "x", "noteSplits": {}})", "{}" },
        { R"({"noteTimes": [{"id": 2, "shiftMs": 3000}, {"id": 1, "stretch": 1}]})", times },
        { R"({"comps": [{"file": "comp/punch-1.wav", "at": 48000, "start": 1, "end": 2, "fadeMs": 500, "source": "Take A",)"
          R"( "punch": true}]})",
          comp },
        { R"({"comps": [{"file": "/etc/shadow", "start": 1, "end": 2}, {"file": "~root/x", "start": 3, "end": 4},)"
          R"( {"file": "..\\x", "start": 5, "end": 6}, {"file": "C:x", "start": 7, "end": 8}, {"start": 9, "end": 10},)"
          R"( {"file": "comp/../../x", "start": 11, "end": 12}, {"file": "comp/a.wav", "start": 5, "end": 5}]})",
          "{}" },
        { R"({"chain": {"REVERB_MIX": 20}, "cleanup": 5})", chain },
        { R"({"chain": [], "cleanup": [1], "master": [], "music": "x"})", "{}" },
        { R"({"master": {"preset": "warm"}})", master },
        { "[1, 2]", "{}" },
        { "not JSON at all", "{}" },
        { "", "{}" },
    };

    mireltest::ScopedTempFolder temp ("take-edit-read");
    const auto file = temp.folder.getChildFile ("take.json");
    for (const auto& [text, expected] : rows)
    {
        SCOPED_TRACE (text.toStdString());
        // Stops the test if the write fails, as the load would otherwise read the previous row's
        // text from the same file and report a misleading difference.
        ASSERT_TRUE (file.replaceWithText (text));
        const auto loaded = loadTakeEdit (temp.folder);
        EXPECT_EQ (oneLine (loaded.toVar()), defaultsWith (expected.toRawUTF8()));
        // What was read writes and reads back the same.
        EXPECT_EQ (exactly (TakeEdit::fromVar (loaded.toVar())), exactly (loaded));
    }

    // No file, and no folder at all.
    file.deleteFile();
    EXPECT_EQ (oneLine (loadTakeEdit (temp.folder).toVar()), defaultsWith ("{}"));
    EXPECT_EQ (oneLine (loadTakeEdit (juce::File()).toVar()), defaultsWith ("{}"));
    // The expectations above are built from TakeEdit().toVar() itself, so a changed default would
    // slip through them. This literal pins the default values, the key order and version 2.
    EXPECT_EQ (oneLine (TakeEdit().toVar()),
               R"({"version": 2, "in": 0, "out": 0, "fadeIn": 0, "fadeOut": 0, "lineGainDb": [0, 0], "lineMuted": [false, false],)"
               R"( "normalize": true, "targetLufs": -11, "silences": []})");
}

TEST (TakeEdit, TakeJsonThatIsNoSmallRegularFileReadsAsTheDefaults)
{
    mireltest::ScopedTempFolder temp ("take-edit-odd");
    const auto file = temp.folder.getChildFile ("take.json");
    const auto defaults = oneLine (TakeEdit().toVar());

    // Opening a FIFO for reading normally blocks until some process opens it for writing. Nothing
    // does here, so a loader that simply opened the path would hang the test instead of failing
    // it.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (oneLine (loadTakeEdit (temp.folder).toVar()), defaults) << "a FIFO is not waited on";
    file.deleteFile();

    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (oneLine (loadTakeEdit (temp.folder).toVar()), defaults);
    file.deleteRecursively();

    // Over 16 MiB: a valid document padded with blanks.
    const juce::String big = R"({"in": 3)" + juce::String::repeatedString (" ", 16 * 1024 * 1024) + "}";
    // The eight characters before the blanks and the closing brace bring the file to 16 MiB plus 9
    // bytes, just past the limit.
    ASSERT_TRUE (file.replaceWithText (big));
    EXPECT_EQ (oneLine (loadTakeEdit (temp.folder).toVar()), defaults);
    // The same document without the padding does load, which shows that the size alone caused the
    // defaults above.
    ASSERT_TRUE (file.replaceWithText (R"({"in": 3})"));
    EXPECT_EQ (loadTakeEdit (temp.folder).in, 3.0);
}

TEST (TakeEdit, SetterTable)
{
    // A null expected text means that the key must be absent from the written document. That
    // differs from "[]", which an emptied silence list still writes because "silences" is present
    // even in the default document.
    struct Row
    {
        const char* what;
        std::function<void (TakeEdit&)> change;
        const char* key;
        const char* expected;
    };
    const auto silence13 = [] (TakeEdit& d) { d.addSilence (1.0, 3.0); };
    const auto region010 = [] (TakeEdit& d) { d.setRegion ({ 0.0, 10.0, 3.0f, 0.0f, 0.0f, 0.0f }); };
    // Spans under 20 ms are not kept, and this holds for what a cut leaves behind: removing
    // [1.005, 1.99] from [1, 2] leaves 5 ms and 10 ms, so nothing remains. The removed stretch may
    // itself be shorter, as [1.5, 1.51] shows. In the limits row the start of -1 becomes 0, and an
    // echoSend of -5 becomes 0 and is therefore not written.
    const Row rows[] = {
        { "overlapping silence merges", [&] (TakeEdit& d) { silence13 (d); d.addSilence (2.99, 4.0); }, "silences", "[[1, 4]]" },
        { "touching silence merges", [&] (TakeEdit& d) { silence13 (d); d.addSilence (3.0, 4.0); }, "silences", "[[1, 4]]" },
        { "silences sorted", [&] (TakeEdit& d) { d.addSilence (5.0, 6.0); silence13 (d); }, "silences", "[[1, 3], [5, 6]]" },
        { "one silence covers two", [&] (TakeEdit& d) { d.addSilence (5.0, 6.0); silence13 (d); d.addSilence (-1, 7); },
          "silences", "[[0, 7]]" },
        { "short silence ignored", [&] (TakeEdit& d) { silence13 (d); d.addSilence (5.0, 5.019); }, "silences", "[[1, 3]]" },
        { "remove leaves remnants", [] (TakeEdit& d) { d.addSilence (1.0, 2.0); d.removeSilence (1.5, 1.51); },
          "silences", "[[1, 1.5], [1.51, 2]]" },
        { "remove leaves none", [] (TakeEdit& d) { d.addSilence (1.0, 2.0); d.removeSilence (1.005, 1.99); }, "silences", "[]" },
        { "remove elsewhere", [] (TakeEdit& d) { d.addSilence (1.0, 2.0); d.removeSilence (2.0, 3.0); }, "silences", "[[1, 2]]" },
        { "region splits another", [&] (TakeEdit& d) { region010 (d); d.setRegion ({ 2.0, 4.0, 0.0f, -3.0f, 0.0f, 0.0f }); },
          "regions",
          R"([{"start": 0, "end": 2, "voiceDb": 3}, {"start": 2, "end": 4, "musicDb": -3}, {"start": 4, "end": 10, "voiceDb": 3}])" },
        { "four zeros clear", [&] (TakeEdit& d) { region010 (d); d.setRegion ({ 2.0, 4.0, 0.0f, -3.0f, 0.0f, 0.0f }); d.setRegion ({ 2.0, 4.0 }); },
          "regions", R"([{"start": 0, "end": 2, "voiceDb": 3}, {"start": 4, "end": 10, "voiceDb": 3}])" },
        { "region values limited", [] (TakeEdit& d) { d.setRegion ({ -1.0, 1.0, -40.0f, 20.0f, 150.0f, -5.0f }); },
          "regions", R"([{"start": 0, "end": 1, "voiceDb": -24, "musicDb": 12, "reverbSend": 100}])" },
        { "a region that changes nothing once limited", [] (TakeEdit& d) { d.setRegion ({ 1.0, 2.0, 0.0f, 0.0f, -5.0f, 0.0f }); },
          "regions", nullptr },
        { "short region ignored", [&] (TakeEdit& d) { region010 (d); d.setRegion ({ 2.0, 2.01, 0.0f, 5.0f, 0.0f, 0.0f }); },
          "regions", R"([{"start": 0, "end": 10, "voiceDb": 3}])" },
        { "note edit at its defaults removes", [] (TakeEdit& d) {
              d.setNoteEdit ({ 4, 50.0f });
              d.setNoteEdit ({ 2, 10.0f });
              TakeEdit::NoteEdit plain;
              // An edit equal to the defaults acts as a removal, and only for its own id: 4 goes
              // and 2 stays. The default vibratoScale is 1, not 0, so it is set here in plain
              // sight.
              plain.id = 4;
              plain.vibratoScale = 1.0f;
              d.setNoteEdit (plain);
          },
          "noteEdits", R"([{"id": 2, "pitchShiftCents": 10}])" },
        { "note edit replaced in place", [] (TakeEdit& d) { d.setNoteEdit ({ 4, 50.0f }); d.setNoteEdit ({ 1, 5.0f }); d.setNoteEdit ({ 4, -50.0f }); },
          "noteEdits", R"([{"id": 1, "pitchShiftCents": 5}, {"id": 4, "pitchShiftCents": -50}])" },
        { "note time at its defaults removes", [] (TakeEdit& d) { d.setNoteTime ({ 2, 10.0f, 1.0f }); d.setNoteTime ({ 3, 0.0f, 1.5f }); d.setNoteTime ({ 2 }); },
          "noteTimes", R"([{"id": 3, "stretch": 1.5}])" },
        { "comp with start = end ignored", [] (TakeEdit& d) { d.addComp ({ "comp/a.wav", 0, 5.0, 5.0, 20.0f, "", false }); }, "comps", nullptr },
        { "overlapping comp replaces, touching stays", [] (TakeEdit& d) {
              // The second comp ends at 5.0 where the first starts, so both stay. The third, [7,
              // 9], overlaps [5, 8], and the older comp is then removed whole, not trimmed to [5,
              // 7].
              d.addComp ({ "comp/a.wav", 0, 5.0, 8.0, 20.0f, "", false });
              d.addComp ({ "comp/b.wav", 0, 1.0, 5.0, 20.0f, "", false });
              d.addComp ({ "comp/c.wav", 10, 7.0, 9.0, 10.0f, "B", false });
          },
          "comps",
          R"([{"file": "comp/b.wav", "at": 0, "start": 1, "end": 5, "fadeMs": 20, "source": ""},)"
          R"( {"file": "comp/c.wav", "at": 10, "start": 7, "end": 9, "fadeMs": 10, "source": "B"}])" },
        { "comp outside the folder ignored", [] (TakeEdit& d) { d.addComp ({ "/etc/shadow", 0, 1.0, 2.0, 20.0f, "", false }); d.addComp ({ "~root/x", 0, 3.0, 4.0, 20.0f, "", false }); },
          "comps", nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Every row starts from a fresh document, so no row depends on the ones before it.
        TakeEdit d;
        row.change (d);
        const auto written = d.toVar();
        if (row.expected == nullptr)
        {
            EXPECT_FALSE (written.hasProperty (row.key)) << oneLine (written);
        }
        else
            EXPECT_EQ (oneLine (written[row.key]), row.expected);
    }

    // The caps: a change past them leaves every list as it was.
    TakeEdit full;
    // The half-second gaps keep neighbours from touching; adjacent silences would merge and the
    // list would never reach its cap of 128.
    for (int i = 0; i < 128; ++i)
        full.addSilence (i, i + 0.5);
    for (int i = 0; i < 64; ++i)
        full.setRegion ({ (double) i, i + 0.5, 1.0f });
    // Both lists must sit exactly at their caps, or the refused changes below would prove nothing.
    ASSERT_EQ (full.silences.size(), 128u);
    ASSERT_EQ (full.regions.size(), 64u);
    const auto before = exactly (full);
    full.addSilence (200.0, 201.0);
    full.removeSilence (10.1, 10.2); // splitting one span makes 129
    full.setRegion ({ 300.0, 301.0, 2.0f });
    full.setRegion ({ 10.1, 10.2, 2.0f }); // splitting one region makes 66
    EXPECT_EQ (exactly (full), before);
    full.addSilence (0.0, 1.0); // merging keeps the count
    full.removeSilence (0.0, 1.0);
    // Adding [0, 1] takes in [0, 0.5] and touches [1, 1.5], which gives one span [0, 1.5] and 127
    // in all. Removing [0, 1] then leaves [1, 1.5], so the count stays at 127.
    EXPECT_EQ (full.silences.size(), 127u);
    full.setRegion ({ 0.0, 0.5 }); // clearing one
    EXPECT_EQ (full.regions.size(), 63u);
}

TEST (TakeEdit, QueriesAndLookUps)
{
    TakeEdit d;
    EXPECT_FALSE (d.hasRenderEdits());
    d.addSilence (1.0, 2.0);
    d.setRegion ({ 3.0, 4.0, 5.0f });
    d.master = parsed (R"({"preset": "live"})");
    // A silence, a region with only a voice gain and a master don't count as render edits. The
    // echo send set further down does, so it flips both queries.
    EXPECT_FALSE (d.hasRenderEdits());
    EXPECT_FALSE (d.hasRegionSends());
    EXPECT_EQ ((int) d.toVar()["version"], 3);
    d.setRegion ({ 5.0, 6.0, 0.0f, 0.0f, 0.0f, 10.0f });
    EXPECT_TRUE (d.hasRegionSends());
    EXPECT_TRUE (d.hasRenderEdits());

    EXPECT_TRUE (d.isSilenced (1.0, 2.0));
    // Each edge may lie half a microsecond outside the silence, which leaves room for rounding in
    // computed times. The 10 ms overshoots below are refused.
    EXPECT_TRUE (d.isSilenced (0.9999995, 2.0000005));
    EXPECT_FALSE (d.isSilenced (0.99, 1.5));
    EXPECT_FALSE (d.isSilenced (1.5, 2.01));

    // Inserted out of order so that new entries land at the front and in the middle of the lists.
    // Each value is derived from its id, so a look-up that returns a neighbour is caught.
    for (int id : { 9, 2, 5, 7 })
    {
        d.setNoteEdit ({ id, (float) id });
        d.setNoteTime ({ id, (float) id * 10.0f });
    }
    for (int id : { 2, 5, 7, 9 })
    {
        ASSERT_NE (d.findNoteEdit (id), nullptr);
        EXPECT_EQ (d.findNoteEdit (id)->pitchShiftCents, (float) id);
        ASSERT_NE (d.findNoteTime (id), nullptr);
        EXPECT_EQ (d.findNoteTime (id)->shiftMs, (float) id * 10.0f);
    }
    // Covers a miss before the first id, between two ids and past the last one.
    for (int id : { 0, 3, 10 })
    {
        EXPECT_EQ (d.findNoteEdit (id), nullptr);
        EXPECT_EQ (d.findNoteTime (id), nullptr);
    }
}

TEST (TakeEdit, WrittenFileIsStrictJsonWithCrLfAndReadsBackTheSame)
{
    mireltest::ScopedTempFolder temp ("take-edit-write");
    const auto d = everyField();
    const auto written = d.toVar();
    juce::StringArray keys;
    for (const auto& member : written.getDynamicObject()->getProperties())
        keys.add (member.name.toString());
    // The order counts as well as the names, since defaultsWith and the whole-text comparisons
    // depend on it.
    EXPECT_EQ (keys.joinIntoString (" "), "version in out fadeIn fadeOut lineGainDb lineMuted normalize targetLufs silences noteEdits "
                                          "noteSplits noteMerges chain cleanup regions master music noteTimes comps");
    // Checks the round trip in memory first, so a failure further down points to the file's
    // writing or reading.
    EXPECT_EQ (exactly (TakeEdit::fromVar (written)), exactly (d));

    ASSERT_TRUE (d.save (temp.folder));
    const auto file = temp.folder.getChildFile ("take.json");
    const auto text = textOf (file);
    ASSERT_TRUE (text.startsWithChar ('{')) << "no byte-order mark";
    // Splitting at "\n" alone leaves the "\r" on each line, where the loop checks that it comes
    // last and occurs once. The final line is a bare "}" because the file ends without a line
    // break.
    const auto lines = juce::StringArray::fromTokens (text, "\n", {});
    // Guards the loop below: a file written on a single line would give it nothing to check.
    ASSERT_GT (lines.size(), 20);
    for (int i = 0; i < lines.size() - 1; ++i)
        EXPECT_TRUE (lines[i].endsWithChar ('\r') && lines[i].indexOfChar ('\r') == lines[i].length() - 1) << i;
    EXPECT_EQ (lines[lines.size() - 1], "}");
    EXPECT_TRUE (text.contains ("\r\n  \"version\": 3,\r\n")) << text;

    // A second, independent JSON parser reads the file, so a mistake shared by this program's
    // writer and reader still shows. The path is passed as its own argument and needs no shell
    // quoting.
    juce::StringArray command { "python3", "-c",
                                "import json, sys\n"
                                "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                "assert d['version'] == 3 and d['comps'][0]['punch'] is True and d['noteEdits'][0]['id'] == 7\n"
                                "print('ok')" };
    command.add (file.getFullPathName());
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (command));
    // Reading the output runs until the process closes it, so this comes before the exit code. The
    // child's error stream is captured too, and a Python traceback would appear in the failure
    // message.
    EXPECT_EQ (python.readAllProcessOutput().trim(), "ok");
    EXPECT_EQ (python.getExitCode(), 0u);

    const auto loaded = loadTakeEdit (temp.folder);
    EXPECT_EQ (loaded.lineGainDb[0], 0.1f) << "the float32 reads back as the same float32";
    EXPECT_EQ (loaded.lineGainDb[1], -3.3f);
    EXPECT_EQ (loaded.targetLufs, -14.2f);
    EXPECT_EQ (loaded.findNoteEdit (7)->formantCents, -100.0f);
    EXPECT_EQ (exactly (loaded), exactly (d));
    // Loading must leave the file untouched; the save after it is a separate check.
    EXPECT_EQ (textOf (file), text);
    ASSERT_TRUE (loaded.save (temp.folder));
    EXPECT_EQ (textOf (file), text) << "load and save write the same file";
}

TEST (TakeEdit, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    mireltest::ScopedTempFolder temp ("take-edit-fail");
    const auto take = temp.folder.getChildFile ("Take");
    ASSERT_TRUE (take.createDirectory());
    TakeEdit old;
    old.in = 4.0;
    ASSERT_TRUE (old.save (take));
    const auto file = take.getChildFile ("take.json");
    const auto oldText = textOf (file);
    const auto changed = everyField();

    // Mode 0555 leaves the folder readable but bars new entries, so the save can't create a file
    // in it. The mode goes back to 0755 before the checks below, which also lets the temporary
    // folder be cleared away.
    ASSERT_EQ (::chmod (take.getFullPathName().toRawUTF8(), 0555), 0);
    {
        mireltest::NoFileWrites noWrites (::geteuid() == 0); // root writes a read-only folder anyway
        EXPECT_FALSE (changed.save (take));
    }
    ::chmod (take.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (textOf (file), oldText);
    // Hidden entries are not excluded from this listing, so a leftover with a leading dot would
    // raise the count above 1 as well.
    EXPECT_EQ (take.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "no temporary file left";

    const auto gone = temp.folder.getChildFile ("Deleted take");
    EXPECT_FALSE (changed.save (gone));
    EXPECT_FALSE (gone.exists()) << "a missing take folder is not made again";
    EXPECT_FALSE (changed.save (juce::File()));
}

TEST (TakeEdit, GainShapes)
{
    // Input outside 0 to 1 is held at the ends, so callers may pass positions before or after the
    // fade.
    EXPECT_EQ (sineFade (-1.0), 0.0f);
    EXPECT_EQ (sineFade (0.0), 0.0f);
    EXPECT_FLOAT_EQ (sineFade (0.5), (float) std::sin (juce::MathConstants<double>::pi / 4.0));
    EXPECT_EQ (sineFade (1.0), 1.0f);
    EXPECT_EQ (sineFade (7.0), 1.0f);

    // One table serves both gain functions. A row gives the position, the span's start and end and
    // the ramp in samples, then the expected gain of each function; NaN in either column skips
    // that function.
    struct Point
    {
        juce::int64 p, s, e, ramp;
        float span, region;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(); // not checked
    // The silence's end is exclusive, so its last sample, 999, is back at 1. Position 900 is one
    // sample past 899, which gives sineFade (1 / 100). For regions, h is half the ramp but at most
    // half the length: [0, 10] has h = 5, so the gain is 0 at -5, 0.5 at the edge 0 and 1 at 5. A
    // ramp of 3 halves to 1, and a ramp of 1 is raised to it.
    const Point points[] = {
        // silence [0, 1000] with ramp 100: 1 at the edges, 0 from 100 to 899
        { 0, 0, 1000, 100, 1.0f, nan },
        { -5, 0, 1000, 100, 1.0f, nan },
        { 50, 0, 1000, 100, sineFade (0.5), nan },
        { 100, 0, 1000, 100, 0.0f, nan },
        { 500, 0, 1000, 100, 0.0f, nan },
        { 899, 0, 1000, 100, 0.0f, nan },
        { 900, 0, 1000, 100, sineFade (0.01), nan },
        { 999, 0, 1000, 100, 1.0f, nan },
        { 1500, 0, 1000, 100, 1.0f, nan },
        // a silence too short for any ramp
        { 0, 5, 6, 100, 0.0f, nan },
        { 5, 5, 6, 0, 0.0f, nan },
        // a short region [0, 10] with ramp 960: one bump
        { 5, 0, 10, 960, nan, 1.0f },
        { 0, 0, 10, 960, nan, 0.5f },
        { 10, 0, 10, 960, nan, 0.5f },
        { -5, 0, 10, 960, nan, 0.0f },
        { 15, 0, 10, 960, nan, 0.0f },
        { 40, 0, 10, 960, nan, 0.0f },
        // a long region [1000, 100000] with ramp 960 (h = 480): rise over [520, 1480], fall over [99520, 100480]
        { 520, 1000, 100000, 960, nan, 0.0f },
        { 1000, 1000, 100000, 960, nan, 0.5f },
        { 1480, 1000, 100000, 960, nan, 1.0f },
        { 50000, 1000, 100000, 960, nan, 1.0f },
        { 100000, 1000, 100000, 960, nan, 0.5f },
        { 100480, 1000, 100000, 960, nan, 0.0f },
        // ramps under 4 samples count as h = 1
        { 10, 10, 20, 1, nan, 0.5f },
        { 11, 10, 20, 3, nan, 1.0f },
        // an empty region
        { 5, 5, 5, 960, nan, 1.0f },
        { 6, 5, 5, 960, nan, 0.0f },
    };
    for (const auto& pt : points)
    {
        SCOPED_TRACE (juce::String::formatted ("p %lld [%lld, %lld] ramp %lld", (long long) pt.p, (long long) pt.s,
                                               (long long) pt.e, (long long) pt.ramp)
                          .toStdString());
        // NaN is unequal even to itself, so the marker has to be tested with isnan and not with
        // ==.
        if (! std::isnan (pt.span))
        {
            EXPECT_NEAR (spanEdgeGain (pt.p, pt.s, pt.e, pt.ramp), pt.span, 1e-6f);
        }
        if (! std::isnan (pt.region))
        {
            EXPECT_NEAR (regionEdgeGain (pt.p, pt.s, pt.e, pt.ramp), pt.region, 1e-6f);
        }
    }
    // The long region's rise is monotonic and reaches 1 exactly at s + h.
    for (juce::int64 p = 520; p < 1480; ++p)
        ASSERT_LE (regionEdgeGain (p, 1000, 100000, 960), regionEdgeGain (p + 1, 1000, 100000, 960)) << p;
    // One sample before s + h = 1480 the gain must still be short of 1. The comparison is strict,
    // without the tolerance of the table, so a rise that levels off early is caught.
    EXPECT_LT (regionEdgeGain (1479, 1000, 100000, 960), 1.0f);
}
