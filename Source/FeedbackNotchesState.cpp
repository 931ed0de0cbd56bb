/*
 * Converts the suppressor's fixed array of notch records to a child tree of the plug-in state and
 * back. Writing skips unusable records, so the rest close up and their array positions are not
 * kept. Reading fills the array from the front and marks each record it finds as saved, even one
 * whose values leave it inactive.
 */
#include "FeedbackNotchesState.h"

#include <cmath>

namespace feedbacknotches
{
namespace
{
const juce::Identifier childType ("FeedbackNotches");
const juce::Identifier notchType ("Notch");
const juce::Identifier hzId ("hz");
const juce::Identifier depthId ("depthDb");
const juce::Identifier widthId ("widthOct");

// A value that is not a finite number reads as the default.
float readNumber (const juce::ValueTree& tree, const juce::Identifier& id, float fallback)
{
    const auto& v = tree.getProperty (id);
    if (v.isVoid() || v.isUndefined())
        return fallback;
    // A tree restored from XML holds its values as text, which this conversion parses.
    const double d = (double) v;
    return std::isfinite (d) ? (float) d : fallback;
}
} // namespace

void write (juce::ValueTree& state, const FeedbackSuppressor::SavedNotches& notches)
{
    juce::ValueTree child (childType);
    for (const auto& n : notches)
    {
        // The negated comparison also rejects NaN, which a test for hz <= 0 would let through.
        if (! n.active || ! (n.hz > 0.0f))
            continue;
        juce::ValueTree notch (notchType);
        notch.setProperty (hzId, (double) n.hz, nullptr);
        notch.setProperty (depthId, (double) n.depthDb, nullptr);
        notch.setProperty (widthId, (double) n.widthOct, nullptr);
        child.appendChild (notch, nullptr);
    }

    // The old child has to go first: the look-up by name returns the first match, so a later read
    // would find the old notches.
    const auto existing = state.getChildWithName (childType);
    if (existing.isValid())
        state.removeChild (existing, nullptr);
    state.appendChild (child, nullptr);
}

FeedbackSuppressor::SavedNotches read (const juce::ValueTree& state)
{
    FeedbackSuppressor::SavedNotches out {};
    for (auto& n : out)
        n = { 0.0f, 0.0f, 0.1f, 0, 0 };

    const auto child = state.getChildWithName (childType);
    // A missing child is an invalid tree with no children, so the count is 0 and the empty records
    // stand.
    const int count = juce::jmin (child.getNumChildren(), (int) out.size());
    for (int i = 0; i < count; ++i)
    {
        const auto notch = child.getChild (i);
        auto& n = out[(size_t) i];
        n.hz = readNumber (notch, hzId, 0.0f);
        n.depthDb = juce::jlimit (FeedbackSuppressor::maxDepthDb, 0.0f, readNumber (notch, depthId, 0.0f));
        n.widthOct = readNumber (notch, widthId, 0.1f);
        n.saved = 1;
        // Judged after the clamp: a stored depth of +3 dB has become 0 and leaves the record
        // inactive, as does 100 Hz at -6 dB.
        n.active = (n.hz >= 120.0f && n.hz <= 20000.0f && n.depthDb < 0.0f) ? 1 : 0;
    }
    return out;
}
} // namespace feedbacknotches
