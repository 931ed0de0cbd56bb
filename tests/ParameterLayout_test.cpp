/*
 * Checks the plug-in's parameters as a host sees them against a table written out by hand. The
 * table is ordered: row i describes parameter i, so its groups are appended in the layout's own
 * sequence and the row count has to match before rows are compared. Further tests cover host
 * texts, the curves of log and skewed ranges, rounding, the ID builders and the pointer table used
 * for reading voice values. Each test builds its own host, so values set in one don't reach the
 * next; the interface language is shared, and the test that switches it sets it back.
 */
#include "ParameterLayout.h"
#include "support/ParameterHost.h"

#include "I18n.h"
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using LayoutHost = mireltest::ParameterHost;

// The kind picks the JUCE class and the range checks for a row. Plain, Stepped, Log and Skewed are
// all float parameters: Plain and Stepped are linear with a step, Log has no step, and Skewed has
// a step and a skew of 0.35.
enum class Kind { Bool, Plain, Stepped, Log, Choice, Int, Skewed };

// Rows are filled by position in braces, so moving a field would silently shift numbers in the
// rows that list them.
struct Expected
{
    juce::String id;
    juce::String name;
    Kind kind;
    float min = 0, max = 1, def = 0;  // for choices: min 0, max = count - 1, def = index
    // Compared for Plain, Stepped and Skewed rows only; Log rows are checked for an interval of
    // zero instead, and for the other kinds the figure is not looked at.
    float step = 0;
    juce::String defaultText;         // host text of the default ("" = not checked)
};

Expected b (const char* id, const char* name, bool def) { return { id, name, Kind::Bool, 0, 1, def ? 1.0f : 0.0f, 0, def ? "On" : "Off" }; }
// Plain rows share a step of 0.01 and a text with two decimals, so a default of 100 must read
// "100.00".
Expected plain (const char* id, const char* name, float lo, float hi, float def) { return { id, name, Kind::Plain, lo, hi, def, 0.01f, juce::String (def, 2) }; }
// The text is passed in because the decimals differ from row to row: a default of 50 reads "50",
// one of 3 with step 0.5 reads "3.0".
Expected stepped (const char* id, const char* name, float lo, float hi, float step, float def, const char* text) { return { id, name, Kind::Stepped, lo, hi, def, step, text }; }
// The range follows from the count: 5 choices give 0 to 4, and the text names the entry at the
// default index.
Expected choice (const char* id, const char* name, int count, int def, const char* text) { return { id, name, Kind::Choice, 0, float (count - 1), float (def), 1, text }; }

// The expected table, written out independently of the layout code.
std::vector<Expected> expectedTable()
{
    std::vector<Expected> t {
        b ("BYPASS", "Bypass", false),
        plain ("MIC_VOLUME", "Mic Volume", 0, 150, 100),
        plain ("MUSIC_VOLUME", "Music Volume", 0, 100, 80),
        plain ("GAIN", "Master Gain", -24, 12, 0),
        plain ("MONITOR_LEVEL", "Monitor Level", 0, 100, 80),
        b ("SPEAKER_MODE", "Speaker Mode", false),
        plain ("AFS_SENS", "Feedback Sensitivity", 0, 100, 50),
        plain ("AUTOTUNE_AMOUNT", "Tune Amount", 0, 100, 50),
        choice ("AUTOTUNE_MODE", "Tune Mode", 5, 0, "Classic"),
        { "RETUNE_SPEED", "Retune Speed", Kind::Skewed, 0, 400, 40, 0.1f, "40.0" },
        plain ("HUMANIZE", "Humanize", 0, 100, 20),
        plain ("FLEX_TUNE", "Flex-Tune", 0, 100, 0),
        plain ("VIBRATO", "Vibrato", 0, 100, 100),
    };
    const char* notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // On at 0, 2, 4, 5, 7, 9 and 11, the notes C D E F G A B.
    const bool cMajor[] = { true, false, true, false, true, true, false, true, false, true, false, true };
    for (int i = 0; i < 12; ++i)
    {
        // The helper takes plain C strings, so the built names are filled in afterwards: i = 1
        // gives "NOTE_1" and "Note C#". The ID counts from 0.
        auto e = b ("", "", cMajor[i]);
        e.id = "NOTE_" + juce::String (i);
        e.name = juce::String ("Note ") + notes[i];
        t.push_back (e);
    }
    t.push_back (choice ("SCALE", "Scale", 7, 2, "Chromatic"));
    t.push_back (choice ("KEY", "Key", 12, 0, "C"));
    t.push_back (stepped ("TUNING_OFFSET", "Tuning Offset", -50, 50, 1, 0, "0"));
    t.push_back (choice ("EQ_PRESET", "EQ Preset", 4, 0, "Custom"));

    // Holds only what differs between bands; the ranges are the same for the voice and the music
    // equaliser.
    struct Band { bool on; int type; float f, g, q; };
    const char* types[] = { "Low Cut", "Low Shelf", "Bell", "High Shelf", "High Cut" };
    // Adds five rows per band in the order ON, TYPE, FREQ, GAIN, Q. IDs and names count from 1:
    // the first voice band gives "EQ1_ON" and "EQ 1 On".
    auto addBands = [&] (const char* idPrefix, const char* namePrefix, std::vector<Band> bands)
    {
        for (size_t i = 0; i < bands.size(); ++i)
        {
            const auto id = idPrefix + juce::String ((int) i + 1) + "_";
            const auto name = namePrefix + juce::String ((int) i + 1) + " ";
            const auto& d = bands[i];
            t.push_back ({ id + "ON", name + "On", Kind::Bool, 0, 1, d.on ? 1.0f : 0.0f, 0, d.on ? "On" : "Off" });
            t.push_back ({ id + "TYPE", name + "Type", Kind::Choice, 0, 4, (float) d.type, 1, types[d.type] });
            // The empty text skips the comparison with a fixed string for frequency and Q; the
            // round trip through text still applies to them.
            t.push_back ({ id + "FREQ", name + "Freq", Kind::Log, 20, 20000, d.f, 0, {} });
            t.push_back ({ id + "GAIN", name + "Gain", Kind::Stepped, -18, 18, d.g, 0.1f, juce::String (d.g, 1) });
            t.push_back ({ id + "Q", name + "Q", Kind::Log, 0.1f, 10, d.q, 0, {} });
        }
    };
    // Six bands make 30 rows, at positions 29 to 58 counted from 0.
    addBands ("EQ", "EQ ", { { true, 0, 70, 0, 0.707f }, { true, 1, 110, -2, 0.707f }, { true, 2, 380, -1.5f, 1.1f },
                             { true, 2, 1200, 0, 1 }, { true, 2, 2800, 3, 1 }, { true, 3, 8500, 4, 0.707f } });

    const std::vector<Expected> music {
        b ("MUSIC_EQ_ON", "Music EQ On", false),
        b ("MUSIC_SPACE_ON", "Vocal Space On", false),
        b ("MUSIC_SPK_ON", "Small Speaker On", false),
        stepped ("MUSIC_SPK_BASS", "Virtual Bass", 0, 100, 1, 50, "50"),
        stepped ("MUSIC_SPK_WIDTH", "Stereo Width", 0, 150, 1, 100, "100"),
        b ("MUSIC_VOX_ON", "Vocal Reducer On", false),
        stepped ("MUSIC_VOX_AMOUNT", "Vocal Reducer Amount", 0, 100, 1, 70, "70"),
        b ("MUSIC_LEVEL_ON", "Song Leveller On", false),
        choice ("MUSIC_LEVEL_TARGET", "Song Leveller Target", 3, 1, "-18 LUFS"),
        stepped ("MUSIC_SPACE_DB", "Vocal Space Amount", 0, 6, 0.5f, 3, "3.0"),
    };
    t.insert (t.end(), music.begin(), music.end());

    // Eight bands make 40 rows, at positions 69 to 108. The first and the last start switched off.
    addBands ("MEQ", "Music EQ ", { { false, 0, 30, 0, 0.707f }, { true, 1, 90, 0, 0.707f }, { true, 2, 250, 0, 1 },
                                     { true, 2, 800, 0, 1 }, { true, 2, 2500, 0, 1 }, { true, 2, 6000, 0, 1 },
                                     { true, 3, 10000, 0, 0.707f }, { false, 4, 18000, 0, 0.707f } });

    const std::vector<Expected> rest {
        plain ("COMP_AMOUNT", "Compressor", 0, 100, 40),
        choice ("COMP_MODE", "Compressor Mode", 4, 0, "Vocal"),
        plain ("INPUT_TRIM_DB", "Input Trim", -12, 24, 0),
        plain ("GATE_THRESH_DB", "Gate Threshold", -80, -20, -54),
        plain ("GATE_RANGE_DB", "Gate Range", -60, 0, -40),
        plain ("COMP_THRESH_DB", "Comp Threshold", -40, 0, -15),
        plain ("COMP_RATIO", "Comp Ratio", 1, 10, 3),
        plain ("COMP_MAKEUP_DB", "Comp Makeup", 0, 18, 3),
        plain ("DEESS_AMOUNT", "De-Esser", 0, 100, 40),
        plain ("REVERB_MIX", "Reverb", 0, 100, 35),
        choice ("REVERB_MODE", "Reverb Mode", 4, 0, "Room"),
        b ("TUNE_ON", "Tune On", true),
        b ("REVERB_ON", "Reverb On", true),
        b ("ECHO_ON", "Echo On", true),
        b ("HARMONY_ON", "Harmony On", false),
        choice ("HARMONY_VOICE", "Harmony Voice", 5, 0, "3rd Up"),
        plain ("HARMONY_MIX", "Harmony Level", 0, 100, 50),
        plain ("SFX_VOLUME", "Sound Pad Volume", 0, 100, 80),
        { "MUSIC_TRANSPOSE", "Music Transpose", Kind::Int, -12, 12, 0, 1, "0" },
        choice ("STUDIO_PRESET", "Studio Preset", 17, 0, "Live Stream"),
        choice ("THEME", "Theme", 2, 1, "Dark Studio"),
        b ("AI_KEY", "AI Key Detect", false),
        plain ("REVERB_SHORT_MIX", "Short Reverb", 0, 100, 0),
        plain ("ECHO_MIX", "Echo Level", 0, 100, 0),
        choice ("VOICE_FX_MODE", "Voice FX Mode", 11, 0, "Original Voice"),
    };
    t.insert (t.end(), rest.begin(), rest.end());
    return t;
}

// The switch has no default label, so a compiler with that warning on can point at a kind added
// without a name.
const char* kindName (Kind k)
{
    switch (k)
    {
        case Kind::Bool: return "bool";
        case Kind::Plain: return "plain";
        case Kind::Stepped: return "stepped";
        case Kind::Log: return "log";
        case Kind::Choice: return "choice";
        case Kind::Int: return "int";
        case Kind::Skewed: return "skewed";
    }
    return "?";
}
} // namespace

TEST (ParameterLayout, EveryParameterMatchesTheTableInOrder)
{
    LayoutHost host;
    const auto& params = host.getParameters();
    const auto table = expectedTable();
    // Both sizes are asserted before the loop, which uses one index for the parameters and the
    // table.
    ASSERT_EQ (table.size(), (size_t) numParameters);
    ASSERT_EQ (params.size(), numParameters);
    EXPECT_EQ (host.tree.state.getType().toString(), "Parameters");

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = table[(size_t) i];
        SCOPED_TRACE (juce::String ("#") + juce::String (i + 1) + " " + e.id + " (" + kindName (e.kind) + ")");

        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        // Saved state and automation are tied to the ID, so a renamed one would lose its value in
        // existing sessions.
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getVersionHint(), 0);
        // The unit is kept in the label, apart from the text, and the tuning offset alone has one.
        EXPECT_EQ (p->getLabel(), e.id == "TUNING_OFFSET" ? "ct" : "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (host.tree.getParameter (e.id), p);

        switch (e.kind)
        {
            case Kind::Bool: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case Kind::Choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case Kind::Int: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr); break;
            // Covers Plain, Stepped, Log and Skewed, which share the float class and are told
            // apart by the range checks below.
            default: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
        }

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.min);
        EXPECT_FLOAT_EQ (range.end, e.max);
        if (e.kind == Kind::Plain || e.kind == Kind::Stepped || e.kind == Kind::Skewed)
        {
            EXPECT_FLOAT_EQ (range.interval, e.step);
            EXPECT_FLOAT_EQ (range.skew, e.kind == Kind::Skewed ? 0.35f : 1.0f);
        }
        if (e.kind == Kind::Log)
        {
            EXPECT_EQ (range.interval, 0.0f);
        }

        // The default is stored as a fraction of the range, so converting it back loses a little.
        // The tolerance grows with the value, about 0.085 for 8500, and the fixed part keeps it
        // above zero for a default of 0.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), e.def, std::abs (e.def) * 1e-5f + 1e-5f);
        // A new host must also start at the default, not just report it.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), e.def, std::abs (e.def) * 1e-5f + 1e-5f);
        if (e.defaultText.isNotEmpty())
        {
            EXPECT_EQ (p->getText (p->getDefaultValue(), 0), e.defaultText);
        }

        // value -> text -> value keeps the (snapped) value
        for (float norm : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f, p->getDefaultValue() })
        {
            // Converting first puts the value on the parameter's step, so the text is made from a
            // value it can show. For MIC_VOLUME, 0.13 of 0 to 150 is 19.5, written "19.50" and
            // read back as 19.5.
            const float value = p->convertFrom0to1 (norm);
            const auto text = p->getText (p->convertTo0to1 (value), 0);
            const float back = p->convertFrom0to1 (p->getValueForText (text));
            EXPECT_NEAR (back, value, std::abs (value) * 1e-5f + 1e-4f) << "text " << text;
        }
    }

    // Two fixed positions guard the order apart from the table: 13 rows, 12 notes and 4 more put
    // the first voice band at 29; 30 voice rows and 10 music rows then put the music bands at 69,
    // and their 40 rows end at 108.
    EXPECT_EQ (params[29]->getName (100), "EQ 1 On");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[108])->getParameterID(), "MEQ8_Q");
}

// The program and the plug-in start with room in the voice; a host's reset and an older session
// without the two values give the same.
TEST (ParameterLayout, RoomDefaultsAreReportedAsDefaults)
{
    // The same layout twice, without and with the room argument, so the two can be compared entry
    // by entry.
    LayoutHost plain, room (createParameterLayout (true));
    const std::pair<const char*, float> changed[] = { { "REVERB_SHORT_MIX", 15.0f }, { "ECHO_MIX", 20.0f } };
    for (const auto& [id, value] : changed)
    {
        auto* p = room.tree.getParameter (id);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), value) << id;
        // The default and the current value are both checked: a host's reset uses the first, a
        // fresh start the second.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValue()), value) << id;
        EXPECT_FLOAT_EQ (plain.tree.getParameter (id)->getDefaultValue(), 0.0f) << id;
    }
    // The room argument may move these two defaults and no other.
    for (int i = 0; i < numParameters; ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (plain.getParameters()[i])->getParameterID();
        if (id != "REVERB_SHORT_MIX" && id != "ECHO_MIX")
        {
            EXPECT_EQ (room.getParameters()[i]->getDefaultValue(), plain.getParameters()[i]->getDefaultValue()) << id;
        }
    }
}

// Hosts show the texts beside the English names: they stay English in a Vietnamese interface.
TEST (ParameterLayout, HostTextsStayEnglishInEitherLanguage)
{
    for (bool english : { false, true })
    {
        // Set before the host is built, so that both building the layout and reading its texts
        // happen in that language.
        i18n::setLanguage (english);
        LayoutHost host;
        for (auto* p : host.getParameters())
        {
            // The two ends are enough to reach the first and the last entry of a choice and both
            // states of a switch.
            for (float norm : { 0.0f, 1.0f })
            {
                const auto text = p->getText (norm, 0);
                // Accented letters are not in the list, so a Vietnamese text that uses them fails
                // here.
                EXPECT_TRUE (text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-+#&/()'"))
                    << p->getName (100) << ": " << text;
            }
            if (p->isBoolean())
            {
                EXPECT_EQ (p->getText (0.0f, 0), "Off") << p->getName (100);
                EXPECT_EQ (p->getText (1.0f, 0), "On") << p->getName (100);
                // Texts typed in a host are read back too, and "off" in small letters must work
                // like "Off".
                EXPECT_EQ (p->getValueForText ("On"), 1.0f);
                EXPECT_EQ (p->getValueForText ("off"), 0.0f);
            }
        }
    }
    // The setting outlives this test, so it is put back for those that follow in the same process.
    i18n::setLanguage (false);
}

TEST (ParameterLayout, HostTextsOfPlainStepLogAndLabelledParameters)
{
    LayoutHost host;
    // Goes from a real value to the fraction a host holds, then to text, and adds the label if
    // there is one: -12 gives "-12 ct".
    auto text = [&] (const char* id, float value)
    {
        auto* p = host.tree.getParameter (id);
        return p->getText (p->convertTo0to1 (value), 0) + (p->getLabel().isEmpty() ? "" : " " + p->getLabel());
    };
    EXPECT_EQ (text ("MIC_VOLUME", 100.0f), "100.00");
    EXPECT_EQ (text ("TUNING_OFFSET", -12.0f), "-12 ct");
    EXPECT_EQ (text ("EQ2_GAIN", -2.0f), "-2.0");
    EXPECT_EQ (text ("MUSIC_SPACE_DB", 4.5f), "4.5");
    // Only the whole part and the number of decimals are compared. The trip through a float
    // fraction disturbs the last of the seven decimals, so a full string would be brittle.
    EXPECT_EQ (text ("EQ4_FREQ", 1234.5f).upToFirstOccurrenceOf (".", false, false), "1234");
    EXPECT_EQ (text ("EQ4_FREQ", 1234.5f).fromFirstOccurrenceOf (".", false, false).length(), 7);
}

TEST (ParameterLayout, LogRangesAreNeverSnapped)
{
    LayoutHost host;
    for (const char* id : { "EQ4_FREQ", "MEQ1_FREQ" })
    {
        auto* p = host.tree.getParameter (id);
        // 1234.5 goes in by the host's route; a range with a coarse step would bring back a
        // neighbouring value.
        p->setValueNotifyingHost (p->convertTo0to1 (1234.5f));
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), 1234.5f, 0.01f) << id;
        // The middle of a log range is the geometric mean: the root of 20 x 20000 is 632.456. For
        // Q below, the root of 0.1 x 10 is 1.
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), 632.456f, 0.001f) << id;
        EXPECT_NEAR (p->convertFrom0to1 (0.0f), 20.0f, 1e-4f);
        EXPECT_NEAR (p->convertFrom0to1 (1.0f), 20000.0f, 0.01f);
    }
    auto* q = host.tree.getParameter ("EQ3_Q");
    EXPECT_NEAR (q->convertFrom0to1 (0.5f), 1.0f, 1e-5f);
    q->setValueNotifyingHost (q->convertTo0to1 (0.7071f));
    EXPECT_NEAR (q->convertFrom0to1 (q->getValue()), 0.7071f, 1e-5f);
    // The tree's raw value, which other code reads directly, must carry the unrounded number as
    // well.
    EXPECT_NEAR (host.tree.getRawParameterValue ("EQ3_Q")->load(), 0.7071f, 1e-5f);
}

TEST (ParameterLayout, RetuneSpeedSkewPoints)
{
    LayoutHost host;
    auto* p = host.tree.getParameter ("RETUNE_SPEED");
    // With a skew of 0.35 the value is 400 x 0.5^(1/0.35), about 55.21, which the 0.1 step turns
    // into 55.2. The other way, (40/400)^0.35 is 0.4467.
    EXPECT_NEAR (p->convertFrom0to1 (0.5f), 55.2f, 1e-4f);
    EXPECT_NEAR (p->convertTo0to1 (40.0f), 0.4467f, 1e-4f);
    EXPECT_NEAR (p->getDefaultValue(), 0.4467f, 1e-4f);
    EXPECT_FLOAT_EQ (p->convertFrom0to1 (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (p->convertFrom0to1 (1.0f), 400.0f);
    // snapped to the 0.1 step
    const float v = p->convertFrom0to1 (0.3f);
    // On a 0.1 step, ten times the value must be a whole number, give or take float error.
    EXPECT_NEAR (v * 10.0f, std::round (v * 10.0f), 1e-3f);
}

TEST (ParameterLayout, TransposeTakesOnlyWholeNumbers)
{
    LayoutHost host;
    auto* p = host.tree.getParameter ("MUSIC_TRANSPOSE");
    // Fractions go to the nearest whole number, also below zero, and values past the ends stop at
    // 12 and -12.
    for (auto [in, out] : std::vector<std::pair<float, float>> { { 3.4f, 3 }, { -7.6f, -8 }, { 20, 12 }, { -20, -12 } })
    {
        p->setValueNotifyingHost (p->convertTo0to1 (in));
        EXPECT_FLOAT_EQ (host.tree.getRawParameterValue ("MUSIC_TRANSPOSE")->load(), out) << in;
    }
}

TEST (ParameterLayout, BandIdBuilders)
{
    // The builders take a band counted from 0 and write it counted from 1, so band 3 is "EQ4".
    // Notes keep their number: 11 stays "NOTE_11".
    EXPECT_EQ (voiceEqParamId (3, "GAIN"), "EQ4_GAIN");
    EXPECT_EQ (voiceEqParamId (0, ParamIDs::BAND_ON), "EQ1_ON");
    EXPECT_EQ (musicEqParamId (7, "Q"), "MEQ8_Q");
    EXPECT_EQ (musicEqParamId (0, ParamIDs::BAND_TYPE), "MEQ1_TYPE");
    EXPECT_EQ (noteParamId (11), "NOTE_11");

    LayoutHost host;
    for (int band = 0; band < numMusicEqBands; ++band)
        for (const char* suffix : { "ON", "TYPE", "FREQ", "GAIN", "Q" })
        {
            EXPECT_NE (host.tree.getParameter (musicEqParamId (band, suffix)), nullptr);
            // The loop runs over the eight music bands, so for the last two it checks that the
            // voice equaliser, with six, has no such parameter.
            EXPECT_EQ (host.tree.getParameter (voiceEqParamId (band, suffix)) != nullptr, band < numVoiceEqBands);
        }
}

// The table the audio block reads: every entry is the layout's own value of that ID, so a
// mistyped ID shows here instead of reading a default for good.
TEST (ParameterLayout, VoiceParameterTablePointsAtTheLayoutByIds)
{
    LayoutHost host;
    // Pointers and IDs run in parallel: entry i of one belongs to entry i of the other.
    const auto pointers = findVoiceParamPointers (host.tree);
    const auto& ids = voiceParamIds();
    std::set<juce::String> seen;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        ASSERT_NE (ids[i].id, nullptr) << i;
        // The insert reports false for an ID already seen, so two entries reading the same
        // parameter are caught.
        EXPECT_TRUE (seen.insert (ids[i].id).second) << ids[i].id;
        auto* raw = host.tree.getRawParameterValue (ids[i].id);
        ASSERT_NE (raw, nullptr) << ids[i].id;
        // The same address, not just an equal value, so a later change to the parameter is seen
        // through the pointer without another lookup.
        EXPECT_EQ (pointers[i], raw) << ids[i].id;
    }

    // Both read paths give the same record.
    host.set (ParamIDs::RETUNE_SPEED, 12.5f);
    // Both numbers differ from the defaults, 40 and -1.5, so a path that returned defaults would
    // fail. "EQ3" is the third band and comes back as eqBands[2].
    host.set ("EQ3_GAIN", -4.0f);
    // A snapshot, so it has to be taken after the two values are set.
    VoiceParamValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = pointers[i]->load();
    const auto fromTable = readVoiceChainParams (values);
    const auto fromTree = readVoiceChainParams (makeParameterTreeGetter (host.tree));
    EXPECT_FLOAT_EQ (fromTable.retuneSpeed, 12.5f);
    EXPECT_FLOAT_EQ (fromTable.eqBands[2].gain, -4.0f);
    EXPECT_FLOAT_EQ (fromTable.retuneSpeed, fromTree.retuneSpeed);
    EXPECT_FLOAT_EQ (fromTable.eqBands[2].gain, fromTree.eqBands[2].gain);
    EXPECT_EQ (fromTable.scaleMask, fromTree.scaleMask);
}
