/*
 * Tells the model, as JSON, what became of its tool call. The checked result supplies the details,
 * and the apply mode and live flag add a status word that says whether the change was applied,
 * awaits the user or was only explained. The decision behind that word is a function of its own,
 * patchDecision, working from the level, the mode and the live flag.
 */
#include "assistant/ToolReport.h"

#include "assistant/ChatJson.h"

namespace assistant
{
namespace
{
juce::var entry (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto object = newObject();
    for (const auto& [key, value] : members)
        object.getDynamicObject()->setProperty (key, value);
    return object;
}

// "applied" without the user, "card" waiting for Apply, "explained" only explained, "done" a look
// change or a page carried out.
juce::String statusWord (const ToolResult& result, ApplyMode mode, bool live)
{
    // Comes first because the level of a failed result says nothing about a decision.
    if (! result.ok)
        return "rejected";
    if (result.kind == ToolResult::setUi || result.kind == ToolResult::openPage)
        return "done";
    // The order must match the numbers patchDecision returns: 0 applied, 1 card, 2 explained.
    static const char* const words[] = { "applied", "card", "explained" };
    return words[patchDecision (result.level, mode, live)];
}
} // namespace

// Level 1 is applied in every mode. Level 2 is applied without asking only in automatic mode and
// not live; live, the same change becomes a card. Level 3 never goes through without the user, and
// any other level is only explained.
int patchDecision (int level, ApplyMode mode, bool live)
{
    switch (level)
    {
        case 1: return 0;
        case 2: return mode == ApplyMode::suggest ? 2 : (mode == ApplyMode::automatic && ! live ? 0 : 1);
        case 3: return mode == ApplyMode::suggest ? 2 : 1;
        default: return 2;
    }
}

// Which keys appear depends on the kind of result, but "ok" and "rejected" are present for all of
// them.
juce::var toolResultReport (const ToolResult& result)
{
    auto report = newObject();
    auto* o = report.getDynamicObject();
    o->setProperty ("ok", result.ok);

    juce::Array<juce::var> rejected;
    // Patch rejections name a parameter, the other tools an argument, so the key differs.
    const auto* rejectedKey = result.kind == ToolResult::proposePatch ? "id" : "field";
    for (const auto& r : result.rejected)
        rejected.add (entry ({ { rejectedKey, r.field }, { "why", r.why } }));

    switch (result.kind)
    {
        case ToolResult::proposePatch:
        {
            juce::Array<juce::var> accepted, clamped, unchanged;
            for (const auto& c : result.accepted)
                accepted.add (entry ({ { "id", c.id }, { "value", c.value } }));
            for (const auto& c : result.clamped)
                clamped.add (entry ({ { "id", c.id }, { "requested", c.requested }, { "applied", c.applied }, { "why", c.why } }));
            for (const auto& id : result.unchanged)
                unchanged.add (id);
            // The three lists are written even when empty, so the model can tell "none" from "not
            // reported".
            o->setProperty ("accepted", accepted);
            o->setProperty ("clamped", clamped);
            o->setProperty ("unchanged", unchanged);
            break;
        }
        case ToolResult::loadStudioPreset:
        case ToolResult::loadMusicProfile:
            if (result.ok)
                o->setProperty (result.kind == ToolResult::loadStudioPreset ? "preset" : "profile", result.name);
            break;
        case ToolResult::setUi:
            // Only the fields that matched are listed; one that was refused appears under
            // "rejected".
            for (const auto& [key, value] : { std::pair<const char*, const juce::String*> { "theme", &result.theme },
                                              { "textSize", &result.textSize },
                                              { "language", &result.language } })
                if (value->isNotEmpty())
                    o->setProperty (key, *value);
            break;
        case ToolResult::openPage:
            if (result.ok)
                o->setProperty ("page", result.page);
            break;
        default:
            break;
    }
    o->setProperty ("rejected", rejected);
    return report;
}

// A negative placesLeft leaves the count out, and so does a tool other than propose_patch. Zero is
// written, telling the model that no place is left.
juce::String toolReportText (const ToolResult& result, ApplyMode applyMode, bool live, int placesLeft)
{
    auto report = toolResultReport (result);
    if (placesLeft >= 0 && result.kind == ToolResult::proposePatch)
        report.getDynamicObject()->setProperty ("placesLeft", placesLeft);
    report.getDynamicObject()->setProperty ("status", statusWord (result, applyMode, live));
    return chatJsonText (report);
}
} // namespace assistant
