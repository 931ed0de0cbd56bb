/*
 * Checks the decisions behind rendering an edited voice, without rendering anything. A key stands
 * for the current edits, and an empty key means there are none. Keys holds three of them in order:
 * the last one rendered, the one running and the one that failed. nextStep and needsRender compare
 * the current key with these, and statusLine words the same state for the user. The remaining
 * tests cover the comparison of comps and the cleanup report.
 */
#include "takes/editor/VoiceRenderState.h"

#include "I18n.h"

#include <gtest/gtest.h>

using voicerender::Keys;
using voicerender::Step;

namespace
{
// Selects English for a test and again when it ends, even if an assertion returns early, so a test
// that switches to Vietnamese can't affect the next one.
struct English
{
    English() { i18n::setLanguage (true); }
    ~English() { i18n::setLanguage (true); }
};
} // namespace

TEST (VoiceRenderState, StepFollowsTheKeys)
{
    struct Case
    {
        Keys keys;
        const char* key;
        bool due, loaded, previewEdited;
        Step step;
        bool needsRender;
        const char* name;
    };
    // A render starts only for a key that is neither rendered, running nor failed, and only when
    // the edit is due and the take is loaded. A failed key isn't tried again until the edits
    // change it. With an empty key, a running render or an edited preview leads back to the
    // recorded voice, but a failure alone does nothing.
    const Case cases[] = {
        { {}, "k1", true, true, false, Step::start, true, "due edit starts" },
        { {}, "k1", false, true, false, Step::nothing, true, "edit waits for the pause" },
        { {}, "k1", true, false, false, Step::nothing, true, "not loaded waits" },
        { { "", "k1", "" }, "k1", true, true, false, Step::nothing, true, "running render kept" },
        { { "", "k1", "" }, "k2", true, true, false, Step::start, true, "newer edit supersedes" },
        { { "", "", "k1" }, "k1", true, true, false, Step::nothing, false, "failed key not retried" },
        { { "", "", "k1" }, "k2", true, true, false, Step::start, true, "new edit after failure renders" },
        { { "k1", "", "" }, "k1", true, true, true, Step::nothing, false, "current" },
        { { "k1", "k2", "" }, "k1", false, true, true, Step::dropRunning, false, "undo to rendered drops the running one" },
        { {}, "", true, true, false, Step::nothing, false, "no edits, recorded vocal" },
        { { "k1", "", "" }, "", false, true, true, Step::backToRecorded, false, "last edit removed after a render" },
        { { "k1", "", "k2" }, "", false, true, true, Step::backToRecorded, false, "last edit removed after a failure" },
        { { "", "k1", "" }, "", false, true, false, Step::backToRecorded, false, "last edit removed while rendering" },
        { {}, "", false, true, true, Step::backToRecorded, false, "edited file shown without a key" },
        { { "", "", "k1" }, "", true, true, false, Step::nothing, false, "failure alone, no render" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (voicerender::nextStep (c.key, c.keys, c.due, c.loaded, c.previewEdited), c.step);
        // needsRender ignores due and loaded: an edit still waiting for its pause already counts
        // as needing one.
        EXPECT_EQ (voicerender::needsRender (c.key, c.keys), c.needsRender);
    }
}

TEST (VoiceRenderState, StatusLinesInOrder)
{
    const English english;
    struct Case
    {
        bool pitch;
        const char* key;
        Keys keys;
        const char* error;
        float progress;
        bool previewEdited;
        const char* text;
        float shownProgress;
        bool isError;
    };
    // A running render comes before an older failure, and a failure is shown only while its key is
    // the current one. The percentage is cut, so 0.426 gives 42%. Only the pitch case also hands
    // out a progress value; -1 means there is none.
    const Case cases[] = {
        { false, "k1", { "", "k1", "" }, "", 0.426f, false, "Rendering the voice with this chain... 42%", -1.0f, false },
        { true, "k1", { "", "k1", "k0" }, "Cancelled", 0.5f, false, "Rendering the edited voice... 50%", 0.5f, false },
        { false, "k1", { "", "", "k1" }, "Can't write the edited vocal", 0.0f, false,
          "Can't render the edited voice: Can't write the edited vocal", -1.0f, true },
        { true, "k2", { "", "", "k1" }, "Can't write the edited vocal", 0.0f, false,
          "Edited: the voice is rendered when you pause", -1.0f, false },
        { false, "k2", { "k1", "", "" }, "", 0.0f, true, "Changed: the voice is rendered when you pause", -1.0f, false },
        { false, "k1", { "k1", "", "" }, "", 1.0f, true, "Playing the voice rendered with this chain", -1.0f, false },
        { true, "k1", { "k1", "", "" }, "", 1.0f, true, "Playing the edited voice", -1.0f, false },
        { true, "", {}, "", 0.0f, false, "Playing the voice as recorded", -1.0f, false },
        { false, "", { "", "", "k1" }, "Cancelled", 0.0f, false, "Playing the voice as recorded", -1.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto line = voicerender::statusLine (c.pitch, c.key, c.keys, c.error, c.progress, c.previewEdited);
        EXPECT_EQ (line.text, c.text);
        EXPECT_FLOAT_EQ (line.progress, c.shownProgress);
        EXPECT_EQ (line.error, c.isError);
    }
}

TEST (VoiceRenderState, VietnameseLineCarriesTheTranslatedError)
{
    const English restore;
    // The guard above restores English at the end.
    i18n::setLanguage (false);
    const auto line = voicerender::statusLine (false, "k1", { "", "", "k1" }, "Can't write the edited vocal", 0.0f, false);
    EXPECT_EQ (line.text, juce::String::fromUTF8 ("Không dựng được giọng đã sửa: Không ghi được giọng đã chỉnh"));
    // The error arrives as an English text and has to be translated as well as the sentence around
    // it.
    EXPECT_FALSE (line.text.contains ("write"));
}

TEST (VoiceRenderState, CompsDifferInAnyField)
{
    const TakeEdit::Comp base { "takes/b/Vocal (dry).wav", 4800, 0.1, 0.9, 20.0f, "b", false };
    // One change for each field of the comp, so a field left out of the comparison fails under its
    // own index. A new field needs an entry here.
    std::vector<std::function<void (TakeEdit::Comp&)>> changes = {
        [] (auto& c) { c.file = "takes/c/Vocal (dry).wav"; }, [] (auto& c) { c.at = 4801; },
        [] (auto& c) { c.start = 0.2; },                       [] (auto& c) { c.end = 1.0; },
        [] (auto& c) { c.fadeMs = 21.0f; },                    [] (auto& c) { c.source = "c"; },
        [] (auto& c) { c.punch = true; },
    };
    EXPECT_FALSE (voicerender::compsDiffer ({ base }, { base }));
    EXPECT_TRUE (voicerender::compsDiffer ({ base }, {}));
    // Lists of different length differ even when the comps in them are equal.
    EXPECT_TRUE (voicerender::compsDiffer ({ base }, { base, base }));
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE (i);
        // A new copy each round, so exactly one field differs from the base.
        auto other = base;
        changes[i] (other);
        EXPECT_TRUE (voicerender::compsDiffer ({ base }, { other }));
    }
}

TEST (VoiceRenderState, CleanupReportTable)
{
    const English restore;
    struct Case
    {
        const char* name;
        CleanupSettings settings;
        CleanupStats stats;
        bool english;
        const char* report;
    };
    // Only what was switched on is reported, so the first row stays empty despite its counts. A
    // negative reverb time counts as not found, and noise levels as low as -199.5 are left out.
    // Values are rounded: -61.6 becomes -62 and 0.46 s becomes 0.5.
    const Case cases[] = {
        { "nothing on", {}, { 0.8f, -60.0f, 3, 2, 1 }, true, "" },
        { "breaths only with a noise level", { 0.0f, 0.0f, -6.0f, false, false }, { -1.0f, -61.6f, 4, 0, 0 }, true,
          "Measured: background noise -62 dBFS, 4 breaths lowered" },
        { "dereverb without RT60", { 50.0f, 0.0f, 0.0f, false, false }, { -1.0f, -200.0f, 0, 0, 0 }, true,
          "Measured: no room reverb found" },
        { "every option", { 40.0f, 30.0f, -3.0f, true, true }, { 0.46f, -199.5f, 2, 5, 7 }, true,
          "Measured: room reverb about 0.5 s, 2 breaths lowered, 5 plosives, 7 clicks removed" },
        { "Vietnamese", { 40.0f, 30.0f, -3.0f, true, true }, { 0.46f, -48.2f, 2, 5, 7 }, false,
          "Đo được: vang phòng khoảng 0.5 giây, tiếng ồn nền -48 dBFS, đã giảm 2 tiếng thở, 5 âm bật hơi, "
          "đã bỏ 7 tiếng lách cách" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set for every row, since the table mixes both languages and a row must not inherit the
        // one before.
        i18n::setLanguage (c.english);
        EXPECT_EQ (voicerender::cleanupReport (c.settings, c.stats), juce::String::fromUTF8 (c.report));
    }
}
