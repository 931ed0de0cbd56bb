/*
 * Keeps a bank of remark lines and builds the sentences shown for a song result, a challenge or a
 * single event. loadRemarks() fills the bank from the built-in JSON and then from the user's file.
 * The remark methods choose a group key from the score or event, let pickLine() draw a line at
 * random, and fill in its placeholders. All of them share the bank's list of recent lines, so a
 * line used for one kind of remark is also held back for the others.
 */
#include "karaoke/Remarks.h"

#include "Resources.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "services/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace karaokescore
{
namespace
{
constexpr juce::int64 maxRemarkFileBytes = 2 * 1024 * 1024 - 1;

// Looks up with find() and not [], so that asking for an unknown style or group adds no empty
// entry. The pointer goes into bank.lines and holds only while that group stays there.
const juce::StringArray* findGroup (const RemarkBank& bank, const juce::String& styleId, const juce::String& group)
{
    const auto style = bank.lines.find (styleId);
    if (style == bank.lines.end())
        return nullptr;
    const auto lines = style->second.find (group);
    return lines == style->second.end() ? nullptr : &lines->second;
}
} // namespace

bool parseRemarkStyles (RemarkBank& bank, const juce::var& root)
{
    const auto* items = root.getProperty ("styles", {}).getArray();
    if (items == nullptr)
        return false;
    for (const auto& item : *items)
    {
        const auto id = item.getProperty ("id", {}).toString().trim();
        auto* groups = item.getProperty ("lines", {}).getDynamicObject();
        if (id.isEmpty() || groups == nullptr)
            continue;
        // An id already in the bank keeps its name and description; only its lines grow. This is
        // how a user's file extends a built-in style.
        const bool known = std::any_of (bank.styles.begin(), bank.styles.end(), [&id] (const RemarkStyle& s) { return s.id == id; });
        if (! known)
            bank.styles.push_back ({ id, item.getProperty ("name", {}).toString(), item.getProperty ("description", {}).toString() });

        auto& style = bank.lines[id];
        for (const auto& group : groups->getProperties())
        {
            const auto* texts = group.value.getArray();
            if (texts == nullptr)
                continue;
            for (const auto& text : *texts)
            {
                const auto line = text.toString().trim().substring (0, RemarkBank::maxLineLength).trimEnd(); // a cut may end in a space
                if (line.isEmpty())
                    continue;
                // The group is created only once there is a line for it. An empty group would be
                // found by pickLine() and keep it from falling back to the first style.
                auto& groupLines = style[group.name.toString()];
                // A line the group already has is not added again, so repeating it in a file does
                // not raise its chance of being picked.
                groupLines.addIfNotAlreadyThere (line);
            }
        }
        // A new style without usable lines stays listed in styles, and pickLine() then serves it
        // from the first style.
        if (style.empty() && ! known)
            bank.lines.erase (id);
    }
    return true;
}

juce::String RemarkBank::pickLine (const juce::String& styleId, const juce::String& group)
{
    const auto* groupLines = findGroup (*this, styleId, group);
    if (groupLines == nullptr && ! styles.empty())
        groupLines = findGroup (*this, styles.front().id, group);
    if (groupLines == nullptr || groupLines->isEmpty())
        return {};

    // Leaves out the last 12 lines picked, whatever style or group they came from.
    juce::StringArray candidates;
    for (const auto& line : *groupLines)
        if (! recent.contains (line))
            candidates.add (line);
    // In a small group all lines may be recent. The whole group is then open again, so a group of
    // one line repeats it each time. This also keeps the count given to nextInt() above zero.
    if (candidates.isEmpty())
        candidates = *groupLines;

    const auto line = candidates[random.nextInt (candidates.size())];
    recent.add (line);
    while (recent.size() > recentCount)
        recent.remove (0);
    return line;
}

juce::String fillRemarkPlaceholders (const juce::String& text, const SongScore* result, const RemarkContext& context, int combo)
{
    auto filled = text;
    if (result != nullptr)
    {
        // With total 83.6 and correctedTotal 90.2, {score} becomes 84 and {gain} becomes 7. A
        // corrected total below the plain one gives a gain of 0. Without a result these four
        // placeholders stay in the text.
        filled = filled.replace ("{score}", juce::String (juce::roundToInt (result->total)))
                     .replace ("{grade}", gradeName (result->gradeIndex))
                     .replace ("{gain}", juce::String (std::max (0, juce::roundToInt (result->correctedTotal - result->total))))
                     .replace ("{longest}", juce::String (result->longestPhrase, 1));
    }
    // The names go in after the score values, so a song title that contains "{score}" is shown as
    // it is.
    return filled.replace ("{singer}", context.singer.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("b\xe1\xba\xa1n")) : context.singer)
        .replace ("{song}", context.song)
        .replace ("{combo}", juce::String (combo));
}

// The first test that matches wins, so the order of the tests is the order of importance. From 78
// points up, long notes and vibrato come first: total 80 with a longest phrase of 3 and three
// vibrato phrases gives "trait.vibrato". Below 78 the faults come first: coverage 45 with an
// offset of -20 cents gives "trait.little", not "trait.flat".
juce::String RemarkBank::traitKey (const SongScore& result)
{
    if (! result.keyKnown)
        return "trait.no_key";
    const float gain = result.correctedTotal - result.total;
    if (result.total >= 78.0f)
    {
        if (result.longestPhrase >= 4.0f)
            return "trait.long_note";
        if (result.vibratoPhrases > 2)
            return "trait.vibrato";
        if (gain >= 8.0f)
            return "trait.autotune";
        if (result.meanOffsetCents <= -15.0f)
            return "trait.flat";
        if (result.meanOffsetCents >= 15.0f)
            return "trait.sharp";
        return {};
    }
    if (result.coverage < 50.0f)
        return "trait.little";
    if (result.offKeyShare > 0.25f)
        return "trait.wrong_notes";
    if (result.meanOffsetCents <= -15.0f)
        return "trait.flat";
    if (result.meanOffsetCents >= 15.0f)
        return "trait.sharp";
    if (result.stability < 60.0f)
        return "trait.unsteady";
    if (gain >= 12.0f)
        return "trait.autotune";
    return {};
}

juce::String RemarkBank::resultRemark (const juce::String& styleId, const SongScore& result, const RemarkContext& context)
{
    if (! result.valid)
        return fillRemarkPlaceholders (pickLine (styleId, "notscored"), &result, context, 0);

    // The limit keeps the index within the six grades, and the lower-case name completes the group
    // key, as in "result.a".
    const auto grade = "result." + gradeName (std::clamp (result.gradeIndex, 0, 5)).toLowerCase();
    const auto first = fillRemarkPlaceholders (pickLine (styleId, grade), &result, context, 0);
    const auto trait = traitKey (result);
    if (trait.isEmpty())
        return first;
    const auto second = fillRemarkPlaceholders (pickLine (styleId, trait), &result, context, 0);
    // With one part empty the other is returned alone, without a stray space.
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + " " + second;
}

juce::String RemarkBank::challengeRemark (const juce::String& styleId, float bestScore, const juce::String& holder, bool self,
                                          const RemarkContext& context)
{
    // There is no song result here, so lines of these groups should use {best} and {holder},
    // filled in below, and not {score}.
    const auto text = fillRemarkPlaceholders (pickLine (styleId, self ? "challenge.self" : "challenge.other"), nullptr, context, 0);
    return text.replace ("{best}", juce::String (juce::roundToInt (bestScore)))
        .replace ("{holder}", holder.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("Ng\xc6\xb0\xe1\xbb\x9di h\xc3\xa1t tr\xc6\xb0\xe1\xbb\x9b" "c")) : holder);
}

juce::String RemarkBank::eventRemark (const juce::String& styleId, const ScoreEvent& event, const RemarkContext& context)
{
    if (event.kind == 1)
        return fillRemarkPlaceholders (pickLine (styleId, "highnote"), nullptr, context, 0);
    static const char* const phraseGroups[] { "phrase.miss", "phrase.ok", "phrase.good", "phrase.perfect" };
    // Every fifth phrase of a combo (5, 10, 15) takes the "combo" group whatever its mark; combo 7
    // with mark 3 takes "phrase.perfect". The test for at least 5 is needed because 0 % 5 is also
    // 0.
    const juce::String group = event.combo >= 5 && event.combo % 5 == 0 ? "combo" : phraseGroups[std::clamp (event.mark, 0, 3)];
    return fillRemarkPlaceholders (pickLine (styleId, group), nullptr, context, event.combo);
}

juce::File remarksFile()
{
    const auto folder = mirel::platform::appDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("ScoreComments.json");
}

juce::String builtInRemarksText()
{
    int size = 0;
    const char* data = mirel::getNamedResource ("comments_vi_json", size);
    return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
}

bool mergeRemarkFile (RemarkBank& bank, const juce::File& file)
{
    if (file == juce::File())
        return false;
    const auto bytes = mirel::platform::readSmallRegularFile (file, maxRemarkFileBytes);
    if (! bytes)
        return false;
    juce::var root;
    if (parseJsonSafely (*bytes, root).failed())
        return false;
    return parseRemarkStyles (bank, root);
}

// The order matters: the first style in the bank is pickLine()'s fallback, and it should be a
// built-in one. A user file that is absent or unreadable leaves the built-in lines as they are.
void loadRemarks (RemarkBank& bank)
{
    juce::var root;
    if (parseJsonSafely (builtInRemarksText(), root).wasOk())
        parseRemarkStyles (bank, root);
    mergeRemarkFile (bank, remarksFile());
}

juce::String starterRemarksText()
{
    // Shows both kinds of entry: one with only id and lines, to add to a style the bank already
    // has, and one with a name and description, for a new style.
    return juce::String (juce::CharPointer_UTF8 (
        "{\r\n"
        "  \"styles\": [\r\n"
        "    {\"id\": \"tinh_nghich\", \"lines\": {\"result.c\": [\"C\xc3\xa2u c\xe1\xbb\xa7" "a b\xe1\xba\xa1n \xe1\xbb\x9f \xc4\x91\xc3\xa2y: th\xc3\xaam v\xc3\xa0o phong c\xc3\xa1" "ch Tinh ngh\xe1\xbb\x8b" "ch\"]}},\r\n"
        "    {\"id\": \"nha_toi\", \"name\": \"Nh\xc3\xa0 t\xc3\xb4i\", \"description\": \"Phong c\xc3\xa1" "ch ri\xc3\xaang c\xe1\xbb\xa7" "a b\xe1\xba\xa1n\",\r\n"
        "      \"lines\": {\"phrase.perfect\": [\"C\xe1\xba\xa3 nh\xc3\xa0 v\xe1\xbb\x97 tay!\"], \"result.s\": [\"{singer} h\xc3\xa1t {score} \xc4\x91i\xe1\xbb\x83m, c\xe1\xba\xa3 nh\xc3\xa0 t\xe1\xbb\xb1 h\xc3\xa0o!\"]}}\r\n"
        "  ]\r\n"
        "}\r\n"));
}
} // namespace karaokescore
