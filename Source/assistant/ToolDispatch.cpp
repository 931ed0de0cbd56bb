/*
 * Checks the tool calls of the model before anything is carried out: the code here changes no
 * parameter and only fills a ToolResult. A call is chosen by tool name, its loosely typed
 * arguments are matched against the catalogue, and what fails is listed with a short reason word.
 * Patches take the longest path, where each value is parsed by the parameter's kind, limited to
 * its range and step, and compared with the current value. The level set on the result later
 * decides whether it is applied at once or shown to the user first.
 */
#include "assistant/ToolDispatch.h"

#include "assistant/ChatJson.h"
#include "presets/PresetNames.h"
#include "services/JsonFields.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string>

namespace assistant
{
namespace
{
constexpr int maxChanges = maxPatchChanges;

// Booleans are left out on purpose of the test: a var holding true would otherwise convert to 1
// and pass as a number.
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

// An argument as text: texts as they are, numbers as JSON writes them; anything else is empty.
juce::String argumentText (const juce::var& value)
{
    if (value.isString())
        return value.toString();
    if (isNumber (value))
        return chatJsonText (value);
    return {};
}

// A missing key, a boolean, an array or an object all come back as empty text, so callers need to
// test for empty only.
juce::String argument (const juce::var& arguments, const char* key)
{
    if (! isJsonObject (arguments))
        return {};
    return argumentText (arguments.getDynamicObject()->getProperty (key)).trim();
}

// The exact entry first, else the first one equal ignoring case; -1 for none.
int matchIndex (const juce::StringArray& allowed, const juce::String& text)
{
    const auto exact = allowed.indexOf (text);
    return exact >= 0 ? exact : indexOfIgnoringCase (allowed, text);
}

// A number only when a digit follows the optional sign and point; the leading number is read and
// the rest (a unit) ignored.
bool readLeadingNumber (const juce::String& text, double& out)
{
    const auto utf8 = text.toStdString();
    if (utf8.empty())
        return false;
    size_t i = 0;
    const auto digitAt = [&utf8] (size_t k) { return k < utf8.size() && utf8[k] >= '0' && utf8[k] <= '9'; };
    if (i < utf8.size() && (utf8[i] == '-' || utf8[i] == '+'))
        ++i;
    // std::from_chars takes a leading minus but no plus, so a plus is stepped over.
    const auto numberStart = utf8[0] == '+' ? (size_t) 1 : (size_t) 0;
    if (i < utf8.size() && utf8[i] == '.')
        ++i;
    // Without this test std::from_chars would also accept words such as "inf" and "nan".
    if (! digitAt (i))
        return false;
    double value = 0.0;
    const auto* first = utf8.data() + numberStart;
    // Reads with a point as decimal sign whatever the locale and stops at the first character that
    // doesn't fit, so "-3.5 dB" gives -3.5. A number too large for a double is an error.
    const auto [end, error] = std::from_chars (first, utf8.data() + utf8.size(), value, std::chars_format::general);
    if (error != std::errc() || end == first)
        return false;
    out = value;
    return true;
}

// Text may carry a unit: "2.5 kHz" gives 2.5 * 1000 = 2500 and "3k" gives 3000. A JSON number is
// taken as it is, with no scaling.
bool parseContinuous (const juce::var& value, double& out)
{
    double number = 0.0;
    if (isNumber (value))
        number = (double) value;
    else if (value.isString())
    {
        const auto text = value.toString().trim();
        if (! readLeadingNumber (text, number))
            return false;
        const auto folded = foldCase (text);
        if (folded.contains ("khz") || folded.endsWith ("k"))
            number *= 1000.0;
    }
    else
        return false;
    // A var can hold infinity or NaN, and the scaling above can overflow, so the check comes last.
    if (! std::isfinite (number))
        return false;
    out = number;
    return true;
}

bool parseChoice (const ParamDescription& description, const juce::var& value, double& out)
{
    const auto count = description.choices.size();
    double number = 0.0;
    if (isNumber (value))
        number = (double) value;
    else if (value.isString())
    {
        const auto text = value.toString().trim();
        // Names go before positions. With the choices "1", "2", "4" the text "2" picks the second
        // entry, index 1, while the JSON number 2 is a position and picks "4".
        const auto index = indexOfIgnoringCase (description.choices, text);
        if (index >= 0)
        {
            out = index;
            return true;
        }
        // Digits only, so signs, points and units are refused, and nine of them at most keep the
        // number small.
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return false;
        number = (double) text.getLargeIntValue();
    }
    else
        return false;
    // Written as a negated whole so that NaN fails too. An empty choice list makes the upper bound
    // -1 and refuses every number.
    if (! (std::isfinite (number) && number == std::floor (number) && number >= 0.0 && number <= count - 1))
        return false;
    out = number;
    return true;
}

// Accepts a boolean, a number, where anything but zero means on, or one of the listed words. An
// unknown word is refused instead of being taken as off.
bool parseSwitch (const juce::var& value, double& out)
{
    if (value.isBool())
    {
        out = (bool) value ? 1.0 : 0.0;
        return true;
    }
    if (isNumber (value))
    {
        out = (double) value != 0.0 ? 1.0 : 0.0;
        return true;
    }
    if (! value.isString())
        return false;
    const auto word = foldCase (value.toString().trim());
    static const juce::StringArray onWords { "on", "true", "1", "yes", juce::String::fromUTF8 ("b\xe1\xba\xadt"), "bat" };
    static const juce::StringArray offWords { "off", "false", "0", "no", juce::String::fromUTF8 ("t\xe1\xba\xaft"), "tat" };
    if (onWords.contains (word))
        out = 1.0;
    else if (offWords.contains (word))
        out = 0.0;
    else
        return false;
    return true;
}

// At most the given number of characters: a longer text ends at its last whole word within them,
// followed by an ellipsis.
juce::String shortTitle (const juce::String& text, int most)
{
    // For "Warm vocal sound" a limit of 11 gives "Warm vocal" plus the ellipsis, while a limit of
    // 9 would split "vocal" and gives "Warm" plus the ellipsis.
    if (text.length() <= most)
        return text;
    // One character is kept free for the ellipsis.
    auto cut = text.substring (0, most - 1);
    // The first character dropped tells whether the cut already falls at the end of a word; only
    // otherwise is the broken word removed.
    const auto next = text[most - 1];
    if (! juce::CharacterFunctions::isWhitespace (next) && ! juce::String (",.;:!?)").containsChar (next))
    {
        const int space = cut.lastIndexOfAnyOf (" \t\n");
        // A first word longer than the limit has no space to go back to and is cut inside.
        if (space > 0)
            cut = cut.substring (0, space);
    }
    return cut.trimEnd().trimCharactersAtEnd (",;:-") + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

// Stores the catalogue's spelling, not the model's, so later lookups by name can be exact.
void matchName (const juce::var& arguments, const juce::StringArray& names, ToolResult& result)
{
    const auto index = matchIndex (names, argument (arguments, "name"));
    if (index >= 0)
        result.name = names[index];
    else
        result.rejected.push_back ({ "name", "unknown" });
    result.ok = index >= 0;
}
} // namespace

bool parseParamValue (const ParamDescription& description, const juce::var& value, double& out)
{
    switch (description.kind)
    {
        case 0: return parseContinuous (value, out);
        case 1: return parseChoice (description, value, out);
        case 2: return parseSwitch (value, out);
        default: return false;
    }
}

void readUiField (const juce::var& arguments, const char* key, const juce::StringArray& allowed, juce::String& target,
                  ToolResult& result)
{
    // A boolean or an object also reads as empty here, so it is ignored and not rejected.
    const auto text = argument (arguments, key);
    if (text.isEmpty())
        return;
    const auto index = matchIndex (allowed, text);
    if (index >= 0)
        target = allowed[index];
    else
        result.rejected.push_back ({ key, "bad_field" });
}

// Works in three passes: it collects the changes by ID, counts the places already taken this turn,
// then judges each ID. A bad change is listed in the result and doesn't stop the others.
void validatePatch (const ToolContext& catalogue, const juce::var& arguments, const juce::NamedValueSet& currentValues,
                    bool live, ToolResult& result, const std::vector<ToolResult::Change>* earlierMerge)
{
    result.kind = ToolResult::proposePatch;
    result.title = shortTitle (argument (arguments, "title"), 40);
    result.reason = argument (arguments, "reason").substring (0, 300);

    // IDs in the order they first appear, each with the value it was given last.
    juce::StringArray ids;
    juce::NamedValueSet values;
    const auto changes = isJsonObject (arguments) ? arguments.getDynamicObject()->getProperty ("changes") : juce::var();
    if (const auto* list = changes.getArray())
        for (const auto& change : *list)
        {
            if (! isJsonObject (change))
                continue;
            const auto id = argumentText (change.getDynamicObject()->getProperty ("id")).trim();
            if (id.isEmpty())
                continue;
            // A repeated ID keeps its first position but takes its last value: A=1, B=2, A=3 is
            // judged as A=3, then B=2.
            ids.addIfNotAlreadyThere (id);
            values.set (id, change.getDynamicObject()->getProperty ("value"));
        }

    result.level = 1;
    // A set of IDs, not a count, so changing a parameter again that was merged earlier takes no
    // second place.
    std::set<juce::String> places;
    if (earlierMerge != nullptr)
        for (const auto& change : *earlierMerge)
        {
            places.insert (change.id);
            // The level only rises: a merged patch is as strict as its strictest change, including
            // those from earlier calls.
            result.level = juce::jmax (result.level, levelOf (catalogue, change.id));
        }

    for (const auto& id : ids)
    {
        const auto level = levelOf (catalogue, id);
        const auto found = catalogue.params.find (id);
        // The order of the checks decides the reason given. An untouchable parameter is
        // "forbidden" even when the catalogue doesn't have it.
        if (untouchableParameters().contains (id))
        {
            result.rejected.push_back ({ id, "forbidden" });
            continue;
        }
        if (found == catalogue.params.end())
        {
            result.rejected.push_back ({ id, "unknown" });
            continue;
        }
        if (level == 99)
        {
            result.rejected.push_back ({ id, "not_allowed" });
            continue;
        }
        const auto& description = found->second;
        const auto& sent = values[juce::Identifier (id)];
        double v = 0.0;
        if (! parseParamValue (description, sent, v))
        {
            result.rejected.push_back ({ id, "bad_value" });
            continue;
        }
        // Places are taken only on acceptance, so rejected and unchanged values use none. With all
        // 20 taken, an ID that already has a place still passes.
        if (places.count (id) == 0 && (int) places.size() >= maxChanges)
        {
            result.rejected.push_back ({ id, "too_many" });
            continue;
        }
        juce::String note;
        // The range is applied before the step limit, so the step is measured towards a value the
        // parameter can really have.
        const auto inRange = juce::jlimit (description.min, description.max, v);
        if (inRange != v)
            note = "range";
        v = inRange;

        // Without a known current value there is nothing to measure a step from or compare with,
        // and the value limited to its range is accepted.
        if (const auto* current = currentValues.getVarPointer (juce::Identifier (id)))
        {
            const auto now = (double) *current;
            if (description.kind == 0)
            {
                juce::String stepNote;
                // The result is limited to the range again, so the step rule cannot move it
                // outside. A step note replaces "range", leaving one reason per change.
                v = juce::jlimit (description.min, description.max, stepLimitFor (id, now, v, live, stepNote));
                if (stepNote.isNotEmpty())
                    note = stepNote;
            }
            // The comparison uses the limited value, and the small tolerance absorbs
            // floating-point noise. A request that is limited back to the current value is thus
            // listed as unchanged and never as clamped.
            if (std::abs (v - now) < 1.0e-6)
            {
                result.unchanged.add (id);
                continue;
            }
        }
        // Keeps the value as the model sent it beside the one to be applied, so the report can
        // show both.
        if (note.isNotEmpty())
            result.clamped.push_back ({ id, argumentText (sent), v, note });
        result.accepted.push_back ({ id, v });
        places.insert (id);
        result.level = juce::jmax (result.level, level);
    }

    // A patch with no accepted change is not ok, even when the values were merely unchanged; its
    // level is then a fixed 2.
    result.ok = ! result.accepted.empty();
    if (! result.ok)
        result.level = 2;
}

ToolResult dispatchToolCall (const ToolContext& catalogue, const ToolCall& call, const juce::NamedValueSet& currentValues,
                             bool live)
{
    ToolResult result;
    // Arguments that are no object become an empty one, so each branch below can read keys without
    // checking.
    const auto arguments = objectOrEmpty (call.arguments);
    if (call.name == "propose_patch")
        validatePatch (catalogue, arguments, currentValues, live, result);
    else if (call.name == "load_studio_preset")
    {
        result.kind = ToolResult::loadStudioPreset;
        result.level = 2;
        matchName (arguments, catalogue.studioPresets, result);
    }
    else if (call.name == "load_music_profile")
    {
        result.kind = ToolResult::loadMusicProfile;
        result.level = 2;
        matchName (arguments, catalogue.musicProfiles, result);
    }
    else if (call.name == "set_ui")
    {
        result.kind = ToolResult::setUi;
        result.level = 1;
        readUiField (arguments, "theme", catalogue.themeKeys, result.theme, result);
        readUiField (arguments, "textSize", textSizes(), result.textSize, result);
        readUiField (arguments, "language", languages(), result.language, result);
        // One valid field is enough, so an ok result can still list other fields as rejected.
        result.ok = result.theme.isNotEmpty() || result.textSize.isNotEmpty() || result.language.isNotEmpty();
    }
    else if (call.name == "open_page")
    {
        result.kind = ToolResult::openPage;
        result.level = 1;
        const auto page = argument (arguments, "page");
        if (assistantPages().contains (page))
            result.page = page;
        else
            result.rejected.push_back ({ "page", "unknown" });
        result.ok = result.page.isNotEmpty();
    }
    else
        result.rejected.push_back ({ call.name, "unknown_tool" });
    return result;
}
} // namespace assistant
