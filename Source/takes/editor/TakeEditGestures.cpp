/*
 * Changes a TakeEdit for the editor's handles, playhead points, Reset and noise clean-up, and
 * formats the times and gains shown with it. The trim functions read the present range through
 * keptRange, move a point or a fade, and finish with cutFades so that the fades fit what is left.
 * No undo step is made and nothing is saved here; both stay with the caller.
 */
#include "takes/editor/TakeEditGestures.h"

#include <cmath>

namespace takegestures
{
juce::String formatTakeTime (double seconds, bool tenths)
{
    // The negated test also turns NaN into 0; together with the cap below it keeps the integer
    // casts in range.
    if (! (seconds > 0.0))
        seconds = 0.0;
    seconds = std::min (seconds, 1.0e9);
    // Tenths counted on the tenths grid, so that 6.1 (6.09999...) shows as 6.1.
    const auto count = (juce::int64) std::floor (seconds * 10.0 + 1.0e-6);
    const auto whole = tenths ? count / 10 : (juce::int64) seconds;
    const int h = (int) (whole / 3600), m = (int) ((whole / 60) % 60), s = (int) (whole % 60);
    auto text = h > 0 ? juce::String::formatted ("%d:%02d:%02d", h, m, s)
                      : juce::String::formatted ("%02d:%02d", (int) (whole / 60), s);
    if (tenths)
        text << "." << (int) (count % 10);
    return text;
}

juce::String formatSeconds (double seconds)
{
    if (! (seconds > 0.0))
        seconds = 0.0;
    const auto count = (juce::int64) std::floor (std::min (seconds, 1.0e9) * 10.0 + 1.0e-6);
    return juce::String (count / 10) + "." + juce::String ((int) (count % 10));
}

juce::String formatGainDb (double db)
{
    // A value such as -0.04 rounds to "-0.0" and is shown without its sign. The minus here is the
    // plain hyphen, unlike in formatDb.
    const auto value = juce::String (db, 1);
    return (db >= 0.05 ? "+" : "") + (value == "-0.0" ? juce::String ("0.0") : value) + " dB";
}

juce::String keepValuesTogether (const juce::String& text)
{
    const auto nb = juce::String::charToString ((juce::juce_wchar) 0x00a0);
    return text.replace ("% - %", "%" + nb + "-" + nb + "%").replace ("% (%", "%" + nb + "(%").replace ("% s", "%" + nb + "s");
}

std::pair<double, double> keptRange (const TakeEdit& edit, double length)
{
    length = std::max (length, 0.0);
    const double start = juce::jlimit (0.0, length, edit.in);
    return { start, std::max (start, edit.effectiveOut (length)) };
}

void cutFades (TakeEdit& edit, double length)
{
    const auto [start, end] = keptRange (edit, length);
    const double kept = end - start;
    edit.fadeIn = juce::jlimit (0.0, kept, edit.fadeIn);
    // The fade-in has priority: 3 s kept with two fades of 2 s leaves 2 s and 1 s.
    edit.fadeOut = juce::jlimit (0.0, kept - edit.fadeIn, edit.fadeOut);
}

void dragHandle (TakeEdit& edit, Handle handle, double t, double length)
{
    const auto [start, end] = keptRange (edit, length);
    switch (handle)
    {
        case Handle::inLine: edit.in = juce::jlimit (0.0, std::max (0.0, end - 0.5), t); break;
        // The inner min keeps the lower limit from passing the upper one: with the start at 9.8 of
        // 10 s the out point goes to 10, not 10.3.
        case Handle::outLine: edit.out = juce::jlimit (std::min (start + 0.5, length), std::max (length, 0.0), t); break;
        case Handle::fadeIn:
            edit.fadeIn = t < start ? 0.0 : std::min (t - start, std::max (end - start - edit.fadeOut, 0.0));
            break;
        case Handle::fadeOut:
            edit.fadeOut = t > end ? 0.0 : std::min (end - t, std::max (end - start - edit.fadeIn, 0.0));
            break;
    }
    cutFades (edit, length);
}

void setInAt (TakeEdit& edit, double position, double length)
{
    // Read before edit.in changes, because keptRange depends on it.
    const double end = keptRange (edit, length).second;
    edit.in = position < 0.0 ? 0.0 : std::max (0.0, std::min (position, end - 0.5));
    edit.out = end;
    cutFades (edit, length);
}

void setOutAt (TakeEdit& edit, double position, double length)
{
    const double start = keptRange (edit, length).first;
    edit.out = juce::jlimit (std::min (start + 0.5, length), std::max (length, 0.0), position);
    cutFades (edit, length);
}

TakeEdit freshEdit()
{
    TakeEdit e;
    e.normalize = true;
    e.targetLufs = -11.0f;
    return e;
}

NoiseSilencing silenceStretches (const TakeEdit& edit, const std::vector<std::pair<double, double>>& stretches)
{
    NoiseSilencing r { edit };
    for (const auto& [a, b] : stretches)
    {
        r.result.addSilence (a, b);
        // The state after the attempt decides, so a stretch that left the list unchanged can count
        // as added. Overlapping stretches count in full: 1 to 3 s and 2 to 4 s, both silenced,
        // give 4 s.
        if (r.result.isSilenced (a, b))
        {
            ++r.added;
            r.addedSeconds += b - a;
        }
        else
            ++r.refused;
    }
    const auto& before = edit.silences;
    const auto& after = r.result.silences;
    r.changed = before.size() != after.size();
    // The loop runs only with equal sizes, since it indexes both lists by i.
    for (size_t i = 0; ! r.changed && i < before.size(); ++i)
        r.changed = before[i].start != after[i].start || before[i].end != after[i].end;
    return r;
}
} // namespace takegestures
