/*
 * Checks the texts for the virtual camera's states, in a long form with title, body and action and
 * a short form with body, status and two actions. The two tables hold the expected English texts,
 * and shown() passes them through the same translation as the code under test, so one table serves
 * both languages. The language therefore has to be set before a row is compared. The second test
 * covers the other side of the contract: a state without texts returns false and leaves the
 * caller's record alone.
 */
#include "ui/live/VirtualCameraTexts.h"
#include "I18n.h"

#include <gtest/gtest.h>

using mrlive::VirtualCameraShortText;
using mrlive::VirtualCameraStateText;

namespace
{
const char* const outputWindowTail = "Turn on **Output window** and add it in your live app with **Window capture**.";

// One expected long text. For state 1 the installing flag chooses between two rows; states 10 and
// 12 are listed with the flag set and still give their own texts.
struct LongRow
{
    int state;
    bool installing;
    const char *title, *body, *action;
    int actionKind, attention;
};

// One expected short text. It has no installing flag and no title, and state 1 has no row here.
struct ShortRow
{
    int state;
    const char *body, *status, *primary, *secondary;
    int primaryKind;
};

// An empty action goes with kind 0, and both rows with a button have kind 2.
const LongRow longRows[] = {
    { 1, true, "Installing...", "", "", 0, 0 },
    { 1, false, "Not installed", "Turn it on to install Mirel Camera.", "", 0, 0 },
    { 9, false, "Not available on this Windows",
      "This version of Windows cannot run Mirel Camera. Turn on **Output window** and add it in your live app with **Window capture**.",
      "", 0, 1 },
    { 10, true, "Not available on ARM computers",
      "Mirel Camera does not run on Windows on ARM yet. Turn on **Output window** and add it in your live app with **Window capture**.",
      "", 0, 1 },
    { 11, false, "Needs repair", "Some Mirel Camera files are missing or blocked, often by an antivirus. Repair puts them back.",
      "Repair", 2, 1 },
    { 12, true, "Not running", "Mirel Camera is set up but not running, so live apps do not see it. Start puts it back.", "Start", 2, 1 },
};

// In 9 and 10 the output window is the primary action, with kind 0 and no second button. In 11 and
// 12 the repair or start comes first, with kind 2, and the output window moves to second place.
const ShortRow shortRows[] = {
    { 9, "This version of Windows cannot run Mirel Camera. Turn on **Output window** and add it in your live app with **Window capture**.",
      "Mirel Camera cannot run on this computer.", "Use the output window", "", 0 },
    { 10, "Mirel Camera does not run on Windows on ARM yet. Turn on **Output window** and add it in your live app with **Window capture**.",
      "Mirel Camera cannot run on this computer.", "Use the output window", "", 0 },
    { 11, "Some Mirel Camera files are missing or blocked, often by an antivirus. Repair puts them back.", "Mirel Camera needs repair.",
      "Repair", "Use the output window", 2 },
    { 12, "Mirel Camera is set up but not running, so live apps do not see it. Start puts it back.", "Mirel Camera is not running.",
      "Start", "Use the output window", 2 },
};

// Translates at the time of the call, so the result follows the language set last. An empty text
// stays empty and is not looked up.
juce::String shown (const char* english)
{
    return *english == 0 ? juce::String() : TRANS (english);
}
} // namespace

TEST (VirtualCameraTexts, EveryStateByItsTableInBothLanguages)
{
    for (const bool english : { true, false })
    {
        SCOPED_TRACE (english ? "English" : "Vietnamese");
        i18n::applyTranslation (english);
        for (const auto& row : longRows)
        {
            SCOPED_TRACE ("state " + juce::String (row.state) + (row.installing ? " installing" : ""));
            VirtualCameraStateText texts;
            ASSERT_TRUE (mrlive::virtualCameraStateTexts (row.state, row.installing, texts));
            EXPECT_EQ (texts.title, shown (row.title));
            EXPECT_EQ (texts.body, shown (row.body));
            EXPECT_EQ (texts.action, shown (row.action));
            EXPECT_EQ (texts.actionKind, row.actionKind);
            EXPECT_EQ (texts.attention, row.attention);
            // Both sides of the comparisons above use the same translation, so a missing one would
            // leave English on both and still pass. This check catches that.
            if (! english)
                EXPECT_NE (texts.title, juce::String (row.title)) << "translated";
        }
        for (const auto& row : shortRows)
        {
            SCOPED_TRACE ("short " + juce::String (row.state));
            VirtualCameraShortText texts;
            ASSERT_TRUE (mrlive::virtualCameraShortTexts (row.state, texts));
            EXPECT_EQ (texts.body, shown (row.body));
            EXPECT_EQ (texts.status, shown (row.status));
            EXPECT_EQ (texts.primaryAction, shown (row.primary));
            EXPECT_EQ (texts.secondaryAction, shown (row.secondary));
            EXPECT_EQ (texts.primaryActionKind, row.primaryKind);
            if (! english)
                EXPECT_NE (texts.status, juce::String (row.status)) << "translated";

            // The short body of 9 and 10 is the long one's.
            VirtualCameraStateText longTexts;
            // Runs for 11 and 12 too, whose short and long bodies are also the same.
            mrlive::virtualCameraStateTexts (row.state, false, longTexts);
            EXPECT_EQ (texts.body, longTexts.body);
        }
    }
    // The language is shared by the whole process, so English is put back for the check below and
    // for later tests.
    i18n::applyTranslation (true);
    VirtualCameraStateText texts;
    mrlive::virtualCameraStateTexts (9, false, texts);
    EXPECT_TRUE (texts.body.endsWith (outputWindowTail)) << "the bold marks the kit draws";
}

TEST (VirtualCameraTexts, StatesWithoutTextsLeaveTheRecordAsItWas)
{
    // The "installing" row leaves the fields it does not name.
    VirtualCameraStateText kept;
    // Filled with values that no table row uses, so that a field left alone can be told from one
    // that was written.
    kept.body = "old body";
    kept.action = "old action";
    kept.actionKind = 7;
    kept.attention = 5;
    ASSERT_TRUE (mrlive::virtualCameraStateTexts (1, true, kept));
    EXPECT_EQ (kept.title, "Installing...");
    // The body is emptied on purpose, while the action, its kind and the attention level stay as
    // the caller had them.
    EXPECT_EQ (kept.body, "") << "installing says nothing more";
    EXPECT_EQ (kept.action, "old action");
    EXPECT_EQ (kept.actionKind, 7);
    EXPECT_EQ (kept.attention, 5);

    // States between and around those in the table, including a negative one. Each is tried with
    // both values of the flag, since installing must not give texts to a state that has none.
    for (const int state : { 0, 2, 3, 5, 6, 8, 13, -1 })
    {
        SCOPED_TRACE (state);
        for (const bool installing : { false, true })
        {
            VirtualCameraStateText texts;
            texts.title = "title";
            texts.attention = 3;
            EXPECT_FALSE (mrlive::virtualCameraStateTexts (state, installing, texts));
            EXPECT_EQ (texts.title, "title");
            // The fields not set above must still have their defaults, so nothing was half written
            // before the false.
            EXPECT_TRUE (texts.body.isEmpty() && texts.action.isEmpty());
            EXPECT_EQ (texts.actionKind, 0);
            EXPECT_EQ (texts.attention, 3);
        }
    }
    // State 1 is in this list although it has long texts: the short form does not cover it.
    for (const int state : { 0, 1, 3, 5, 13 })
    {
        SCOPED_TRACE (state);
        VirtualCameraShortText texts;
        texts.status = "status";
        EXPECT_FALSE (mrlive::virtualCameraShortTexts (state, texts));
        EXPECT_EQ (texts.status, "status");
        EXPECT_TRUE (texts.body.isEmpty() && texts.primaryAction.isEmpty() && texts.secondaryAction.isEmpty());
        EXPECT_EQ (texts.primaryActionKind, 0);
    }
}
