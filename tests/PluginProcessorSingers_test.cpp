// Singer profiles on the real store and the transposition suggestion of the key-fit step.
#include "AnalysisTick.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

using mireltest::setRealParam;

namespace
{
SingerProfile singer (const char* id, const char* name)
{
    return { id, name, { 50.0f, 74.0f }, { 55.0f, 70.0f }, 1000 };
}

// Puts the store file into a known condition. The old file goes first, and an empty list leaves no
// file at all, which is the case of a user without singers. A failing ASSERT leaves only this
// helper, not the test that called it.
void writeStore (std::vector<SingerProfile> list, const char* main)
{
    VoiceProfiles store;
    store.singers = std::move (list);
    store.main = main;
    voiceProfilesFile().deleteFile();
    if (! store.singers.empty())
    {
        ASSERT_TRUE (store.save (voiceProfilesFile()));
    }
}

// Flattens the list to "id=name" texts, so that one comparison covers ids, names, order and count.
juce::StringArray namesOf (const VoiceProfiles& store)
{
    juce::StringArray names;
    for (const auto& s : store.singers)
        names.add (s.id + "=" + s.name);
    return names;
}

bool isNewId (const juce::String& id)
{
    return id.length() == 8 && id.containsOnly ("0123456789abcdef") && id != "a1" && id != "b2";
}

// Blocks writes into a folder, for root too (the immutable flag), and lifts the block again.
struct ReadOnlyFolder
{
    // The block lasts as long as the object, so a test ends it by closing the scope. Either way of
    // blocking stops entries from being added, renamed or removed in the folder, while its files
    // stay readable.
    explicit ReadOnlyFolder (const juce::File& f) : folder (f) { apply (true); }
    ~ReadOnlyFolder() { apply (false); }

    void apply (bool on)
    {
        // Mode bits are enough for an ordinary user: 0555 still allows listing and reading. Root
        // passes over them, hence the other way below.
        if (::geteuid() != 0)
        {
            ::chmod (folder.getFullPathName().toRawUTF8(), on ? 0555 : 0755);
            return;
        }
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        // The flags are read first and only the one bit is changed, so that whatever else is set
        // on the folder survives both the block and its removal. This needs a file system that
        // supports such flags.
        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close (fd);
    }

    juce::File folder;
};
} // namespace

TEST (PluginProcessorSingers, ListOperationsOnTheStore)
{
    // Halves and quarters are exact in binary floating point, which helps the exact comparisons
    // after reading the file back.
    const NoteRange range { 48.5f, 72.25f }, comfort { 52.0f, 67.75f };
    // One row holds the store, default and active singer before the call, the call itself and what
    // must hold afterwards. Operations that return a bool are turned into "true" or "false", so
    // one result field serves them all.
    struct Case
    {
        const char* name;
        std::vector<SingerProfile> store;
        const char* main;
        const char* active;
        std::function<juce::String (LarimonAudioProcessor&)> op;
        const char* result;           // "<new>": a fresh 8-hex-digit id
        juce::StringArray namesAfter; // "<new>=Name" for the fresh singer
        const char* mainAfter;
        const char* activeAfter;
        bool fileChanged;
    };
    const auto a1 = singer ("a1", "Anna"), b2 = singer ("b2", "Bao");
    // Builds an operation for the table. The ranges are copied into it, while id and name remain
    // pointers and therefore have to be string literals.
    const auto save = [range, comfort] (const char* id, const char* name) {
        return [=] (LarimonAudioProcessor& p) { return p.saveSingerRange (id, name, range, comfort); };
    };
    const auto flag = [] (bool b) { return juce::String (b ? "true" : "false"); };
    // Rules the rows fix: names are trimmed and inner white space shrinks to one blank ("  Chi \t
    // Mai " gives "Chi Mai"); an unknown id is not adopted but replaced by a fresh one; saving a
    // range makes that singer active; a new default leaves the active singer alone; deleting the
    // default hands both roles to the singer that is left. A call that changes nothing must not
    // write the file.
    const Case cases[] = {
        { "empty id, no singers: new, active and default", {}, "", "", save ("", "  Chi \t Mai "), "<new>",
          { "<new>=Chi Mai" }, "<new>", "<new>", true },
        { "unknown id: new and active, the default stays", { a1 }, "a1", "a1", save ("zz", "Dung"), "<new>",
          { "a1=Anna", "<new>=Dung" }, "a1", "<new>", true },
        { "known id: measured again", { a1, b2 }, "a1", "a1", save ("b2", "Bao Anh"), "b2", { "a1=Anna", "b2=Bao Anh" }, "a1",
          "b2", true },
        { "blank name", { a1 }, "a1", "a1", save ("a1", " \t\n "), "", { "a1=Anna" }, "a1", "a1", false },
        { "high not above low", { a1 }, "a1", "a1",
          [] (LarimonAudioProcessor& p) { return p.saveSingerRange ("a1", "Anna", { 60.0f, 60.0f }, { 55.0f, 58.0f }); },
          "", { "a1=Anna" }, "a1", "a1", false },
        { "comfort high not above low", { a1 }, "a1", "a1",
          [] (LarimonAudioProcessor& p) { return p.saveSingerRange ("", "Eve", { 50.0f, 70.0f }, { 58.0f, 55.0f }); },
          "", { "a1=Anna" }, "a1", "a1", false },
        { "a range that is not a number", { a1 }, "a1", "a1",
          [] (LarimonAudioProcessor& p) {
              // Comparisons such as high <= low are false when one side is not a number, so a
              // refusal written that way would let this range through.
              return p.saveSingerRange ("", "Eve", { std::nanf (""), 70.0f }, { 55.0f, 58.0f });
          },
          "", { "a1=Anna" }, "a1", "a1", false },
        { "rename", { a1, b2 }, "a1", "a1", [&] (LarimonAudioProcessor& p) { return flag (p.renameSinger ("b2", " Bich ")); },
          "true", { "a1=Anna", "b2=Bich" }, "a1", "a1", true },
        { "rename to the same cleaned name", { a1 }, "a1", "a1",
          [&] (LarimonAudioProcessor& p) { return flag (p.renameSinger ("a1", "  Anna\t")); }, "false", { "a1=Anna" },
          "a1", "a1", false },
        { "rename to blank", { a1 }, "a1", "a1", [&] (LarimonAudioProcessor& p) { return flag (p.renameSinger ("a1", "  ")); },
          "false", { "a1=Anna" }, "a1", "a1", false },
        { "rename unknown", { a1 }, "a1", "a1", [&] (LarimonAudioProcessor& p) { return flag (p.renameSinger ("zz", "X")); },
          "false", { "a1=Anna" }, "a1", "a1", false },
        { "delete the default and active singer", { a1, b2 }, "a1", "a1",
          [&] (LarimonAudioProcessor& p) { return flag (p.deleteSinger ("a1")); }, "true", { "b2=Bao" }, "b2", "b2", true },
        { "delete another singer", { a1, b2 }, "a1", "a1",
          [&] (LarimonAudioProcessor& p) { return flag (p.deleteSinger ("b2")); }, "true", { "a1=Anna" }, "a1", "a1", true },
        { "delete the last singer", { a1 }, "a1", "a1", [&] (LarimonAudioProcessor& p) { return flag (p.deleteSinger ("a1")); },
          "true", {}, "", "", true },
        { "delete unknown", { a1 }, "a1", "a1", [&] (LarimonAudioProcessor& p) { return flag (p.deleteSinger ("zz")); },
          "false", { "a1=Anna" }, "a1", "a1", false },
        { "new default", { a1, b2 }, "a1", "a1",
          [&] (LarimonAudioProcessor& p) { return flag (p.setDefaultSinger ("b2")); }, "true", { "a1=Anna", "b2=Bao" }, "b2",
          "a1", true },
        { "default again", { a1, b2 }, "a1", "a1",
          [&] (LarimonAudioProcessor& p) { return flag (p.setDefaultSinger ("a1")); }, "false", { "a1=Anna", "b2=Bao" },
          "a1", "a1", false },
        { "default unknown", { a1 }, "a1", "a1",
          [&] (LarimonAudioProcessor& p) { return flag (p.setDefaultSinger ("zz")); }, "false", { "a1=Anna" }, "a1", "a1",
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeStore (c.store, c.main);
        // Empty when the case starts without a file, so the first save still shows up as a change.
        const auto before = voiceProfilesFile().loadFileAsString();
        LarimonAudioProcessor p;
        // Construction alone makes the default singer active. Here the case's own active id is set
        // and the store is read again, and the change count is taken only after that, so that
        // loading is not mistaken for a change made by the operation.
        p.singerState.activeSingerId = c.active;
        p.reloadSingers();
        const int changes = p.singerState.singersChangeCount;

        const auto result = c.op (p);
        // A fresh id is not known before the call, so it is taken from the result and put in place
        // of "<new>": with the result "0a1b2c3d" the text "<new>=Dung" becomes "0a1b2c3d=Dung".
        juce::String fresh;
        if (juce::String (c.result) == "<new>")
        {
            EXPECT_TRUE (isNewId (result)) << result;
            fresh = result;
        }
        else
            EXPECT_EQ (result, juce::String (c.result));

        auto expected = c.namesAfter;
        for (auto& n : expected)
            n = n.replace ("<new>", fresh);
        const auto withNew = [&] (const char* s) { return juce::String (s).replace ("<new>", fresh); };
        EXPECT_EQ (namesOf (p.singers), expected);
        EXPECT_EQ (p.singers.main, withNew (c.mainAfter));
        EXPECT_EQ (p.singerState.activeSingerId, withNew (c.activeAfter));
        EXPECT_EQ (p.getPublishedSingerId(), withNew (c.activeAfter));
        // The counter has to move exactly when the file does: it stands for the change as seen in
        // memory, the text comparison below for the one on disk.
        EXPECT_EQ (p.singerState.singersChangeCount > changes, c.fileChanged);

        // What was saved reads back as the processor holds it.
        const auto after = voiceProfilesFile().loadFileAsString();
        EXPECT_EQ (after != before, c.fileChanged);
        const auto reread = loadVoiceProfiles (voiceProfilesFile());
        EXPECT_EQ (namesOf (reread), expected);
        EXPECT_EQ (reread.main, withNew (c.mainAfter));
        // A singer missing from the reread store is skipped here without a failure, since the
        // comparison of names above has already reported it.
        for (const auto& s : p.singers.singers)
            if (const auto* r = reread.findById (s.id))
            {
                EXPECT_EQ (r->range.low, s.range.low);
                EXPECT_EQ (r->range.high, s.range.high);
                EXPECT_EQ (r->comfort.low, s.comfort.low);
                EXPECT_EQ (r->comfort.high, s.comfort.high);
                EXPECT_EQ (r->measured, s.measured);
            }
    }
}

TEST (PluginProcessorSingers, AFailedSaveReturnsNothingAndKeepsTheChangeUntilTheNextReload)
{
    writeStore ({ singer ("a1", "Anna") }, "a1");
    const auto before = voiceProfilesFile().loadFileAsString();
    LarimonAudioProcessor p;
    ASSERT_EQ (p.singerState.activeSingerId, "a1");
    {
        // The block ends with this scope, before the file is compared and the store read again.
        ReadOnlyFolder readOnly (voiceProfilesFile().getParentDirectory());
        // An empty id is the sign of failure. The new singer is in the list all the same, but does
        // not become the active one.
        EXPECT_EQ (p.saveSingerRange ("", "Chi", { 50.0f, 70.0f }, { 54.0f, 66.0f }), juce::String());
        EXPECT_EQ (p.singerState.activeSingerId, "a1");
        EXPECT_EQ (p.singers.singers.size(), 2u); // in memory
        EXPECT_FALSE (p.renameSinger ("a1", "Anh"));
        // The rename reports false, yet the name in memory has changed: the result tells about the
        // file, not about the list.
        EXPECT_EQ (p.singers.findById ("a1")->name, "Anh");
    }
    EXPECT_EQ (voiceProfilesFile().loadFileAsString(), before);
    // Reading the file again drops both unsaved changes, the added singer and the new name.
    p.reloadSingers();
    EXPECT_EQ (namesOf (p.singers), juce::StringArray ({ "a1=Anna" }));
}

namespace
{
// The key-fit step alone, with scripted music levels and a singer in memory whose comfortable
// range is 55..70 (whole range 50..74).
struct KeyFitRig
{
    LarimonAudioProcessor p;

    // Singers are put straight into memory, over whatever the constructor loaded, so the store
    // file plays no part. The transposition starts at +4 so that a suggestion of 0 is a real
    // change, and the music level is up because without music the step lets its results fade.
    KeyFitRig()
    {
        p.singers.singers = { singer ("s1", "Sam") };
        p.singers.main = "s1";
        p.singerState.activeSingerId = "s1";
        p.blockStatus.transposeApplies.store (true);
        setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, 4.0f);
        music (true);
    }

    void music (bool on) { p.meters.musicMeterLeft.store (on ? 0.3f : 0.0f); }

    // Twenty seconds sung between 58 and 68 (the song's range reads 58.875..67.375).
    void sing()
    {
        // Forty entries of 0.5 s make the twenty seconds, and the notes rise in quarter steps from
        // 58.1 to 67.85 (58.1 + 0.25 * 39).
        for (int i = 0; i < 40; ++i)
            p.keyFit.songRangeHistogram.add (58.1f + 0.25f * (float) i, 0.5f);
    }

    // Ticks until the suggestion shows, at most n; n + 1 when it never did.
    int ticksToShow (int n)
    {
        // Counts from 1, so a result of 8 means 8 * 0.25 s = 2 s. Returning n + 1 for "never"
        // keeps that apart from showing on the very last tick.
        for (int i = 1; i <= n; ++i)
        {
            p.updateKeyFit (0.25f);
            if (p.keyFit.suggestion.on)
                return i;
        }
        return n + 1;
    }

    auto& fit() { return p.keyFit; }
};
} // namespace

TEST (PluginProcessorSingers, SuggestionComesFromTheBestSongRange)
{
    // The song at +4: its own key range would fit at 0 with a gain of 1.6, too little from a key.
    struct Case
    {
        const char* name;
        int key;
        float melodyLow, melodyHigh;
        bool sung;
        int ticks, semitones, source;
    };
    // A suggestion that never came is 13 ticks, 0 semitones and source 2. Source 0 is the sung
    // range, 1 the melody and 2 the key, and the earlier one wins where several exist. The melody
    // rows work out an octave up: 45..55 becomes 57..67, inside 55..70 at 0, but 61..71 at +4, one
    // semitone too high. 50..60 becomes 62..72, which fits at -2 as 60..70.
    const Case cases[] = {
        { "key C only: 45..55 needs a gain of 2", 0, 0, 0, false, 13, 0, 2 },
        { "melody 45..55: a gain of 1 suffices", 0, 45, 55, false, 8, 0, 1 },
        { "melody 50..60", -1, 50, 60, false, 8, -2, 1 },
        { "20 s sung over the key", 0, 0, 0, true, 8, 0, 0 },
        { "20 s sung over a melody", 0, 50, 60, true, 8, 0, 0 },
        { "no key and no melody, AI key listening", -1, 0, 0, false, 13, 0, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyFitRig rig;
        // With AI key on, the KEY parameter does not stand in as a range, so the row without key
        // and melody really has nothing to go by.
        setRealParam (rig.p, ParamIDs::AI_KEY, 1.0f);
        // The song has to start before the singing, because a new song empties the sung range.
        rig.p.startKaraokeSong ("song", c.melodyLow, c.melodyHigh, c.key);
        if (c.sung)
            rig.sing();
        EXPECT_EQ (rig.ticksToShow (12), c.ticks);
        EXPECT_EQ (rig.fit().suggestion.semitones, c.semitones);
        EXPECT_EQ (rig.fit().suggestionSource, c.source);
    }

    // The key range with enough gain: at +5 the same C song shows 0.
    KeyFitRig rig;
    // One semitone further from 0 raises the gain of 1.6 at +4 beyond the 2 that a key needs.
    setRealParam (rig.p, ParamIDs::MUSIC_TRANSPOSE, 5.0f);
    rig.p.startKaraokeSong ("song", 0, 0, 0);
    EXPECT_EQ (rig.ticksToShow (12), 8);
    EXPECT_EQ (rig.fit().suggestion.semitones, 0);
    EXPECT_EQ (rig.fit().suggestionSource, 2);
}

TEST (PluginProcessorSingers, SuggestionShowsOnlyWhenStable)
{
    KeyFitRig rig;
    const auto melodyA = [&] { rig.p.startKaraokeSong ("song", 45, 55, -1); }; // suggests 0
    const auto melodyB = [&] { rig.p.startKaraokeSong ("song", 50, 60, -1); }; // suggests -2

    // 24 ticks are 6 s, three times what a steady suggestion needs to show. Because the melody
    // changes on every tick, neither candidate may gather its 2 s.
    for (int i = 0; i < 24; ++i)
    {
        if (i % 2 == 0)
            melodyA();
        else
            melodyB();
        rig.p.updateKeyFit (0.25f);
        EXPECT_FALSE (rig.fit().suggestion.on) << "flicker tick " << i;
    }

    melodyA();
    // The loop ended on melody B, so the count for melody A starts from nothing and takes the full
    // 8 ticks.
    EXPECT_EQ (rig.ticksToShow (12), 8);
    EXPECT_EQ (rig.fit().suggestion.semitones, 0);

    // A new suggestion replaces a shown one only after 4 s.
    melodyB();
    // 16 ticks of 0.25 s are the 4 s. Up to tick 15 the old value 0 has to stay on show, with no
    // gap before -2 takes its place.
    for (int i = 1; i <= 16; ++i)
    {
        rig.p.updateKeyFit (0.25f);
        EXPECT_EQ (rig.fit().suggestion.semitones, i < 16 ? 0 : -2) << "tick " << i;
        EXPECT_TRUE (rig.fit().suggestion.on);
    }
}

TEST (PluginProcessorSingers, SuggestionAndSungRangeFadeWithoutMusic)
{
    KeyFitRig rig; // no karaoke song; KEY C major with AI key off gives the key range
    // At +5 the key range of C alone also suggests 0, so the loss of the sung range does not call
    // for another number.
    setRealParam (rig.p, ParamIDs::MUSIC_TRANSPOSE, 5.0f);
    setRealParam (rig.p, ParamIDs::SCALE, 0.0f);
    rig.sing();
    ASSERT_EQ (rig.ticksToShow (12), 8);
    EXPECT_EQ (rig.fit().suggestionSource, 0);

    rig.music (false);
    // Two limits run from the moment the music stops: the sung range goes at tick 24 (24 * 0.25
    // s), the suggestion only at tick 40.
    for (int i = 1; i <= 40; ++i)
    {
        rig.p.updateKeyFit (0.25f);
        EXPECT_EQ (rig.fit().songRangeHistogram.getTotal() > 0.0f, i < 24) << "tick " << i; // cleared at 6 s
        EXPECT_EQ (rig.fit().suggestion.on, i < 40) << "tick " << i;                       // hidden at 10 s
    }
}

TEST (PluginProcessorSingers, NoSuggestionWithoutItsConditions)
{
    struct Case
    {
        const char* name;
        std::function<void (KeyFitRig&)> change;
    };
    // The id "gone" belongs to no singer in the list. The last row changes SCALE as well, because
    // without a song the KEY and SCALE parameters could still supply a range.
    const Case cases[] = {
        { "transposition not in effect", [] (KeyFitRig& r) { r.p.blockStatus.transposeApplies.store (false); } },
        { "no active singer", [] (KeyFitRig& r) { r.p.singerState.activeSingerId = "gone"; } },
        { "a singer without a range", [] (KeyFitRig& r) { r.p.singers.singers[0].comfort = {}; } },
        { "the song cleared", [] (KeyFitRig& r) { r.p.clearKaraokeSong(); setRealParam (r.p, ParamIDs::SCALE, 2.0f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyFitRig rig;
        rig.p.startKaraokeSong ("song", 45, 55, -1);
        // The suggestion has to be on show first, otherwise its absence after the change would
        // prove nothing.
        ASSERT_EQ (rig.ticksToShow (12), 8);
        c.change (rig);
        // A single tick must be enough: a lost condition takes the suggestion away at once,
        // without the 4 s that a replacement waits.
        rig.p.updateKeyFit (0.25f);
        EXPECT_FALSE (rig.fit().suggestion.on);
        EXPECT_FALSE (rig.fit().candidate.on);
        EXPECT_EQ (rig.fit().suggestionSource, 2);
    }
}

TEST (PluginProcessorSingers, KaraokeSongContextTakesOnlySaneValues)
{
    struct Case
    {
        float low, high;
        int key;
        float wantLow, wantHigh;
        int wantKey;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Melody and key are judged apart: { 40, inf, 11 } loses the melody but keeps key 11. A melody
    // needs both ends within 0..127 and the high one above the low one, or both become 0. A key
    // outside 0..11 becomes -1, which means no key.
    const Case cases[] = {
        { 50, 70, 4, 50, 70, 4 },    { 200, -5, 12, 0, 0, -1 }, { 70, 50, -1, 0, 0, -1 }, { nan, 60, -2, 0, 0, -1 },
        { 40, inf, 11, 0, 0, 11 },   { -1, 60, 0, 0, 0, 0 },    { 60, 128, 3, 0, 0, 3 },  { 60, 60, 5, 0, 0, 5 },
    };
    for (const auto& c : cases)
    {
        KeyFitRig rig;
        // Sung before the song starts, so that the check for an empty range has something to see
        // cleared.
        rig.sing();
        rig.p.startKaraokeSong ("song", c.low, c.high, c.key);
        EXPECT_EQ (rig.fit().songMelodyLow, c.wantLow);
        EXPECT_EQ (rig.fit().songMelodyHigh, c.wantHigh);
        EXPECT_EQ (rig.fit().songKey, c.wantKey);
        EXPECT_EQ (rig.fit().songRangeHistogram.getTotal(), 0.0f); // a new song
        for (int i = 0; i < 12; ++i)
            rig.p.updateKeyFit (0.25f);
        // A single value that is not a number would stay in this running sum for good, so a few
        // ticks are enough to reveal one that slipped in.
        EXPECT_TRUE (std::isfinite (rig.fit().candidateSeconds));

        // The same song again keeps what was sung; clearing forgets it.
        rig.sing();
        rig.p.startKaraokeSong ("song", c.low, c.high, c.key);
        EXPECT_GT (rig.fit().songRangeHistogram.getTotal(), 0.0f);
        rig.p.clearKaraokeSong();
        EXPECT_EQ (rig.fit().songRangeHistogram.getTotal(), 0.0f);
        EXPECT_EQ (rig.fit().songKey, -1);
        EXPECT_TRUE (rig.fit().karaokeSongId.isEmpty());
    }
}
