/*
 * Checks how feedbacknotches::write and read carry the suppressor's saved notches into and out of
 * the FeedbackNotches child of a state tree. One test sends records through write, a serialised
 * blob and read; the others build trees by hand with notchChild and stateWith and look at what
 * write leaves or read returns. Only usable notches are stored, so they come back packed at the
 * front with default records behind them. Reading always gives four records, whatever the tree
 * holds.
 */
#include "FeedbackNotchesState.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
using Notch = FeedbackSuppressor::NotchState;

// A void var leaves its property out, so notchChild ({}, {}, {}) gives a child with no properties,
// while text is stored as text. One helper can thus build missing, numeric and wrongly typed
// values.
juce::ValueTree notchChild (const juce::var& hz, const juce::var& depth, const juce::var& width)
{
    juce::ValueTree n ("Notch");
    if (! hz.isVoid())
        n.setProperty ("hz", hz, nullptr);
    if (! depth.isVoid())
        n.setProperty ("depthDb", depth, nullptr);
    if (! width.isVoid())
        n.setProperty ("widthOct", width, nullptr);
    return n;
}

// ValueTree is a shared handle, so the nodes passed in become the children themselves, not copies.
// A node can have only one parent, so it should not be put into two states.
juce::ValueTree stateWith (std::initializer_list<juce::ValueTree> notches)
{
    juce::ValueTree state ("Parameters");
    juce::ValueTree child ("FeedbackNotches");
    for (const auto& n : notches)
        child.appendChild (n, nullptr);
    state.appendChild (child, nullptr);
    return state;
}
} // namespace

TEST (FeedbackNotchesState, RoundTripKeepsActiveNotchesInOrder)
{
    juce::ValueTree state ("Parameters");
    state.setProperty ("recordStems", 3, nullptr);
    state.appendChild (juce::ValueTree ("PresetReference"), nullptr);

    // The two records to be dropped sit between the two to be kept, so the 440 Hz notch goes in at
    // index 3 and must come back at index 1.
    const FeedbackSuppressor::SavedNotches in {
        Notch { 1250.5f, -9.0f, 0.07f, 1, 1 },
        Notch { 3000.0f, -6.0f, 0.1f, 0, 0 },   // inactive: not stored
        Notch { 0.0f, -6.0f, 0.1f, 0, 1 },      // no frequency: not stored
        Notch { 440.0f, -18.0f, 0.05f, 0, 1 },
    };
    feedbacknotches::write (state, in);
    feedbacknotches::write (state, in);   // replaces, never duplicates

    // PresetReference was there first and keeps index 0, which puts the single notch child at
    // index 1.
    ASSERT_EQ (state.getNumChildren(), 2);
    const auto child = state.getChild (1);
    EXPECT_TRUE (child.hasType ("FeedbackNotches"));
    ASSERT_EQ (child.getNumChildren(), 2);
    EXPECT_TRUE (child.getChild (0).getProperty ("hz").isDouble());
    EXPECT_EQ ((int) state["recordStems"], 3);

    // Through the saved blob, as the processor stores it.
    juce::MemoryOutputStream blob;
    state.writeToStream (blob);
    const auto restored = juce::ValueTree::readFromData (blob.getData(), blob.getDataSize());
    const auto out = feedbacknotches::read (restored);

    EXPECT_FLOAT_EQ (out[0].hz, 1250.5f);
    EXPECT_FLOAT_EQ (out[0].depthDb, -9.0f);
    EXPECT_FLOAT_EQ (out[0].widthOct, 0.07f);
    EXPECT_FLOAT_EQ (out[1].hz, 440.0f);
    EXPECT_FLOAT_EQ (out[1].depthDb, -18.0f);
    for (int i : { 0, 1 })
        EXPECT_TRUE (out[(size_t) i].active && out[(size_t) i].saved) << i;
    // The slots behind the stored notches hold defaults, and the default width is 0.1, not 0.
    for (int i : { 2, 3 })
    {
        EXPECT_FALSE (out[(size_t) i].active) << i;
        EXPECT_FALSE (out[(size_t) i].saved) << i;
        EXPECT_EQ (out[(size_t) i].hz, 0.0f);
        EXPECT_EQ (out[(size_t) i].widthOct, 0.1f);
    }
}

TEST (FeedbackNotchesState, OnlyEmptyRecordsLeaveAnEmptyChild)
{
    auto state = stateWith ({ notchChild (1000.0, -6.0, 0.1) });
    // The 1000 Hz notch must go although nothing takes its place, and the child itself stays, just
    // without children.
    feedbacknotches::write (state, FeedbackSuppressor::SavedNotches {});
    const auto child = state.getChildWithName ("FeedbackNotches");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ (child.getNumChildren(), 0);
    EXPECT_EQ (state.getNumChildren(), 1);
    for (const auto& n : feedbacknotches::read (state))
        EXPECT_FALSE (n.active);
}

TEST (FeedbackNotchesState, ReadsBadValuesAsEmptyOrClamped)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The numbers are what read should return, also for a record that is not active: 100 Hz comes
    // back as 100, only switched off.
    struct Case
    {
        const char* what;
        juce::ValueTree notch;
        bool active;
        float hz, depth, width;
    };
    // Depth is held to -18..0, so -30 becomes -18 and +6 becomes 0, which is no cut and leaves the
    // notch inactive. Infinite values turn into the defaults instead of the nearest limit: a depth
    // of -inf gives 0, not -18. Text that is no number reads as 0, so "wide" gives width 0,
    // whereas a missing width gives 0.1.
    const Case cases[] = {
        { "in range", notchChild (1000.0, -6.0, 0.08), true, 1000, -6, 0.08f },
        { "lowest frequency", notchChild (120.0, -3.0, 0.1), true, 120, -3, 0.1f },
        { "highest frequency", notchChild (20000.0, -3.0, 0.1), true, 20000, -3, 0.1f },
        { "too low", notchChild (100.0, -6.0, 0.1), false, 100, -6, 0.1f },
        { "too high", notchChild (20001.0, -6.0, 0.1), false, 20001, -6, 0.1f },
        { "no cut", notchChild (1000.0, 0.0, 0.1), false, 1000, 0, 0.1f },
        { "boost", notchChild (1000.0, 6.0, 0.1), false, 1000, 0, 0.1f },
        { "too deep", notchChild (1000.0, -30.0, 0.1), true, 1000, -18, 0.1f },
        { "width not clamped here", notchChild (1000.0, -6.0, 0.4), true, 1000, -6, 0.4f },
        { "missing values", notchChild ({}, {}, {}), false, 0, 0, 0.1f },
        { "text", notchChild ("loud", "deep", "wide"), false, 0, 0, 0 },
        { "numeric text", notchChild ("900", "-4.5", "0.06"), true, 900, -4.5f, 0.06f },
        { "infinite frequency", notchChild (inf, -6.0, 0.1), false, 0, -6, 0.1f },
        { "infinite depth", notchChild (1000.0, -inf, 0.1), false, 1000, 0, 0.1f },
        { "infinite width", notchChild (1000.0, -6.0, inf), true, 1000, -6, 0.1f },
    };
    for (const auto& c : cases)
    {
        const auto out = feedbacknotches::read (stateWith ({ c.notch }));
        EXPECT_EQ (out[0].active != 0, c.active) << c.what;
        // The tree has no property for this flag; read sets it for a child it takes, even one it
        // finds inactive.
        EXPECT_EQ (out[0].saved, 1) << c.what;
        EXPECT_FLOAT_EQ (out[0].hz, c.hz) << c.what;
        EXPECT_FLOAT_EQ (out[0].depthDb, c.depth) << c.what;
        EXPECT_FLOAT_EQ (out[0].widthOct, c.width) << c.what;
    }
}

TEST (FeedbackNotchesState, ReadsOnlyTheFirstFourChildrenOfAnyType)
{
    auto state = stateWith ({ notchChild (500.0, -3.0, 0.1), notchChild (600.0, -3.0, 0.1), notchChild (700.0, -3.0, 0.1),
                              notchChild (800.0, -3.0, 0.1), notchChild (900.0, -3.0, 0.1) });
    state.getChildWithName ("FeedbackNotches").getChild (1).setProperty ("note", "renamed", nullptr);
    juce::ValueTree odd ("Other");
    odd.setProperty ("hz", 650.0, nullptr);
    odd.setProperty ("depthDb", -6.0, nullptr);
    auto child = state.getChildWithName ("FeedbackNotches");
    // Puts 650 in the place of 700, giving 500, 600, 650, 800, 900. Slots go by position and not
    // by type, so the "Other" child fills slot 2, and 900 at index 4 is left out.
    child.removeChild (2, nullptr);
    child.addChild (odd, 2, nullptr);

    const auto out = feedbacknotches::read (state);
    const float expectHz[] = { 500, 600, 650, 800 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (out[(size_t) i].hz, expectHz[i]) << i;
        EXPECT_TRUE (out[(size_t) i].active) << i;
    }

    // No child at all: four empty records.
    for (const auto& n : feedbacknotches::read (juce::ValueTree ("Parameters")))
        EXPECT_TRUE (! n.active && n.hz == 0.0f && n.depthDb == 0.0f && n.widthOct == 0.1f && ! n.saved);
}
