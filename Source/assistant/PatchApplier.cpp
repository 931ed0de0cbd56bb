/*
 * Turns the assistant's change sets into undo entries and moves parameters to their targets over
 * timed ramps. apply records an entry and then ramps to it, applyWithAction records what a
 * callback has already set, and applyLook records interface settings without ramps. undo and the
 * audition methods store no values of their own: they ask settledValue what the history gives for
 * a parameter and ramp there. tick is the one place that advances ramps, ends an overlong audition
 * and stops the idle timer. Paths that change parameters end a running audition first, so that its
 * temporary values do not enter the history.
 */
#include "assistant/PatchApplier.h"

#include <algorithm>
#include <cmath>

namespace assistant
{
namespace
{
// These types hold steps rather than a continuous range, so a ramp across them would sound every
// choice in between; tick sets them once, at the end.
bool isDiscrete (const juce::RangedAudioParameter& p)
{
    return dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr
        || dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr;
}

bool contains (const std::vector<int>& ids, int id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

bool PatchApplier::UndoEntry::touches (const juce::String& parameterId) const
{
    return std::any_of (changes.begin(), changes.end(), [&] (const Change& c) { return c.id == parameterId; });
}

// Ramp starts and the audition start are read from clock, so a caller that drives tick itself must
// pass times from the same clock.
PatchApplier::PatchApplier (juce::AudioProcessorValueTreeState& tree, UiHost* uiHost)
    : clock ([] { return juce::Time::getMillisecondCounterHiRes(); }), parameters (tree), host (uiHost)
{
}

PatchApplier::~PatchApplier()
{
    stopTimer();
    // Leaves parameters at their targets and closes open gestures. Ending an audition in here can
    // start the timer again, hence the second stop.
    finishAll();
    stopTimer();
}

juce::RangedAudioParameter* PatchApplier::find (const juce::String& id) const
{
    return parameters.getParameter (id);
}

double PatchApplier::valueOf (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

void PatchApplier::setValue (juce::RangedAudioParameter& p, double value)
{
    // Snaps in the parameter's own unit first; the clamp then catches rounding that would leave
    // the 0 to 1 range the host expects.
    const auto legal = p.getNormalisableRange().snapToLegalValue ((float) value);
    p.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p.convertTo0to1 (legal)));
}

// A parameter still ramping counts as being at its target: a change set recorded now starts from
// where the earlier one goes, not from a point halfway.
double PatchApplier::headingValue (const juce::String& id, const juce::RangedAudioParameter& p) const
{
    for (const auto& r : ramps)
        if (r.id == id)
            return r.to;
    return valueOf (p);
}

juce::NamedValueSet PatchApplier::snapshotValues (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& ids)
{
    juce::NamedValueSet values;
    for (const auto& id : ids)
        if (auto* p = tree.getParameter (id))
            values.set (id, valueOf (*p));
    return values;
}

void PatchApplier::removeRamp (size_t index)
{
    // A copy, because the erase invalidates references into ramps and the ID is still needed to
    // close the gesture.
    const auto ramp = ramps[index];
    ramps.erase (ramps.begin() + (std::ptrdiff_t) index);
    if (ramp.gesture)
        if (auto* p = find (ramp.id))
            p->endChangeGesture();
}

void PatchApplier::startRamps (const Targets& targets)
{
    const auto now = clock();
    for (const auto& [id, target] : targets)
    {
        // A parameter has at most one ramp. Removing the old one first closes its gesture before
        // the next begins, so begin and end calls stay paired.
        for (size_t i = 0; i < ramps.size(); ++i)
            if (ramps[i].id == id)
            {
                removeRamp (i);
                break;
            }
        auto* p = find (id);
        if (p == nullptr)
            continue;
        Ramp ramp;
        ramp.id = id;
        // Starts from the actual value, not the old ramp's target, so a ramp replaced halfway
        // continues without a jump.
        ramp.from = valueOf (*p);
        ramp.to = target;
        ramp.discrete = isDiscrete (*p);
        ramp.start = now;
        p->beginChangeGesture();
        ramp.gesture = true;
        ramps.push_back (ramp);
    }
    if (autoStartTimer && ! ramps.empty() && ! isTimerRunning())
        startTimer (timerMs);
}

void PatchApplier::tick (double nowMs)
{
    for (size_t i = 0; i < ramps.size();)
    {
        auto& ramp = ramps[i];
        auto* p = find (ramp.id);
        // A ramp from 100 to 400 that is 150 ms old has t = 0.5 and sets 250; from 300 ms on it is
        // set to exactly its target and removed.
        const auto t = juce::jlimit (0.0, 1.0, (nowMs - ramp.start) / rampMs);
        if (p == nullptr || t >= 1.0)
        {
            if (p != nullptr)
                setValue (*p, ramp.to);
            // The next ramp moves into this slot and the reference above is no longer valid, so
            // the loop continues without advancing i.
            removeRamp (i);
            continue;
        }
        if (! ramp.discrete)
            setValue (*p, ramp.from + (ramp.to - ramp.from) * t);
        ++i;
    }
    // Runs after the loop because endAudition adds and replaces ramps, which would upset the
    // iteration.
    if (isAuditioning() && nowMs - auditionStart >= auditionMs)
        endAudition();
    // An audition keeps the timer alive even with no ramp left, since its time limit is checked
    // here.
    if (ramps.empty() && ! isAuditioning())
        stopTimer();
}

void PatchApplier::timerCallback()
{
    tick (clock());
}

void PatchApplier::finishAll()
{
    // This time lies past every ramp's end and the audition limit. Ending an audition starts new
    // ramps back to the applied values, and the second tick completes those.
    tick (1.0e15);
    tick (1.0e15 + rampMs);
}

PatchApplier::UndoEntry* PatchApplier::entryWithId (int id)
{
    for (auto& e : history)
        if (e.id == id)
            return &e;
    return nullptr;
}

int PatchApplier::record (UndoEntry entry)
{
    entry.id = nextId++;
    history.push_back (std::move (entry));
    while (history.size() > undoDepth)
    {
        // An entry that falls off stays as it is for good: applied, or undone.
        const auto& oldest = history.front();
        // Keeps the value that settledValue falls back on once the entry is gone. An applied entry
        // overwrites the base with its after value; an undone one only supplies its before value
        // when no base exists, as it no longer affects the parameter.
        for (const auto& c : oldest.changes)
        {
            if (! oldest.undone)
                droppedBase[c.id] = c.after;
            else if (droppedBase.count (c.id) == 0)
                droppedBase[c.id] = c.before;
        }
        history.pop_front();
    }
    return history.back().id;
}

int PatchApplier::apply (const std::vector<ToolResult::Change>& changes)
{
    // Comes before the values are read: it starts ramps back to the applied values, and
    // headingValue then reports those instead of the auditioned ones.
    endAudition();
    UndoEntry entry;
    for (const auto& change : changes)
    {
        auto* p = find (change.id);
        if (p == nullptr || ! std::isfinite (change.value))
            continue;
        // The round trip through 0 to 1 records the value the parameter can really take: with a
        // range of 0 to 10, a requested 12 is stored as 10.
        const auto target = (double) p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->convertTo0to1 ((float) change.value)));
        // A later value for the same ID replaces the earlier one.
        auto same = std::find_if (entry.changes.begin(), entry.changes.end(), [&] (const Change& c) { return c.id == change.id; });
        // Erased even if the later value turns out to change nothing: at 5, the requests 7 and
        // then 5 leave no change for this ID.
        if (same != entry.changes.end())
            entry.changes.erase (same);
        const auto current = headingValue (change.id, *p);
        if (std::abs (target - current) >= sameValue)
            entry.changes.push_back ({ change.id, current, target });
    }
    if (entry.changes.empty())
        return 0;

    // Copied out before the entry is moved into the history.
    Targets targets;
    for (const auto& c : entry.changes)
        targets.emplace_back (c.id, c.after);
    const auto id = record (std::move (entry));
    startRamps (targets);
    return id;
}

int PatchApplier::applyWithAction (const juce::StringArray& ids, const std::function<void()>& action)
{
    endAudition();
    // A ramp still running would overwrite what action sets, and the first snapshot would catch a
    // value halfway.
    finishAll();
    const auto before = snapshotValues (parameters, ids);
    if (action)
        action();
    const auto after = snapshotValues (parameters, ids);

    UndoEntry entry;
    for (const auto& id : ids)
    {
        const auto* b = before.getVarPointer (id);
        const auto* a = after.getVarPointer (id);
        // Skips IDs without a parameter and repeated IDs, so an entry holds one change per
        // parameter.
        if (b == nullptr || a == nullptr || entry.touches (id))
            continue;
        if (std::abs ((double) *a - (double) *b) > sameValue)
            entry.changes.push_back ({ id, (double) *b, (double) *a });
    }
    if (entry.changes.empty())
        return 0;
    // No ramps here, as action has already put the values in place.
    return record (std::move (entry));
}

int PatchApplier::applyLook (const ToolResult& result)
{
    if (! result.ok || result.kind != ToolResult::setUi || host == nullptr)
        return 0;

    UndoEntry entry;
    bool changed = false;
    const auto aspect = [&] (const juce::String& wanted, juce::String current, juce::String& before, juce::String& after,
                             void (UiHost::*set) (const juce::String&)) {
        // An empty wish means the aspect was not asked for. Its after text then stays empty, which
        // undo reads as nothing to restore.
        if (wanted.isEmpty() || wanted == current)
            return;
        before = current;
        after = wanted;
        (host->*set) (wanted);
        changed = true;
    };
    aspect (result.theme, host->theme(), entry.themeBefore, entry.themeAfter, &UiHost::setTheme);
    aspect (result.textSize, host->textSize(), entry.textSizeBefore, entry.textSizeAfter, &UiHost::setTextSize);
    aspect (result.language, host->language(), entry.languageBefore, entry.languageAfter, &UiHost::setLanguage);
    return changed ? record (std::move (entry)) : 0;
}

bool PatchApplier::changedByNewerApplied (const juce::String& id, int entryId) const
{
    for (const auto& e : history)
        if (e.id > entryId && ! e.undone && e.touches (id))
            return true;
    return false;
}

double PatchApplier::settledValue (const juce::String& id, const std::vector<int>& skip) const
{
    // Searches from the newest applied entry back, then the dropped base, then the oldest before
    // value. With A taking 1 to 2 and B 2 to 3, skipping B gives 2 and skipping both gives 1.
    for (auto e = history.rbegin(); e != history.rend(); ++e)
        if (! e->undone && ! contains (skip, e->id))
            for (const auto& c : e->changes)
                if (c.id == id)
                    return c.after;
    if (const auto base = droppedBase.find (id); base != droppedBase.end())
        return base->second;
    for (const auto& e : history)
        for (const auto& c : e.changes)
            if (c.id == id)
                return c.before;
    auto* p = find (id);
    return p != nullptr ? valueOf (*p) : 0.0;
}

bool PatchApplier::undo (int id)
{
    auto* entry = entryWithId (id);
    if (entry == nullptr || entry->undone)
        return false;
    endAudition();
    // Set before the targets are worked out, so that settledValue and changedByNewerApplied no
    // longer count this entry.
    entry->undone = true;

    // A parameter that a newer applied entry changed keeps that change; the others go back to what
    // the entries still applied give them.
    Targets targets;
    for (const auto& c : entry->changes)
        if (! changedByNewerApplied (c.id, id))
            targets.emplace_back (c.id, settledValue (c.id, {}));
    if (! targets.empty())
        startRamps (targets);

    if (host != nullptr)
    {
        if (entry->themeAfter.isNotEmpty())
            host->setTheme (entry->themeBefore);
        if (entry->textSizeAfter.isNotEmpty())
            host->setTextSize (entry->textSizeBefore);
        if (entry->languageAfter.isNotEmpty())
            host->setLanguage (entry->languageBefore);
    }
    return true;
}

std::vector<int> PatchApplier::latestGroup (const std::vector<int>& ids) const
{
    std::vector<int> wanted;
    for (auto id : ids)
    {
        // An ID of 0 is what the apply methods return when nothing changed, so it is passed over
        // rather than treated as unknown.
        if (id == 0 || contains (wanted, id))
            continue;
        const auto found = std::find_if (history.begin(), history.end(), [id] (const UndoEntry& e) { return e.id == id; });
        if (found == history.end() || found->undone)
            return {};
        // Entries that only changed the look have nothing to play and do not count towards the
        // group.
        if (! found->changes.empty())
            wanted.push_back (id);
    }
    std::vector<int> group;
    // Walks back from the newest entry. If 4 and 6 change parameters and 5 only the look, {6, 4}
    // gives {4, 6}, while {4} gives nothing because 6 is met first. A newer undone entry with
    // parameter changes blocks the group too.
    for (auto e = history.rbegin(); e != history.rend() && group.size() < wanted.size(); ++e)
    {
        if (e->changes.empty())
            continue;
        if (! contains (wanted, e->id))
            return {};
        group.insert (group.begin(), e->id);
    }
    return group.size() == wanted.size() ? group : std::vector<int>();
}

bool PatchApplier::isLatestPatch (const std::vector<int>& ids) const
{
    return ! latestGroup (ids).empty();
}

juce::StringArray PatchApplier::parametersOf (const std::vector<int>& ids) const
{
    juce::StringArray names;
    for (const auto& e : history)
        if (contains (ids, e.id))
            for (const auto& c : e.changes)
                names.addIfNotAlreadyThere (c.id);
    return names;
}

void PatchApplier::toggleAudition (const std::vector<int>& ids)
{
    auto group = latestGroup (ids);
    if (group.empty())
        return;
    // Both lists are oldest first without repeats, so the same card matches in whatever order its
    // IDs were passed.
    if (group == auditionIds)
    {
        endAudition();
        return;
    }
    endAudition();

    // Skipping the whole group gives the values from before it, while the entries themselves stay
    // marked as applied.
    Targets targets;
    for (const auto& id : parametersOf (group))
        targets.emplace_back (id, settledValue (id, group));
    startRamps (targets);
    auditionIds = std::move (group);
    auditionStart = clock();
    if (autoStartTimer && ! isTimerRunning())
        startTimer (timerMs);
}

void PatchApplier::endAudition()
{
    if (auditionIds.empty())
        return;
    // Cleared before the ramps start, so isAuditioning is already false for anything that runs
    // during them.
    const auto group = std::move (auditionIds);
    auditionIds.clear();
    Targets targets;
    for (const auto& id : parametersOf (group))
        targets.emplace_back (id, settledValue (id, {}));
    if (! targets.empty())
        startRamps (targets);
}
} // namespace assistant
