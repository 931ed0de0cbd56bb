/*
 * Builds a catalogue of studio presets from received JSON, treating each field as possibly
 * missing, mistyped or out of range. parseCatalog starts from the built-in rows, lays matching
 * entries over them and collects the online presets in a sorted list. Numbers go through
 * applyValues and the key table, texts through cleanReceivedText. A bad entry is skipped on its
 * own; only a bad outer structure rejects the whole catalogue.
 */
#include "presets/ServerPresets.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace serverpresets
{
namespace
{
constexpr int maxKeyLength = 40, maxNameLength = 40, maxDescriptionLength = 240;

// Strings and booleans do not count, although juce::var would convert them: "5" and true are both
// refused.
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

// An integer in 0..INT_MAX, else nothing (no double-to-int overflow).
std::optional<int> readRevision (const juce::var& v)
{
    if (! isNumber (v))
        return std::nullopt;
    const double d = v;
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // floor test refuses fractions such as 3.5.
    if (! (d >= 0.0 && d <= (double) INT_MAX) || d != std::floor (d))
        return std::nullopt;
    return (int) d;
}

// Never fails, because a bad sort value should not cost the preset its place in the list: anything
// but a finite number counts as 0. Fractions are cut towards zero (2.9 gives 2) and huge values
// stop at the int limits before the cast.
int readSort (const juce::var& v)
{
    if (! isNumber (v))
        return 0;
    const double d = v;
    if (! std::isfinite (d))
        return 0;
    return (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, std::trunc (d));
}

int leadingNumber (const juce::String& part)
{
    long long n = 0;
    for (auto c : part)
    {
        if (c < '0' || c > '9')
            break;
        // Capped at each digit, so a long run of digits stays at INT_MAX and cannot overflow: one
        // more step from there still fits a long long.
        n = std::min (n * 10 + (c - '0'), (long long) INT_MAX);
    }
    return (int) n;
}

bool isKeyChar (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}
} // namespace

Catalog Catalog::fresh()
{
    Catalog c;
    c.builtins.reserve (builtinStudioPresets.size());
    // Slot i belongs to row i of builtinStudioPresets; parseCatalog uses the row number of a name
    // match as the index into these slots.
    for (const auto& row : builtinStudioPresets)
        c.builtins.push_back ({ row, {}, {}, false });
    return c;
}

// Links JSON keys to record members and their limits. Each row sets exactly one member pointer:
// intField when choice is true, floatField otherwise. applyValues dereferences by that flag, so a
// new row must keep to it, and an optional row must be a float row. The "eq" keys count from 0 but
// the members from 2, so "eq0" sets eq2Gain.
const std::vector<ValueKey>& presetValueKeyTable()
{
    using P = BuiltinStudioPreset;
    static const std::vector<ValueKey> table {
        { "tune", 0, 100, false, false, &P::tuneAmount, nullptr },
        { "tuneMode", 0, 3, true, false, nullptr, &P::tuneMode },
        { "retune", 1, 400, false, true, &P::retuneSpeed, nullptr },
        { "humanize", 0, 100, false, true, &P::humanize, nullptr },
        { "flex", 0, 100, false, true, &P::flexTune, nullptr },
        { "vibrato", 0, 100, false, true, &P::vibrato, nullptr },
        { "lowCut", 20, 300, false, false, &P::lowCutHz, nullptr },
        { "eq0", -6, 6, false, false, &P::eq2Gain, nullptr },
        { "eq1", -6, 6, false, false, &P::eq3Gain, nullptr },
        { "eq2", -6, 6, false, false, &P::eq4Gain, nullptr },
        { "eq3", -6, 6, false, false, &P::eq5Gain, nullptr },
        { "eq4", -6, 6, false, false, &P::eq6Gain, nullptr },
        { "deEss", 0, 100, false, false, &P::deEss, nullptr },
        { "comp", 0, 100, false, false, &P::comp, nullptr },
        { "compMode", 0, 3, true, false, nullptr, &P::compMode },
        { "reverb", 0, 70, false, false, &P::reverbMix, nullptr },
        { "reverbMode", 0, 3, true, false, nullptr, &P::reverbMode },
        { "shortRev", 0, 40, false, true, &P::shortReverb, nullptr },
        { "echo", 0, 40, false, true, &P::echo, nullptr },
    };
    return table;
}

// Parts are compared as numbers, so "1.10" is newer than "1.9". An index past the last part yields
// an empty string and thus 0, which makes "2.1" equal to "2.1.0"; a fourth part is ignored.
int compareAppVersions (const juce::String& a, const juce::String& b)
{
    const auto pa = juce::StringArray::fromTokens (a.trim(), ".", {});
    const auto pb = juce::StringArray::fromTokens (b.trim(), ".", {});
    for (int i = 0; i < 3; ++i)
    {
        const int x = leadingNumber (pa[i]), y = leadingNumber (pb[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Keys that are absent or hold an unusable value leave the record's member as it was, so the
// caller's starting record supplies the defaults.
void applyValues (BuiltinStudioPreset& record, const juce::var& values)
{
    auto* object = values.getDynamicObject();
    if (object == nullptr)
        return;
    for (const auto& k : presetValueKeyTable())
    {
        const auto& v = object->getProperty (k.key);
        if (! isNumber (v))
            continue;
        const double d = v;
        if (! std::isfinite (d))
            continue;
        // For optional keys a negative number is a value of its own, stored as -1, and must be
        // caught before clamping: "retune" with -5 gives -1, but with 0 it is clamped to 1.
        if (k.optional && d < 0.0)
        {
            record.*k.floatField = -1.0f;
            continue;
        }
        const double clamped = juce::jlimit ((double) k.min, (double) k.max, d);
        if (k.choice)
            record.*k.intField = (int) std::nearbyint (clamped);
        else
            record.*k.floatField = (float) clamped;
    }
}

// Control characters count as blanks, so "a", a tab and "b" give "a b". A blank is only remembered
// and is written when a visible character follows, which drops blanks at both ends.
juce::String cleanReceivedText (const juce::String& text, int maxLength)
{
    juce::String out;
    out.preallocateBytes (juce::jmin ((size_t) maxLength * 4 + 4, text.getNumBytesAsUTF8()));
    int length = 0;
    bool pendingBlank = false;
    for (auto c : text)
    {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == ' ')
        {
            pendingBlank = length > 0;
            continue;
        }
        if (pendingBlank)
        {
            // The blank needs room for a character after it, otherwise the text would end in a
            // blank: with maxLength 3, "ab cd" becomes "ab".
            if (length + 1 >= maxLength)
                break;
            out += ' ';
            ++length;
            pendingBlank = false;
        }
        if (length >= maxLength)
            break;
        out += juce::String::charToString (c);
        ++length;
    }
    return out;
}

std::optional<Catalog> parseCatalog (const juce::var& root, const juce::String& programVersion, juce::var* catalogObject)
{
    const auto& wrapped = root.getProperty ("catalog", {});
    const juce::var& c = wrapped.isObject() ? wrapped : root;
    // The array stays alive through the object behind c, although getProperty returned a
    // temporary.
    const auto* presets = c.getProperty ("presets", {}).getArray();
    const auto rev = readRevision (c.getProperty ("rev", {}));
    if (! c.isObject() || presets == nullptr || ! rev)
        return std::nullopt;

    auto catalog = Catalog::fresh();
    catalog.rev = *rev;
    for (const auto& element : *presets)
    {
        if (! element.isObject())
            continue;
        const auto minVersion = element.getProperty ("min_app_version", {}).toString().trim();
        // An entry meant for newer programs is passed over, not treated as an error, so one
        // catalogue can serve several versions.
        if (minVersion.isNotEmpty() && compareAppVersions (programVersion, minVersion) < 0)
            continue;

        const auto key = element.getProperty ("key", {}).toString();
        const auto& hiddenValue = element.getProperty ("hidden", {});
        // Only a JSON true hides a preset; 1 or "true" does not.
        const bool hidden = hiddenValue.isBool() && (bool) hiddenValue;
        const auto descVi = cleanReceivedText (element.getProperty ("desc_vi", {}).toString(), maxDescriptionLength);
        const auto descEn = cleanReceivedText (element.getProperty ("desc_en", {}).toString(), maxDescriptionLength);

        if (! key.startsWith ("online:"))
        {
            // Without the "online:" prefix the key must equal a built-in name exactly, case
            // included; an unknown name is ignored. If a name occurs twice, the later entry's
            // values are laid over the earlier ones, while its descriptions and hidden flag
            // replace them.
            for (size_t row = 0; row < builtinStudioPresets.size(); ++row)
                if (key == juce::String::fromUTF8 (builtinStudioPresets[row].name))
                {
                    auto& slot = catalog.builtins[row];
                    applyValues (slot.values, element.getProperty ("values", {}));
                    slot.descriptionVi = descVi;
                    slot.descriptionEn = descEn;
                    slot.hidden = hidden;
                    break;
                }
            continue;
        }

        OnlinePreset p;
        p.key = key.fromFirstOccurrenceOf ("online:", false, false);
        p.nameVi = cleanReceivedText (element.getProperty ("name_vi", {}).toString(), maxNameLength);
        p.nameEn = cleanReceivedText (element.getProperty ("name_en", {}).toString(), maxNameLength);
        // Names are cut to their limit, but a key that is too long is refused, since a shortened
        // key would identify a different preset.
        if (p.key.isEmpty() || p.key.length() > maxKeyLength || p.nameVi.isEmpty() || p.nameEn.isEmpty())
            continue;
        bool keyOk = true;
        for (auto ch : p.key)
            keyOk = keyOk && isKeyChar (ch);
        if (! keyOk)
            continue;
        // The first accepted entry with a key wins. Entries refused above were never added, so
        // they do not block a later valid one.
        if (std::any_of (catalog.online.begin(), catalog.online.end(), [&] (const OnlinePreset& o) { return o.key == p.key; }))
            continue;
        p.descriptionVi = descVi;
        p.descriptionEn = descEn;
        // The first built-in row supplies the values the entry leaves out. Its name and
        // description are blanked because an online preset carries its own texts.
        p.values = builtinStudioPresets[0];
        p.values.name = "";
        p.values.description = "";
        applyValues (p.values, element.getProperty ("values", {}));
        p.sort = readSort (element.getProperty ("sort", {}));
        p.hidden = hidden;
        catalog.online.push_back (std::move (p));
    }

    std::stable_sort (catalog.online.begin(), catalog.online.end(), [] (const OnlinePreset& a, const OnlinePreset& b) {
        if (a.sort != b.sort)
            return a.sort < b.sort;
        // Equal sort values fall back to the key. Keys are unique by now, so the order does not
        // depend on the order of the received entries.
        return std::strcmp (a.key.toRawUTF8(), b.key.toRawUTF8()) < 0;
    });
    // Written only on success; after a refusal the caller's object is unchanged.
    if (catalogObject != nullptr)
        *catalogObject = c;
    return catalog;
}
} // namespace serverpresets
