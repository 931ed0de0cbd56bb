/*
 * Keeps a take's edit within its rules while it is changed, and carries it to and from
 * "take.json". The setters sort, limit, merge or cut their lists, and fromVar feeds silences,
 * regions, note entries and comps through the same setters, so a damaged file ends up under the
 * same rules as an edit made in the program. toVar omits many values that are at their defaults
 * and the readers fill in the same defaults, so both sides must change together. sameAs and save
 * both work from toVar. The fade functions at the end turn spans and regions into gains at a
 * sample position.
 */
#include "takes/TakeEdit.h"
#include "platform/Files.h"
#include "platform/SafePaths.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double minimumLength = 0.02; // seconds
constexpr juce::int64 maxTakeJsonBytes = 16 * 1024 * 1024;

bool isJsonNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

// A strict number: only a JSON number counts, anything else gives the fallback.
double strictNumber (const juce::var& object, const char* name, double fallback)
{
    const auto v = object.getProperty (name, {});
    return isJsonNumber (v) && std::isfinite ((double) v) ? (double) v : fallback;
}

float clampedFloat (double v, double low, double high) { return (float) juce::jlimit (low, high, v); }

// Exact comparison is wanted: -1 marks a transition that isn't set, and an entry counts as default
// only if it changes nothing.
bool isDefault (const TakeEdit::NoteEdit& n)
{
    return n.pitchShiftCents == 0.0f && n.centerCorrection == 0.0f && n.driftCorrection == 0.0f && n.vibratoScale == 1.0f
           && n.transitionInMs == -1.0f && n.transitionOutMs == -1.0f && n.formantCents == 0.0f && n.gainDb == 0.0f;
}

bool isDefault (const TakeEdit::NoteTime& t) { return t.shiftMs == 0.0f && t.stretch == 1.0f; }

// Replaces or inserts by id in a list sorted by id; an entry at its defaults removes the id.
template <typename Entry>
void setById (std::vector<Entry>& list, const Entry& entry)
{
    // The binary search needs ids in rising order, which inserting at the found place keeps. With
    // ids 2, 5 and 9, an entry 7 goes before 9, and a 5 at its defaults leaves 2 and 9.
    auto at = std::lower_bound (list.begin(), list.end(), entry.id, [] (const Entry& e, int id) { return e.id < id; });
    const bool found = at != list.end() && at->id == entry.id;
    if (isDefault (entry))
    {
        if (found)
            list.erase (at);
        return;
    }
    if (found)
        *at = entry;
    else
        list.insert (at, entry);
}

template <typename Entry>
const Entry* findById (const std::vector<Entry>& list, int id)
{
    // The pointer goes into the list itself and stops being valid once the list changes.
    auto at = std::lower_bound (list.begin(), list.end(), id, [] (const Entry& e, int i) { return e.id < i; });
    return at != list.end() && at->id == id ? &*at : nullptr;
}

template <typename Entry>
void sortByStart (std::vector<Entry>& list)
{
    std::stable_sort (list.begin(), list.end(), [] (const Entry& a, const Entry& b) { return a.start < b.start; });
}

// The parts of [start, end] outside [a, b] that are long enough, with the item's own values.
template <typename Item>
void keepOutside (std::vector<Item>& kept, const Item& item, double a, double b)
{
    if (a >= item.end || b <= item.start)
    {
        kept.push_back (item);
        return;
    }
    // Cutting 2 to 3 out of 1 to 5 keeps 1 to 2 and 3 to 5. A remainder under 0.02 s is dropped,
    // and an item wholly inside [a, b] leaves nothing.
    if (a > item.start && a - item.start >= minimumLength)
    {
        auto before = item;
        before.end = a;
        kept.push_back (before);
    }
    if (b < item.end && item.end - b >= minimumLength)
    {
        auto after = item;
        after.start = b;
        kept.push_back (after);
    }
}

juce::var objectVar() { return juce::var (new juce::DynamicObject()); }

void put (juce::var& object, const char* name, const juce::var& value) { object.getDynamicObject()->setProperty (name, value); }

// Only a JSON object is written (a juce::var array passes for an object too).
void putObject (juce::var& object, const char* name, const juce::var& value)
{
    if (isJsonObject (value))
        put (object, name, value);
}

juce::var numberList (const std::vector<double>& values)
{
    juce::Array<juce::var> list;
    for (auto v : values)
        list.add (v);
    return list;
}

// Numeric elements only, raised to at least 0, sorted, exact duplicates removed.
std::vector<double> timeList (const juce::var& value)
{
    std::vector<double> times;
    if (const auto* list = value.getArray())
        for (const auto& v : *list)
            if (isJsonNumber (v) && std::isfinite ((double) v))
                times.push_back (std::max (0.0, (double) v));
    std::sort (times.begin(), times.end());
    // unique removes neighbours only, so the sort has to come first.
    times.erase (std::unique (times.begin(), times.end()), times.end());
    return times;
}

juce::var jsonObjectOrVoid (const juce::var& value) { return isJsonObject (value) ? value : juce::var(); }

const juce::Array<juce::var>& elementsOf (const juce::var& value)
{
    // One shared empty list lets callers loop over a missing or wrongly typed value. Otherwise the
    // reference points into value, which must outlive its use.
    static const juce::Array<juce::var> none;
    const auto* list = value.getArray();
    return list != nullptr ? *list : none;
}

juce::var noteEditVar (const TakeEdit::NoteEdit& n)
{
    auto o = objectVar();
    put (o, "id", n.id);
    // Each field stands beside its default and is written only when they differ. These defaults
    // must equal the fallbacks in noteEditFrom, or an omitted field would read back changed.
    const std::pair<const char*, std::pair<float, float>> fields[] = {
        { "pitchShiftCents", { n.pitchShiftCents, 0.0f } }, { "centerCorrection", { n.centerCorrection, 0.0f } },
        { "driftCorrection", { n.driftCorrection, 0.0f } }, { "vibratoScale", { n.vibratoScale, 1.0f } },
        { "transitionInMs", { n.transitionInMs, -1.0f } },  { "transitionOutMs", { n.transitionOutMs, -1.0f } },
        { "formantCents", { n.formantCents, 0.0f } },       { "gainDb", { n.gainDb, 0.0f } },
    };
    for (const auto& [name, value] : fields)
        if (value.first != value.second)
            put (o, name, (double) value.first);
    return o;
}

TakeEdit::NoteEdit noteEditFrom (const juce::var& o)
{
    TakeEdit::NoteEdit n;
    n.id = jsonInt (o, "id", 0);
    n.pitchShiftCents = clampedFloat (strictNumber (o, "pitchShiftCents", 0.0), -2400.0, 2400.0);
    n.centerCorrection = clampedFloat (strictNumber (o, "centerCorrection", 0.0), 0.0, 100.0);
    n.driftCorrection = clampedFloat (strictNumber (o, "driftCorrection", 0.0), 0.0, 100.0);
    n.vibratoScale = clampedFloat (strictNumber (o, "vibratoScale", 1.0), 0.0, 2.0);
    const auto transition = [&] (const char* name) {
        const auto ms = strictNumber (o, name, -1.0);
        // Negative values become -1, the mark for not set, before the limits apply: -5 gives -1, 0
        // stays 0 and 800 gives 500.
        return ms < 0.0 ? -1.0f : clampedFloat (ms, 0.0, 500.0);
    };
    n.transitionInMs = transition ("transitionInMs");
    n.transitionOutMs = transition ("transitionOutMs");
    n.formantCents = clampedFloat (strictNumber (o, "formantCents", 0.0), -1200.0, 1200.0);
    n.gainDb = clampedFloat (strictNumber (o, "gainDb", 0.0), -24.0, 12.0);
    return n;
}

juce::var regionVar (const TakeEdit::Region& r)
{
    auto o = objectVar();
    put (o, "start", r.start);
    put (o, "end", r.end);
    const std::pair<const char*, float> fields[] = {
        { "voiceDb", r.voiceDb }, { "musicDb", r.musicDb }, { "reverbSend", r.reverbSend }, { "echoSend", r.echoSend }
    };
    for (const auto& [name, value] : fields)
        if (value != 0.0f)
            put (o, name, (double) value);
    return o;
}

juce::var noteTimeVar (const TakeEdit::NoteTime& t)
{
    auto o = objectVar();
    put (o, "id", t.id);
    if (t.shiftMs != 0.0f)
        put (o, "shiftMs", (double) t.shiftMs);
    if (t.stretch != 1.0f)
        put (o, "stretch", (double) t.stretch);
    return o;
}

juce::var compVar (const TakeEdit::Comp& c)
{
    auto o = objectVar();
    put (o, "file", c.file);
    put (o, "at", c.at);
    put (o, "start", c.start);
    put (o, "end", c.end);
    put (o, "fadeMs", (double) c.fadeMs);
    put (o, "source", c.source);
    // Left out when false, which is what compFrom assumes for a missing punch; fadeMs is written
    // even at its default.
    if (c.punch)
        put (o, "punch", true);
    return o;
}

TakeEdit::Comp compFrom (const juce::var& o)
{
    TakeEdit::Comp c;
    c.file = jsonString (o, "file", {});
    c.at = jsonInt64 (o, "at", 0);
    c.start = std::max (0.0, jsonDouble (o, "start", 0.0));
    c.end = std::max (0.0, jsonDouble (o, "end", 0.0));
    c.fadeMs = clampedFloat (jsonDouble (o, "fadeMs", 20.0), 1.0, 200.0);
    c.source = jsonString (o, "source", {});
    c.punch = jsonBool (o, "punch", false);
    return c;
}

template <typename Entry, typename ToVar>
juce::var listVar (const std::vector<Entry>& list, ToVar&& toVar)
{
    juce::Array<juce::var> out;
    for (const auto& e : list)
        out.add (toVar (e));
    return out;
}
} // namespace

// Region gains, master and music don't count here, so toVar has to test them on its own.
bool TakeEdit::hasRenderEdits() const
{
    return ! noteEdits.empty() || ! noteSplits.empty() || ! noteMerges.empty() || isJsonObject (chain)
           || isJsonObject (cleanup) || hasRegionSends() || ! noteTimes.empty() || ! comps.empty();
}

bool TakeEdit::hasRegionSends() const
{
    return std::any_of (regions.begin(), regions.end(), [] (const Region& r) { return r.reverbSend > 0.0f || r.echoSend > 0.0f; });
}

bool TakeEdit::isSilenced (double a, double b) const
{
    // A single span has to cover the whole of [a, b]. Spans are not added up, so the test relies
    // on addSilence joining those that touch. The 1e-6 s absorbs rounding at the edges.
    return std::any_of (silences.begin(), silences.end(),
                        [&] (const Span& s) { return s.start <= a + 1e-6 && b - 1e-6 <= s.end; });
}

const TakeEdit::NoteEdit* TakeEdit::findNoteEdit (int id) const { return findById (noteEdits, id); }
const TakeEdit::NoteTime* TakeEdit::findNoteTime (int id) const { return findById (noteTimes, id); }

void TakeEdit::addSilence (double start, double end)
{
    start = std::max (start, 0.0);
    if (! (end - start >= minimumLength)) // also refuses NaN
        return;
    std::vector<Span> result;
    for (const auto& span : silences)
    {
        if (start > span.end || end < span.start)
            result.push_back (span);
        else
        {
            // The new span swallows those it meets or touches: adding 2 to 3.5 to the spans 1 to 2
            // and 3 to 4 gives 1 to 4. One pass is enough while the old spans lie apart, because
            // growing over one can't reach another.
            start = std::min (start, span.start);
            end = std::max (end, span.end);
        }
    }
    result.push_back ({ start, end });
    sortByStart (result);
    // Beyond the limit the whole change is dropped and the old list stays.
    if (result.size() <= maxSilences)
        silences = std::move (result);
}

void TakeEdit::removeSilence (double a, double b)
{
    std::vector<Span> result;
    for (const auto& span : silences)
        keepOutside (result, span, a, b);
    if (result.size() <= maxSilences)
        silences = std::move (result);
}

void TakeEdit::setRegion (const Region& r)
{
    const double a = std::max (r.start, 0.0), b = r.end;
    if (! (b - a >= minimumLength))
        return;
    std::vector<Region> result;
    // The new region wins where it overlaps older ones, which are cut around it: 4 to 6 set inside
    // 0 to 10 leaves 0 to 4, 4 to 6 and 6 to 10. With values of 0 it just clears that stretch.
    for (const auto& existing : regions)
        keepOutside (result, existing, a, b);
    // Kept only when a value is not 0 once limited: a region that changes nothing would not read back.
    const Region limited { a, b, juce::jlimit (-24.0f, 12.0f, r.voiceDb), juce::jlimit (-24.0f, 12.0f, r.musicDb),
                           juce::jlimit (0.0f, 100.0f, r.reverbSend), juce::jlimit (0.0f, 100.0f, r.echoSend) };
    if (limited.voiceDb != 0.0f || limited.musicDb != 0.0f || limited.reverbSend != 0.0f || limited.echoSend != 0.0f)
        result.push_back (limited);
    sortByStart (result);
    if (result.size() <= maxRegions)
        regions = std::move (result);
}

void TakeEdit::setNoteEdit (const NoteEdit& edit) { setById (noteEdits, edit); }
void TakeEdit::setNoteTime (const NoteTime& time) { setById (noteTimes, time); }

void TakeEdit::addComp (const Comp& c)
{
    // A file that is not a plain path inside the take folder could point the render anywhere.
    if (! (c.start < c.end) || ! mirel::platform::isSafeRelativePath (c.file))
        return;
    // Overlapping comps go as a whole instead of being cut as regions are: a new 3 to 5 removes 2
    // to 4, while 5 to 6 only touches it and stays.
    comps.erase (std::remove_if (comps.begin(), comps.end(),
                                 [&] (const Comp& other) { return c.start < other.end && other.start < c.end; }),
                 comps.end());
    comps.push_back (c);
    sortByStart (comps);
}

juce::var TakeEdit::toVar() const
{
    // Version 2 is written only when the fields put after the early return are empty, so returning
    // there loses nothing. A new field of that kind has to be part of this test.
    const bool v3 = hasRenderEdits() || ! regions.empty() || isJsonObject (master) || isJsonObject (music);
    auto o = objectVar();
    put (o, "version", v3 ? 3 : 2);
    put (o, "in", in);
    put (o, "out", out);
    put (o, "fadeIn", fadeIn);
    put (o, "fadeOut", fadeOut);
    put (o, "lineGainDb", juce::Array<juce::var> { (double) lineGainDb[0], (double) lineGainDb[1] });
    put (o, "lineMuted", juce::Array<juce::var> { lineMuted[0], lineMuted[1] });
    put (o, "normalize", normalize);
    put (o, "targetLufs", (double) targetLufs);
    put (o, "silences", listVar (silences, [] (const Span& s) { return juce::var (juce::Array<juce::var> { s.start, s.end }); }));
    if (! v3)
        return o;
    put (o, "noteEdits", listVar (noteEdits, noteEditVar));
    put (o, "noteSplits", numberList (noteSplits));
    put (o, "noteMerges", numberList (noteMerges));
    putObject (o, "chain", chain);
    putObject (o, "cleanup", cleanup);
    if (! regions.empty())
        put (o, "regions", listVar (regions, regionVar));
    putObject (o, "master", master);
    putObject (o, "music", music);
    if (! noteTimes.empty())
        put (o, "noteTimes", listVar (noteTimes, noteTimeVar));
    if (! comps.empty())
        put (o, "comps", listVar (comps, compVar));
    return o;
}

TakeEdit TakeEdit::fromVar (const juce::var& v)
{
    TakeEdit d;
    if (! isJsonObject (v))
        return d;
    // The version isn't looked at: fields are read if present, and a missing or wrongly typed one
    // gets its default.
    d.in = std::max (0.0, strictNumber (v, "in", 0.0));
    d.out = std::max (0.0, strictNumber (v, "out", 0.0));
    d.fadeIn = juce::jlimit (0.0, 30.0, strictNumber (v, "fadeIn", 0.0));
    d.fadeOut = juce::jlimit (0.0, 30.0, strictNumber (v, "fadeOut", 0.0));
    const auto& gains = elementsOf (v["lineGainDb"]);
    for (int i = 0; i < std::min (2, gains.size()); ++i)
        d.lineGainDb[(size_t) i] = clampedFloat (jsonNumber (gains.getReference (i), 0.0), -24.0, 12.0);
    const auto& mutes = elementsOf (v["lineMuted"]);
    for (int i = 0; i < std::min (2, mutes.size()); ++i)
        d.lineMuted[(size_t) i] = jsonTruth (mutes.getReference (i));
    d.normalize = jsonBool (v, "normalize", true);
    d.targetLufs = clampedFloat (strictNumber (v, "targetLufs", -11.0), -30.0, -6.0);
    for (const auto& pair : elementsOf (v["silences"]))
        if (pair.isArray() && pair.size() == 2)
            d.addSilence (jsonNumber (pair[0], 0.0), jsonNumber (pair[1], 0.0));
    // Among entries with the same id the later one wins, and a later one at its defaults removes
    // the earlier.
    for (const auto& o : elementsOf (v["noteEdits"]))
        if (isJsonObject (o))
            d.setNoteEdit (noteEditFrom (o));
    d.noteSplits = timeList (v["noteSplits"]);
    d.noteMerges = timeList (v["noteMerges"]);
    d.chain = jsonObjectOrVoid (v["chain"]);
    d.cleanup = jsonObjectOrVoid (v["cleanup"]);
    for (const auto& o : elementsOf (v["regions"]))
        if (isJsonObject (o))
            d.setRegion ({ jsonDouble (o, "start", 0.0), jsonDouble (o, "end", 0.0),
                           clampedFloat (jsonDouble (o, "voiceDb", 0.0), -24.0, 12.0),
                           clampedFloat (jsonDouble (o, "musicDb", 0.0), -24.0, 12.0),
                           clampedFloat (jsonDouble (o, "reverbSend", 0.0), 0.0, 100.0),
                           clampedFloat (jsonDouble (o, "echoSend", 0.0), 0.0, 100.0) });
    d.master = jsonObjectOrVoid (v["master"]);
    d.music = jsonObjectOrVoid (v["music"]);
    for (const auto& o : elementsOf (v["noteTimes"]))
        if (isJsonObject (o))
            d.setNoteTime ({ jsonInt (o, "id", 0), clampedFloat (jsonDouble (o, "shiftMs", 0.0), -2000.0, 2000.0),
                             clampedFloat (jsonDouble (o, "stretch", 1.0), 0.5, 2.0) });
    for (const auto& o : elementsOf (v["comps"]))
        if (isJsonObject (o))
            d.addComp (compFrom (o));
    return d;
}

double TakeEdit::effectiveOut (double length) const
{
    // The inner limit keeps the lower bound from passing length, which jlimit needs: in 7, out 8
    // and length 6 give 6. An out not after in means the end of the take, the same rule as in
    // keptRange.
    if (out > in)
        return juce::jlimit (juce::jlimit (0.0, length, in), length, out);
    return length;
}

double TakeEdit::lineGainLinear (int line) const
{
    const auto i = (size_t) juce::jlimit (0, 1, line);
    if (lineMuted[i] || lineGainDb[i] <= -100.0f)
        return 0.0;
    return std::pow (10.0, lineGainDb[i] / 20.0);
}

bool TakeEdit::sameAs (const TakeEdit& other) const
{
    // Compares the written form, so a value that toVar leaves out, such as a master that is no
    // JSON object, makes no difference.
    return writeJson (toVar(), JsonLayout::compact, 15) == writeJson (other.toVar(), JsonLayout::compact, 15);
}

TakeEdit TakeEdit::deepCopy() const
{
    auto copy = *this;
    // Copying a juce::var shares its object, so without the clones a change inside the copy's
    // chain would show in the original.
    for (auto* v : { &copy.chain, &copy.cleanup, &copy.master, &copy.music })
        *v = v->clone();
    return copy;
}

bool TakeEdit::save (const juce::File& takeFolder) const
{
    // writeFileAtomically would make a missing folder again.
    if (takeFolder == juce::File() || ! takeFolder.isDirectory())
        return false;
    return mirel::platform::writeFileAtomically (takeFolder.getChildFile ("take.json"),
                                                 writeJson (toVar(), JsonLayout::multiLine, 15, JsonLineEnd::crlf));
}

TakeEdit loadTakeEdit (const juce::File& takeFolder)
{
    if (takeFolder == juce::File())
        return {};
    const auto bytes = mirel::platform::readSmallRegularFile (takeFolder.getChildFile ("take.json"), maxTakeJsonBytes);
    juce::var parsed;
    // A missing, oversized or unparsable file gives the default edit, and the caller can't tell
    // these cases from an untouched take.
    if (! bytes || parseJsonSafely (*bytes, parsed).failed())
        return {};
    return TakeEdit::fromVar (parsed);
}

float sineFade (double x)
{
    if (x <= 0.0)
        return 0.0f;
    if (x >= 1.0)
        return 1.0f;
    // A quarter sine: 0.5 gives about 0.707, so a fade and its mirror image keep a constant total
    // power.
    return (float) std::sin (x * juce::MathConstants<double>::halfPi);
}

// Gain across a silenced span: 1 at its first sample, down to 0, and back to 1 at its last, with
// both ramps inside the span. For s 100, e 200 and ramp 20, p 110 gives about 0.707, 120 to 179
// give 0 and 199 gives 1.
float spanEdgeGain (juce::int64 p, juce::int64 s, juce::int64 e, juce::int64 ramp)
{
    const auto k = std::min ((e - s) / 2, ramp);
    if (k <= 0)
        return 0.0f;
    if (p < s + k)
        return sineFade ((double) (s + k - p) / (double) k);
    if (p >= e - k)
        return sineFade ((double) (p + k - e + 1) / (double) k);
    return 0.0f;
}

// Weight of a region at p, with raised-cosine edges centred on its bounds. With ramp 960 a long
// region has weight 0 at s - 480, 0.5 at s and 1 at s + 480. Two regions that share a bound
// therefore have weights adding up to 1 around it, if neither is shorter than the ramp.
float regionEdgeGain (juce::int64 p, juce::int64 s, juce::int64 e, juce::int64 ramp)
{
    auto h = ramp / 2;
    if (h < 2)
        h = 1;
    const auto w = 2 * h;
    const double pi = juce::MathConstants<double>::pi;
    // Too short for two full edges: a single cosine bump takes over, 1 at the centre, 0.5 at the
    // bounds and 0 one region length from the centre. At a length of w both forms agree, so the
    // weight doesn't jump as a region grows.
    if (e - s < w)
    {
        const double d = (double) p - ((double) s + (double) e) / 2.0;
        const double m = (double) std::max<juce::int64> (e - s, 1);
        return std::abs (d) < m ? (float) (0.5 + 0.5 * std::cos (pi * d / m)) : 0.0f;
    }
    const auto c = [pi] (double x) { return x <= 0.0 ? 0.0 : x >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos (pi * x); };
    const double rise = c ((double) (h + p - s) / (double) w);
    const double fall = c ((double) (h + p - e) / (double) w);
    return (float) (rise * (1.0 - fall));
}
