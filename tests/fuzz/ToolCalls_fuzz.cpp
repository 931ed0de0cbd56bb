// Tool calls as the model sends them: the first byte picks the tool (its low three bits, modulo 6:
// propose_patch, load_studio_preset, load_music_profile, set_ui, open_page, another name), bit 3
// the live flag and bits 4-5 the apply mode; the rest is the arguments' JSON text. Checks: nothing
// crashes; a patch keeps to the twenty places, the ranges and the levels, also over an earlier
// merge; every report reads back as one object with "ok" first and "status" last.
#include "assistant/ChatJson.h"
#include "assistant/ToolDispatch.h"
#include "assistant/ToolReport.h"
#include "services/JsonFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
using namespace assistant;

// Aborts instead of using assert, so a broken rule ends the run as a crash in release builds too,
// with the reason on stderr.
void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "tool calls fuzz: %s\n", what);
        std::abort();
    }
}

// The ID doubles as the display name. Kind 1 goes with the entries that carry choices, and kind 2
// with the on/off one.
ParamDescription described (const char* id, int kind, double min, double max, juce::StringArray choices = {})
{
    ParamDescription d;
    d.id = id;
    d.kind = kind;
    d.min = min;
    d.max = max;
    d.choices = std::move (choices);
    d.name = id;
    return d;
}

const ToolContext& catalogue()
{
    // Built once, on the first call, and kept for the whole process, so the references handed out
    // stay valid from one input to the next.
    static const ToolContext context = [] {
        ToolContext c;
        c.soundIds = { "EQ5_GAIN", "EQ4_FREQ", "REVERB_MODE", "REVERB_MIX" };
        // HARMONY_VOICE has one choice and a range of 0 to 0, so 0 is the only value checkPatch
        // lets through for it.
        for (auto d : { described ("EQ5_GAIN", 0, -18, 18), described ("EQ4_FREQ", 0, 20, 20000),
                        described ("MEQ1_GAIN", 0, -18, 18), described ("MIC_VOLUME", 0, 0, 150),
                        described ("MUSIC_VOLUME", 0, 0, 100), described ("REVERB_MIX", 0, 0, 100),
                        described ("REVERB_MODE", 1, 0, 3, { "Room", "Hall", "Plate", "Lush Echo" }),
                        described ("HARMONY_VOICE", 1, 0, 0, { "Only" }), described ("TUNE_ON", 2, 0, 1),
                        described ("GAIN", 0, -24, 12), described ("PLAIN_EXTRA", 0, 0, 1) })
            c.params[d.id] = d;
        // Adds sixteen IDs, of which MEQ1_GAIN is already listed above with the same range. The
        // catalogue thus holds 26 parameters, more than the twenty places a patch may use, so the
        // arguments can run into that cap.
        for (int band = 1; band <= 8; ++band)
            for (const auto* suffix : { "_GAIN", "_Q" })
            {
                const auto id = "MEQ" + juce::String (band) + suffix;
                // suffix[1] is the letter after the underscore: G gives -18 to 18, Q gives 0.1 to
                // 10.
                c.params[id] = described (id.toRawUTF8(), 0, suffix[1] == 'G' ? -18.0 : 0.1, suffix[1] == 'G' ? 18.0 : 10.0);
            }
        c.studioPresets = { "Live Stream", juce::String::fromUTF8 ("Giọng Ấm") };
        c.musicProfiles = { "laptop" };
        c.themeKeys = { "midnight", "paperWhite" };
        return c;
    }();
    return context;
}

// Only five parameters get a current value, in mixed types (double, int, bool); the rest of the
// catalogue is left without one.
juce::NamedValueSet currentValues()
{
    juce::NamedValueSet values;
    values.set ("EQ5_GAIN", 0.0);
    values.set ("EQ4_FREQ", 1000.0);
    values.set ("MIC_VOLUME", 100.0);
    values.set ("REVERB_MODE", 1);
    values.set ("TUNE_ON", true);
    return values;
}

void checkReport (const ToolResult& result, ApplyMode mode, bool live)
{
    juce::var report;
    check (parseJsonSafely (toolReportText (result, mode, live), report).wasOk(), "a report does not read back");
    auto* object = report.getDynamicObject();
    check (object != nullptr, "a report that is no object");
    const auto& properties = object->getProperties();
    // The set keeps its properties in the order they were read, so first and last here are the
    // first and last in the text.
    check (properties.getName (0).toString() == "ok" && properties.getName (properties.size() - 1).toString() == "status",
           "a report without ok first and status last");
    check ((bool) properties["ok"] == result.ok, "ok not as the result says");
    check (properties["rejected"].isArray(), "a report without its rejected array");
    if (result.kind == ToolResult::proposePatch)
        for (const auto* key : { "accepted", "clamped", "unchanged" })
            check (properties[key].isArray(), "a patch report without one of its arrays");
}

// Checks one validated patch. Pass null for a first call, or the changes merged before it, whose
// places and levels then count too.
void checkPatch (const ToolResult& result, const std::vector<ToolResult::Change>* earlier)
{
    // places gathers the IDs of the earlier and the new changes for the cap; seen holds only what
    // this result reports, to find an ID listed twice.
    std::set<juce::String> places, seen;
    if (earlier != nullptr)
        for (const auto& c : *earlier)
            places.insert (c.id);
    int level = 1;
    if (earlier != nullptr)
        for (const auto& c : *earlier)
            level = juce::jmax (level, levelOf (catalogue(), c.id));
    for (const auto& c : result.accepted)
    {
        // at() throws for an ID outside the catalogue, which ends the run like a failed check.
        const auto& d = catalogue().params.at (c.id);
        check (std::isfinite (c.value) && c.value >= d.min && c.value <= d.max, "an accepted value outside the range");
        const auto l = levelOf (catalogue(), c.id);
        check (l == 2 || l == 3, "an accepted change that may not be made");
        level = juce::jmax (level, l);
        places.insert (c.id);
        check (seen.insert (c.id).second, "an ID accepted twice");
    }
    for (const auto& id : result.unchanged)
        check (seen.insert (id).second, "an unchanged ID also listed elsewhere");
    for (const auto& r : result.rejected)
        check (seen.insert (r.field).second, "a rejected ID also listed elsewhere");
    // Clamped changes are not put in seen, because each one must also stand in accepted, with
    // exactly the value that was applied.
    for (const auto& c : result.clamped)
        check (std::any_of (result.accepted.begin(), result.accepted.end(), [&c] (const auto& a) { return a.id == c.id && a.value == c.applied; }),
               "a clamp without its accepted change");
    // An ID changed again counts once: 15 earlier places and 6 new ones make 21 and fail, but 15
    // and 6 with one shared make 20 and pass.
    check (places.size() <= 20, "more than twenty places");
    check (result.ok == ! result.accepted.empty(), "ok not as the accepted changes say");
    // An earlier level 3 change keeps a later level 2 patch at 3. With nothing accepted the level
    // must be 2, whatever came before.
    check (result.level == (result.ok ? level : 2), "the level is not the highest of the changes");
    check (result.title.length() <= 40 && result.reason.length() <= 300, "title or reason too long");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* names[] = { "propose_patch", "load_studio_preset", "load_music_profile", "set_ui", "open_page", "erase" };
    // Example: 0x1B has low bits 3 (set_ui), bit 3 set (live) and bits 4-5 equal to 1 (mode 1).
    // Low bits 6 and 7 wrap to the first two tools, and mode 3 wraps to 0.
    const auto flags = data[0];
    const bool live = (flags & 0x08) != 0;
    const auto mode = (ApplyMode) (((flags >> 4) & 3) % 3);
    juce::var arguments;
    // Text that does not parse, or is no object, still reaches the tool, as a void value, so calls
    // without usable arguments are tried too.
    if (parseJsonSafely (data + 1, size - 1, arguments).failed() || ! isJsonObject (arguments))
        arguments = juce::var();

    const auto values = currentValues();
    const auto result = dispatchToolCall (catalogue(), { "c1", names[(flags & 7) % 6], arguments, {} }, values, live);
    checkReport (result, mode, live);
    switch (result.kind)
    {
        case ToolResult::proposePatch:
        {
            checkPatch (result, nullptr);
            // The same call once more, after its own changes were merged.
            ToolResult again;
            // The current values stay as they were; only the earlier changes tell the validator
            // what was merged. Hence the same arguments must pass the same rules and the shared
            // cap again.
            validatePatch (catalogue(), arguments, values, live, again, &result.accepted);
            checkPatch (again, &result.accepted);
            checkReport (again, mode, live);
            break;
        }
        case ToolResult::loadStudioPreset:
            // The comparison works both ways: a listed name must be accepted, and a refused call
            // must not carry a listed name.
            check (result.ok == catalogue().studioPresets.contains (result.name), "a preset outside the catalogue");
            break;
        case ToolResult::loadMusicProfile:
            check (result.ok == catalogue().musicProfiles.contains (result.name), "a profile outside the catalogue");
            break;
        case ToolResult::setUi:
            // An empty field means that part of the look was not asked for or not taken, so only
            // filled ones are compared.
            check ((result.theme.isEmpty() || catalogue().themeKeys.contains (result.theme))
                       && (result.textSize.isEmpty() || textSizes().contains (result.textSize))
                       && (result.language.isEmpty() || languages().contains (result.language)),
                   "a look value outside its list");
            break;
        case ToolResult::openPage:
            check (result.ok == assistantPages().contains (result.page), "a page outside the list");
            break;
        default:
            check (! result.ok && result.rejected.size() == 1, "an unknown tool not rejected once");
            break;
    }
    return 0;
}
