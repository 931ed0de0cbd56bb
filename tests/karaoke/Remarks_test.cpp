/*
 * Checks how a RemarkBank is filled from JSON, how it picks lines, and how placeholders and scores
 * turn into finished remarks. Most tests start from the built-in bank or a tiny one-style bank,
 * merge more JSON with parseRemarkStyles, then ask for lines or whole remarks. A bank carries
 * state between calls, namely its random generator and its list of recent picks, so the order of
 * calls inside a test matters. The file tests cover size limits and the user's own file, and the
 * last ones pin the shipped texts and their counts.
 */
#include "karaoke/Remarks.h"

#include "TempFolder.h"
#include "platform/Folders.h"
#include "services/JsonFields.h"

#include <gtest/gtest.h>

#include <set>

using namespace karaokescore;

namespace
{
// Vietnamese literals need an explicit UTF-8 conversion, as juce::String's plain char constructor
// expects ASCII.
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one. After a failed parse the caller still gets root.
juce::var parsed (const juce::String& json)
{
    juce::var root;
    EXPECT_TRUE (parseJsonSafely (json, root).wasOk()) << json;
    return root;
}

// The fixed seed makes the picks the same on every run. Each call returns a fresh bank, so one
// test's merges and recent picks do not reach another.
RemarkBank builtInBank()
{
    RemarkBank bank;
    bank.random.setSeed (1);
    EXPECT_TRUE (parseRemarkStyles (bank, parsed (builtInRemarksText())));
    return bank;
}

// A bank of one style whose groups hold one line each.
RemarkBank smallBank (const char* json)
{
    RemarkBank bank;
    bank.random.setSeed (2);
    EXPECT_TRUE (parseRemarkStyles (bank, parsed (u (json))));
    return bank;
}

// A plain good result: the key is known, coverage is full and the corrected total equals the
// total, so the gain is 0. Tests then change only the fields they are about; fields not set here
// keep SongScore's own defaults.
SongScore validScore (float total)
{
    SongScore s;
    s.valid = true;
    s.keyKnown = true;
    s.total = total;
    s.correctedTotal = total;
    s.gradeIndex = gradeIndexForScore (total);
    s.coverage = 100.0f;
    s.stability = 90.0f;
    return s;
}

int codePoints (const juce::String& s) { return s.length(); }
} // namespace

TEST (Remarks, MergingFiles)
{
    // 300 characters, of which the first 150 take three bytes each in UTF-8. This tells a limit in
    // characters from a limit in bytes.
    const auto longLine = juce::String::repeatedString (u ("ấ"), 150) + juce::String::repeatedString (u ("b"), 150);
    struct Case
    {
        const char* name;
        juce::String json;
        std::function<void (RemarkBank&)> check;
    };
    const Case cases[] = {
        { "a built-in style takes the user's lines, keeps its name",
          u (R"({"styles":[{"id":" tinh_nghich ","name":"Khác","lines":{"result.c":["Câu mới"]}}]})"),
          [] (RemarkBank& b) {
              // The built-in group has 20 lines and the user's line is added to them, giving 21.
              // The spaces around the id are trimmed, or this would have become a new style.
              EXPECT_EQ (b.lines["tinh_nghich"]["result.c"].size(), 21);
              EXPECT_TRUE (b.lines["tinh_nghich"]["result.c"].contains (u ("Câu mới")));
              EXPECT_EQ (b.styles[1].name, u ("Tinh nghịch"));
              EXPECT_EQ (b.styles.size(), 5u);
          } },
        { "a new style comes sixth; its missing groups come from the first style",
          u (R"({"styles":[{"id":"nha_toi","name":"Nhà tôi","description":"Riêng","lines":{"phrase.perfect":["Cả nhà vỗ tay!"],"result.s":["{singer} hát {score} điểm"]}}]})"),
          [] (RemarkBank& b) {
              ASSERT_EQ (b.styles.size(), 6u);
              EXPECT_EQ (b.styles[5].id, "nha_toi");
              EXPECT_EQ (b.styles[5].name, u ("Nhà tôi"));
              EXPECT_EQ (b.pickLine ("nha_toi", "phrase.perfect"), u ("Cả nhà vỗ tay!"));
              // Ten picks, because the fallback line is random and each one has to come from the
              // first style's group.
              for (int i = 0; i < 10; ++i)
                  EXPECT_TRUE (b.lines["binh_thuong"]["phrase.miss"].contains (b.pickLine ("nha_toi", "phrase.miss")));
              // An unknown style id falls back to the first style as well.
              EXPECT_TRUE (b.lines["binh_thuong"]["combo"].contains (b.pickLine ("no_such_style", "combo")));
          } },
        { "long, blank, repeated and non-text lines",
          R"({"styles":[{"id":"x","lines":{"combo":[")" + longLine + R"(","   ","","  a  ","a",5,null],"phrase.ok":[],"highnote":"no array"}}]})",
          [longLine] (RemarkBank& b) {
              const auto& combo = b.lines["x"]["combo"];
              // Lines are trimmed before comparison, so "  a  " and "a" count once, blank ones go,
              // and the number 5 becomes text. With the long line that leaves three.
              ASSERT_EQ (combo.size(), 3); // null reads as empty text
              EXPECT_EQ (codePoints (combo[0]), 240);
              EXPECT_EQ (combo[0], longLine.substring (0, 240));
              // 240 characters are 150 three-byte letters and 90 single-byte ones, 540 bytes in
              // all.
              EXPECT_EQ (combo[0].getNumBytesAsUTF8(), 150 * 3 + 90);
              EXPECT_EQ (combo[1], "a");
              EXPECT_EQ (combo[2], "5");
              // Uses count, since indexing with [] would create the very group whose absence is
              // checked.
              EXPECT_EQ (b.lines["x"].count ("phrase.ok"), 0u); // a group exists only with a line
              EXPECT_EQ (b.lines["x"].count ("highnote"), 0u);
          } },
        { "styles without an id or a lines object are skipped",
          u (R"({"styles":[{"lines":{"combo":["a"]}},{"id":"  ","lines":{"combo":["a"]}},{"id":"y","lines":["a"]},7,"z",{"id":5,"lines":{}}]})"),
          [] (RemarkBank& b) {
              ASSERT_EQ (b.styles.size(), 6u); // "5" has a lines object, even an empty one
              EXPECT_EQ (b.styles[5].id, "5");
              EXPECT_EQ (b.lines.count ("y"), 0u);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Merging changes the bank in place, so each case needs a new one.
        auto bank = builtInBank();
        EXPECT_TRUE (parseRemarkStyles (bank, parsed (c.json)));
        c.check (bank);
    }

    auto bank = builtInBank();
    // Without a "styles" array the call returns false and adds no style.
    for (const char* json : { "[]", "{}", R"({"styles":{}})", R"({"styles":"a"})", "5" })
        EXPECT_FALSE (parseRemarkStyles (bank, parsed (json))) << json;
    EXPECT_EQ (bank.styles.size(), 5u);
}

TEST (Remarks, PicksAvoidTheLastTwelve)
{
    juce::String json = R"({"styles":[{"id":"s","lines":{"three":["a","b","c"],"many":[)";
    // Thirteen lines is the smallest group in which one line is always left after excluding the
    // last twelve.
    for (int i = 0; i < 13; ++i)
        json << (i > 0 ? "," : "") << "\"m" << i << "\"";
    json << "]}}]}";
    RemarkBank bank;
    bank.random.setSeed (3);
    ASSERT_TRUE (parseRemarkStyles (bank, parsed (json)));

    // 13 lines: each pick differs from the 12 before it.
    juce::StringArray picks;
    for (int i = 0; i < 60; ++i)
        picks.add (bank.pickLine ("s", "many"));
    for (int i = 12; i < picks.size(); ++i)
    {
        // The window is the pick at i and the twelve before it; 13 distinct entries mean no repeat
        // among them.
        std::set<juce::String> window;
        for (int j = i - 12; j <= i; ++j)
            window.insert (picks[j]);
        EXPECT_EQ (window.size(), 13u) << i;
    }
    // The list stops at twelve entries, with the newest last.
    EXPECT_EQ (bank.recent.size(), 12);
    EXPECT_EQ (bank.recent[11], picks[59]);

    // Three lines, all among the last twelve: the pick is among all three.
    for (int i = 0; i < 10; ++i)
    {
        // After three picks at most, every line of this group is among the recent ones. The bank
        // must then still answer with one of them instead of an empty text.
        const auto line = bank.pickLine ("s", "three");
        EXPECT_TRUE (line == "a" || line == "b" || line == "c") << line;
    }
    // The style "s" is also the first style, so there is no other group to fall back on.
    EXPECT_EQ (bank.pickLine ("s", "missing"), "");
    RemarkBank empty;
    EXPECT_EQ (empty.pickLine ("s", "three"), "");

    // The same seed gives the same picks.
    RemarkBank again;
    // Same seed and same first calls as the bank above, so its 60 picks must match one by one; an
    // extra pick beforehand would shift them.
    again.random.setSeed (3);
    parseRemarkStyles (again, parsed (json));
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ (again.pickLine ("s", "many"), picks[i]);
}

TEST (Remarks, Placeholders)
{
    auto score = validScore (87.6f);
    score.correctedTotal = 91.2f;
    score.longestPhrase = 4.64f;
    const juce::String all = "{score}|{grade}|{gain}|{longest}|{singer}|{song}|{combo}|{score}";
    // The gain is the rounded difference, 91.2 - 87.6 = 3.6, so 4, and not the difference of the
    // rounded totals, 91 - 88 = 3. The repeated {score} shows that each occurrence is filled.
    EXPECT_EQ (fillRemarkPlaceholders (all, &score, { u ("Lan"), u ("Bài ca") }, 0), u ("88|A|4|4.6|Lan|Bài ca|0|88"));
    // Without a score the four placeholders that depend on it stay in the text as written. An
    // empty singer becomes "bạn".
    EXPECT_EQ (fillRemarkPlaceholders (all, nullptr, { {}, "S" }, 7), u ("{score}|{grade}|{gain}|{longest}|bạn|S|7|{score}"));
    score.correctedTotal = 80.0f; // correction would cost: no negative gain
    EXPECT_EQ (fillRemarkPlaceholders ("{gain}", &score, {}, 0), "0");

    auto bank = smallBank (R"({"styles":[{"id":"s","lines":{"challenge.other":["{holder} {best} {singer} {song}"],
        "challenge.self":["self {best}"]}}]})");
    // An empty holder name gets a default wording, and 91.5 rounds up to 92 while 91.4 below gives
    // 91.
    EXPECT_EQ (bank.challengeRemark ("s", 91.5f, {}, false, { {}, "Song" }), u ("Người hát trước 92 bạn Song"));
    EXPECT_EQ (bank.challengeRemark ("s", 91.4f, "Mai", false, { "Lan", "Song" }), u ("Mai 91 Lan Song"));
    // The true flag selects the "challenge.self" group, so the holder's name plays no part in this
    // line.
    EXPECT_EQ (bank.challengeRemark ("s", 80.0f, "Mai", true, {}), u ("self 80"));
}

TEST (Remarks, TraitOfAResult)
{
    struct Case
    {
        const char* name;
        std::function<void (SongScore&)> set;
        const char* trait;
    };
    // Cases with two candidates fix the order: a missing key beats a 9 s note, a long note beats
    // vibrato, and at 70 low coverage beats a long note. The rest sit at the limits, such as 2
    // against 3 vibrato phrases, or a gain of 8 being enough at 80 while 11 is not at 70.
    const Case cases[] = {
        { "no key", [] (SongScore& s) { s.keyKnown = false; s.longestPhrase = 9.0f; }, "trait.no_key" },
        { "A with a 4.6 s note", [] (SongScore& s) { s.longestPhrase = 4.6f; s.vibratoPhrases = 5; }, "trait.long_note" },
        { "A with vibrato", [] (SongScore& s) { s.longestPhrase = 3.9f; s.vibratoPhrases = 3; }, "trait.vibrato" },
        { "A, 2 vibrato phrases", [] (SongScore& s) { s.vibratoPhrases = 2; }, "" },
        { "A, correction adds 8", [] (SongScore& s) { s.correctedTotal = s.total + 8.0f; }, "trait.autotune" },
        { "A, flat", [] (SongScore& s) { s.meanOffsetCents = -15.0f; }, "trait.flat" },
        { "A, sharp", [] (SongScore& s) { s.meanOffsetCents = 15.0f; }, "trait.sharp" },
        { "A, nothing telling", [] (SongScore& s) { s.meanOffsetCents = 14.9f; s.coverage = 10.0f; }, "" },
        { "70 with coverage 40", [] (SongScore& s) { s.total = 70.0f; s.coverage = 40.0f; s.longestPhrase = 6.0f; }, "trait.little" },
        { "70, off key", [] (SongScore& s) { s.total = 70.0f; s.offKeyShare = 0.26f; }, "trait.wrong_notes" },
        { "70, flat", [] (SongScore& s) { s.total = 70.0f; s.offKeyShare = 0.25f; s.meanOffsetCents = -20.0f; }, "trait.flat" },
        { "70, sharp", [] (SongScore& s) { s.total = 70.0f; s.meanOffsetCents = 20.0f; s.stability = 10.0f; }, "trait.sharp" },
        { "70, unsteady", [] (SongScore& s) { s.total = 70.0f; s.stability = 59.9f; }, "trait.unsteady" },
        { "70, correction adds 11", [] (SongScore& s) { s.total = 70.0f; s.correctedTotal = 81.0f; }, "" },
        { "70, correction adds 12", [] (SongScore& s) { s.total = 70.0f; s.correctedTotal = 82.0f; }, "trait.autotune" },
    };
    for (const auto& c : cases)
    {
        // The grade index is set for 80 and the cases change only the total, so the 70 cases show
        // that the choice follows the total and not the grade index.
        auto s = validScore (80.0f);
        c.set (s);
        EXPECT_EQ (RemarkBank::traitKey (s), c.trait) << c.name;
    }
}

TEST (Remarks, ResultAndEventRemarks)
{
    auto bank = smallBank (R"({"styles":[{"id":"s","lines":{"result.a":["{grade} {score}"],"result.c":["C {score}"],
        "trait.long_note":["{longest} s"],"trait.little":["little"],"notscored":["not scored"],"combo":["{combo} in a row"],
        "phrase.miss":["miss"],"phrase.perfect":["perfect {combo}"],"highnote":["high {combo}"]}}]})");
    auto score = validScore (80.0f);
    score.longestPhrase = 4.6f;
    // A result remark is the grade line, a space, then the trait line, each with its placeholders
    // filled.
    EXPECT_EQ (bank.resultRemark ("s", score, {}), "A 80 4.6 s");
    score.total = 70.0f;
    score.gradeIndex = 1;
    score.coverage = 40.0f;
    EXPECT_EQ (bank.resultRemark ("s", score, {}), "little"); // no "result.b" line: nothing before it
    score.gradeIndex = 0;
    score.total = 50.0f;
    score.coverage = 100.0f;
    // The longest phrase is still 4.6 s, but a total of 50 does not earn the long note trait.
    EXPECT_EQ (bank.resultRemark ("s", score, {}), "C 50"); // no trait
    // A grade index below the range is treated as the lowest grade.
    score.gradeIndex = -3;
    EXPECT_EQ (bank.resultRemark ("s", score, {}), "C 50");
    score.valid = false;
    score.coverage = 40.0f;
    // An invalid score gives only the "notscored" line; the low coverage that would otherwise add
    // "little" is ignored.
    EXPECT_EQ (bank.resultRemark ("s", score, {}), "not scored");

    struct Case
    {
        int kind, mark, combo;
        const char* text;
    };
    // A combo of 5 or 10 takes the combo line whatever the mark, while 7 and 0 fall through to the
    // mark's line. Marks outside the range are clamped, 9 to perfect and -2 to miss. For kind 1
    // the combo is filled as 0 even though the event carries 10.
    for (const auto& c : { Case { 0, 3, 10, "10 in a row" }, Case { 0, 0, 5, "5 in a row" }, Case { 0, 3, 7, "perfect 7" },
                           Case { 0, 9, 0, "perfect 0" }, Case { 0, -2, 0, "miss" }, Case { 0, 3, 0, "perfect 0" },
                           Case { 1, 3, 10, "high 0" } })
    {
        ScoreEvent e;
        e.kind = c.kind;
        e.mark = c.mark;
        e.combo = c.combo;
        EXPECT_EQ (bank.eventRemark ("s", e, {}), c.text) << c.kind << " " << c.mark << " " << c.combo;
    }
}

TEST (Remarks, UserFileIsReadWhenSmallAndRegular)
{
    mireltest::ScopedTempFolder temp ("remarks");
    const auto file = temp.folder.getChildFile ("ScoreComments.json");
    const juce::String json = R"({"styles":[{"id":"mine","lines":{"combo":["x"]}}]})";
    // Pads with trailing spaces, which keep the JSON valid, so only the file size differs between
    // the first two cases.
    auto padded = [&json] (int bytes) { return json + juce::String::repeatedString (" ", bytes - json.getNumBytesAsUTF8()); };

    struct Case
    {
        const char* name;
        std::function<void()> make;
        bool merged;
    };
    // The cases share one path and run in order: "a folder" leaves a directory there, which
    // "broken" has to delete before it can write a file.
    const Case cases[] = {
        { "2,097,151 bytes", [&] { file.replaceWithText (padded (2097151)); }, true },
        { "2,097,152 bytes", [&] { file.replaceWithText (padded (2097152)); }, false },
        { "missing", [&] { file.deleteRecursively(); }, false },
        { "a folder", [&] { file.deleteRecursively(); file.createDirectory(); }, false },
        { "broken", [&] { file.deleteRecursively(); file.replaceWithText (json.dropLastCharacters (2)); }, false },
        { "no styles", [&] { file.replaceWithText ("{\"lines\":{}}"); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.make();
        auto bank = builtInBank();
        EXPECT_EQ (mergeRemarkFile (bank, file), c.merged);
        // Only an accepted file adds the sixth style; a refused one must leave the five built-in
        // styles in place.
        EXPECT_EQ (bank.styles.size(), c.merged ? 6u : 5u);
        // The user's style brings only combo lines, so this built-in group keeps its size either
        // way.
        EXPECT_EQ (bank.lines["binh_thuong"]["phrase.ok"].size(), 3);
    }
    RemarkBank bank;
    // An empty File is refused like a missing one.
    EXPECT_FALSE (mergeRemarkFile (bank, {}));
}

TEST (Remarks, LoadingTakesTheBuiltInBankThenTheUsersFile)
{
    // The test process runs in a home of its own.
    const auto file = remarksFile();
    ASSERT_EQ (file, mirel::platform::appDataFolder().getChildFile ("ScoreComments.json"));
    // A file left by an earlier run would add styles and break the count of five.
    file.deleteFile();
    RemarkBank builtIn;
    loadRemarks (builtIn);
    EXPECT_EQ (builtIn.styles.size(), 5u);

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (starterRemarksText()));
    // A new bank, because the first one already holds the built-in lines and the aim is to see one
    // complete load.
    RemarkBank withUser;
    loadRemarks (withUser);
    ASSERT_EQ (withUser.styles.size(), 6u);
    EXPECT_EQ (withUser.styles[5].id, "nha_toi");
    EXPECT_EQ (withUser.lines["tinh_nghich"]["result.c"].size(), 21);
    // Removed so that later tests in the same home load the built-in bank alone.
    file.deleteFile();
}

TEST (Remarks, BuiltInBank)
{
    juce::var root;
    ASSERT_TRUE (parseJsonSafely (builtInRemarksText(), root).wasOk());
    EXPECT_EQ ((int) root["version"], 1);
    EXPECT_TRUE (root["about"].toString().contains ("ScoreComments.json"));

    auto bank = builtInBank();
    struct Style
    {
        const char* id;
        const char* name;
        const char* description;
        int lines;
    };
    // The order matters: styles are compared by position, and the first one is the fallback for
    // missing groups. The line counts add up to 58 + 163 + 59 + 50 + 43 = 373, checked at the end.
    const Style expected[] = {
        { "binh_thuong", "Bình thường", "Lịch sự, khích lệ, hợp mọi buổi live", 58 },
        { "tinh_nghich", "Tinh nghịch", "Trêu nhẹ, khen kiểu cà khịa đáng yêu", 163 },
        { "ba_dao", "Bá đạo", "Cà khịa cực mạnh, chỉ dành cho người lì đòn", 59 },
        { "fan_cuong", "Fan cuồng", "Khen hết lời, hát kiểu gì cũng là thần tượng", 50 },
        { "giam_khao", "Giám khảo khó tính", "Nhận xét kiểu ban giám khảo, thẳng thắn và chuyên môn", 43 },
    };
    // The placeholders each kind of line may use. One outside its list could reach the user
    // unfilled or with an empty meaning, as {combo} in a high note line would read 0.
    const juce::StringArray resultFills { "score", "grade", "gain", "longest", "singer", "song" };
    const juce::StringArray liveFills { "singer", "song", "combo" };
    const juce::StringArray highFills { "singer", "song" };
    const juce::StringArray challengeFills { "singer", "song", "best", "holder" };
    const std::vector<std::pair<const char*, const juce::StringArray*>> groups {
        { "result.sss", &resultFills }, { "result.ss", &resultFills }, { "result.s", &resultFills }, { "result.a", &resultFills },
        { "result.b", &resultFills }, { "result.c", &resultFills }, { "trait.no_key", &resultFills },
        { "trait.little", &resultFills }, { "trait.wrong_notes", &resultFills }, { "trait.flat", &resultFills },
        { "trait.sharp", &resultFills }, { "trait.unsteady", &resultFills }, { "trait.autotune", &resultFills },
        { "trait.long_note", &resultFills }, { "trait.vibrato", &resultFills }, { "notscored", &resultFills },
        { "phrase.perfect", &liveFills }, { "phrase.good", &liveFills }, { "phrase.ok", &liveFills },
        { "phrase.miss", &liveFills }, { "combo", &liveFills }, { "highnote", &highFills },
        { "challenge.other", &challengeFills }, { "challenge.self", &challengeFills },
    };

    // An ASSERT, since the loop indexes bank.styles by the positions of the expected table.
    ASSERT_EQ (bank.styles.size(), std::size (expected));
    int total = 0;
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (bank.styles[i].id, e.id);
        EXPECT_EQ (bank.styles[i].name, u (e.name));
        EXPECT_EQ (bank.styles[i].description, u (e.description));
        auto& style = bank.lines[e.id];
        // Checked before the loop, because looking up a missing group with [] adds it and would
        // hide the difference. With the non-empty check below, each style must have exactly the
        // listed groups.
        EXPECT_EQ (style.size(), groups.size());
        int count = 0;
        for (const auto& [group, fills] : groups)
        {
            const auto& lines = style[group];
            EXPECT_FALSE (lines.isEmpty()) << group;
            count += lines.size();
            for (const auto& line : lines)
            {
                EXPECT_FALSE (line.isEmpty());
                EXPECT_LE (line.length(), 240) << line;
                // Accented letters must be single code points, such as "ấ" as one character;
                // separate accent marks would also count towards the 240-character limit.
                for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
                    EXPECT_FALSE (*p >= 0x300 && *p <= 0x36F) << "a combining mark (not NFC) in " << line;
                // Takes the name after each opening brace, so "{combo} câu" yields "combo".
                // Without a closing brace the rest of the line is taken, which matches no list and
                // fails.
                for (int at = line.indexOfChar ('{'); at >= 0; at = line.indexOfChar (at + 1, '{'))
                {
                    const auto name = line.substring (at + 1).upToFirstOccurrenceOf ("}", false, false);
                    EXPECT_TRUE (fills->contains (name)) << group << ": {" << name << "} in " << line;
                }
            }
        }
        EXPECT_EQ (count, e.lines);
        total += count;
        for (const char* one : { "trait.no_key", "notscored" })
            EXPECT_EQ (style[one].size(), 1) << one;
        for (const char* three : { "phrase.perfect", "phrase.good", "phrase.ok", "phrase.miss" })
            EXPECT_EQ (style[three].size(), 3) << three;
    }
    EXPECT_EQ (total, 373);
    // The other tests rely on this 20 when they expect 21 after adding one line.
    EXPECT_EQ (bank.lines["tinh_nghich"]["result.c"].size(), 20);
    EXPECT_EQ (bank.lines["tinh_nghich"]["challenge.other"].size(), 6);
    EXPECT_EQ (bank.lines["tinh_nghich"]["challenge.self"].size(), 4);

    const std::pair<const char*, const char*> quoted[] = {
        { "binh_thuong", "result.sss" }, { "binh_thuong", "trait.long_note" }, { "binh_thuong", "combo" },
        { "binh_thuong", "challenge.other" }, { "tinh_nghich", "trait.long_note" }, { "giam_khao", "phrase.perfect" },
        { "giam_khao", "challenge.other" },
    };
    // Paired by position with the table above, so both need the same number of entries in the same
    // order.
    const char* lines[] = {
        "{score} điểm! Một màn trình diễn hoàn hảo, xin cảm ơn {singer}.",
        "Nốt ngân dài {longest} giây, hơi thở rất tốt!",
        "{combo} câu hay liên tiếp!",
        "{holder} đã hát bài này được {best} điểm. Bạn thử xem nhé!",
        "Ngân {longest} giây, phổi bạn chắc làm bằng bình oxy.",
        "Chuẩn.",
        "Kỷ lục hiện tại: {best} điểm, của {holder}. Hãy thuyết phục tôi.",
    };
    for (size_t i = 0; i < std::size (quoted); ++i)
        EXPECT_TRUE (bank.lines[quoted[i].first][quoted[i].second].contains (u (lines[i]))) << lines[i];
}

TEST (Remarks, StarterFile)
{
    const char* expected = "{\r\n"
                           "  \"styles\": [\r\n"
                           "    {\"id\": \"tinh_nghich\", \"lines\": {\"result.c\": [\"Câu của bạn ở đây: thêm vào phong cách Tinh nghịch\"]}},\r\n"
                           "    {\"id\": \"nha_toi\", \"name\": \"Nhà tôi\", \"description\": \"Phong cách riêng của bạn\",\r\n"
                           "      \"lines\": {\"phrase.perfect\": [\"Cả nhà vỗ tay!\"], \"result.s\": [\"{singer} hát {score} điểm, cả nhà tự hào!\"]}}\r\n"
                           "  ]\r\n"
                           "}\r\n";
    // Compared as raw UTF-8 bytes, so a change of line ending from CR LF to LF fails too.
    const auto text = starterRemarksText().toStdString();
    EXPECT_EQ (text, std::string (expected));

    auto bank = builtInBank();
    // The starter text must also work as it stands: it adds one line to a built-in style, 20 + 1 =
    // 21, and creates one new style after the five.
    EXPECT_TRUE (parseRemarkStyles (bank, parsed (starterRemarksText())));
    ASSERT_EQ (bank.styles.size(), 6u);
    EXPECT_EQ (bank.styles[5].description, u ("Phong cách riêng của bạn"));
    EXPECT_EQ (bank.lines["tinh_nghich"]["result.c"].size(), 21);
    EXPECT_EQ (bank.lines["nha_toi"]["result.s"][0], u ("{singer} hát {score} điểm, cả nhà tự hào!"));
}
