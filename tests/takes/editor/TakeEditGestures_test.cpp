/*
 * Checks the plain functions behind the take editor's gestures and texts: formatting times and
 * gains, breaking the status line, moving the in and out lines and the fades, and silencing found
 * stretches. The dragging and playhead functions change the TakeEdit they are given, while
 * silenceStretches returns a new one beside its counts. After a move the fades must still fit in
 * the kept range, and the kept range stays at least half a second long.
 */
#include "takes/editor/TakeEditGestures.h"

#include "ui/TextMeasure.h"

#include <gtest/gtest.h>

using namespace takegestures;

TEST (TakeEditGestures, TimeAndGainTexts)
{
    // Tenths are cut off, not rounded: 59.99 shows 00:59.9 and doesn't run over into the next
    // minute. Hours appear from 3600 s on, and negative times show as zero. A double holds 6.1 and
    // 0.3 slightly below their decimal value, so cutting the exact value would show 00:06.0 and
    // 00:00.2.
    const std::tuple<double, bool, const char*> times[] = {
        { -3.0, true, "00:00.0" },    { 0.0, false, "00:00" },       { 59.99, true, "00:59.9" },
        { 61.25, false, "01:01" },    { 61.25, true, "01:01.2" },    { 3599.95, true, "59:59.9" },
        { 3600.0, false, "1:00:00" }, { 3725.5, true, "1:02:05.5" }, { 36000.0, false, "10:00:00" },
        { 6.1, true, "00:06.1" },     { 4.2, true, "00:04.2" },      { 0.3, true, "00:00.3" },
    };
    for (const auto& [t, tenths, expected] : times)
        EXPECT_EQ (formatTakeTime (t, tenths), expected) << t;
    // NaN has to be caught before it becomes a whole number, as that conversion is undefined in
    // C++.
    EXPECT_EQ (formatTakeTime (std::nan (""), true), "00:00.0");

    // Lengths beside those times fall on the same tenths: a 0.35 s cut is 0.3 s and 00:00.3.
    const std::pair<double, const char*> lengths[] = {
        { 0.35, "0.3" }, { 0.563, "0.5" }, { 6.1, "6.1" }, { 0.0, "0.0" }, { -2.0, "0.0" }, { 125.99, "125.9" },
    };
    for (const auto& [t, expected] : lengths)
    {
        EXPECT_EQ (formatSeconds (t), expected) << t;
        // Compares the last digit of both texts, for example ".3" from "0.3" with the end of
        // "00:00.3", so a length and a time can't disagree on the tenth.
        EXPECT_TRUE (formatTakeTime (t, true).endsWith (juce::String (expected).fromLastOccurrenceOf (".", true, false))) << t;
    }
    EXPECT_EQ (formatSeconds (std::nan ("")), "0.0");

    // The sign goes by the rounded value: 0.049 and -0.04 both show "0.0 dB" with neither plus nor
    // minus, while 0.05 rounds up to "+0.1 dB".
    const std::pair<double, const char*> gains[] = {
        { 0.0, "0.0 dB" }, { 0.049, "0.0 dB" }, { 0.05, "+0.1 dB" }, { 3.0, "+3.0 dB" },
        { -0.04, "0.0 dB" }, { -6.5, "-6.5 dB" }, { 12.0, "+12.0 dB" },
    };
    for (const auto& [db, expected] : gains)
        EXPECT_EQ (formatGainDb (db), expected) << db;
}

// The status line as the editor breaks it: at every width that takes two lines, each value stays
// whole on one line, and the first line is as long as fits.
TEST (TakeEditGestures, StatusValuesStayWholeWhereTheLineBreaks)
{
    const juce::Font font (12.5f);
    // The no-break space. breakLine must not split there, which is how a value of several words
    // stays on one line.
    const auto nb = juce::String::charToString ((juce::juce_wchar) 0x00a0);
    // Status texts as the editor fills them, and the values in them.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "Keeps %from% - %to% (%length%)   Selected %from% - %to% (%length% s)   Space: play it, M: silence, Esc: clear",
          { "00:04.2 - 00:06.1 (00:01)", "00:04.2 - 00:06.1 (1.9 s)" } },
        { "Keeps %from% - %to% (%length%)   fade %in% s / %out% s   Drag on the waveform to select.",
          { "00:04.2 - 00:06.1 (00:01)", "1.5 s", "2.0 s" } },
        { "Giữ %from% - %to% (%length%)   Đã chọn %from% - %to% (%length% s)   Space: phát, M: tắt tiếng, Esc: bỏ chọn",
          { "00:04.2 - 00:06.1 (00:01)", "00:04.2 - 00:06.1 (1.9 s)" } },
    };
    // The length followed by a no-break space and "s" is replaced first, because the selection's
    // length is in seconds (1.9) and the kept length is a time (00:01). The other way round, the
    // general %length% would take both.
    const auto fill = [nb] (const juce::String& t) {
        return t.replace ("%length%" + nb + "s", "1.9" + nb + "s").replace ("%from%", "00:04.2").replace ("%to%", "00:06.1")
            .replace ("%length%", "00:01").replace ("%in%", "1.5").replace ("%out%", "2.0");
    };
    for (const auto& [raw, values] : cases)
    {
        // The spaces are tied together in the raw text, before the values are filled in; fill
        // counts on the no-break space that this puts before the "s".
        const auto text = fill (keepValuesTogether (juce::String::fromUTF8 (raw)));
        const float full = font.getStringWidthFloat (text);
        // Starts a little above half the full width, where two lines are enough, and goes a few
        // pixels past the full width to cover the unbroken line as well.
        for (float width = full * 0.5f + 8.0f; width < full + 4.0f; width += 1.0f)
        {
            const auto [first, rest] = textmeasure::breakLine (text, font, width);
            EXPECT_EQ (rest.isEmpty(), width >= full) << width;
            EXPECT_LE (font.getStringWidthFloat (first), width) << width;
            // The space at the break is dropped, so the digits are compared instead: all of them,
            // in order, must be found across the two lines, with none lost or repeated.
            EXPECT_EQ ((first + " " + rest).trim().retainCharacters ("0123456789"), text.retainCharacters ("0123456789"));
            for (const auto& value : values)
            {
                const auto kept = value.replace (" ", nb);
                EXPECT_TRUE (first.contains (kept) || rest.contains (kept)) << value << " at " << width << ": " << first << " | " << rest;
            }
            // Nothing more of the rest would have fitted on the first line.
            const auto longer = text.substring (0, text.length() - rest.length()) + rest.upToFirstOccurrenceOf (" ", false, false);
            // The longer line is the first one plus the next word of the rest. A value held
            // together by no-break spaces counts as one word here, so its whole width has to be
            // too much.
            if (rest.isNotEmpty())
            {
                EXPECT_GT (font.getStringWidthFloat (longer), width) << width;
            }
        }
    }
    // No break that fits: cut at the first space; no space at all: the whole text.
    EXPECT_EQ (textmeasure::breakLine ("Selected 00:04.2", font, 10.0f), std::make_pair (juce::String ("Selected"), juce::String ("00:04.2")));
    EXPECT_EQ (textmeasure::breakLine ("Selected", font, 10.0f).second, "");
}

TEST (TakeEditGestures, DragsKeepTheirLimitsAndCutTheFades)
{
    // An out of 0 means that none is set and the take's end counts. The want fields hold the edit
    // after the drag.
    struct Case
    {
        const char* what;
        double in, out, fadeIn, fadeOut;
        Handle handle;
        double t;
        double wantIn, wantOut, wantFadeIn, wantFadeOut;
    };
    // A 20 s take.
    const Case cases[] = {
        { "in past the out line", 2, 10, 0, 0, Handle::inLine, 15, 9.5, 10, 0, 0 },
        { "in before the take", 2, 10, 0, 0, Handle::inLine, -4, 0, 10, 0, 0 },
        { "in with no out set", 2, 0, 0, 0, Handle::inLine, 30, 19.5, 0, 0, 0 },
        { "out before the in line", 2, 10, 0, 0, Handle::outLine, 1, 2, 2.5, 0, 0 },
        { "out past the take", 2, 10, 0, 0, Handle::outLine, 40, 2, 20, 0, 0 },
        { "fade-in far right meets the fade-out", 2, 10, 0, 3, Handle::fadeIn, 19, 2, 10, 5, 3 },
        { "fade-in before the start", 2, 10, 1, 0, Handle::fadeIn, 1, 2, 10, 0, 0 },
        { "fade-out far left meets the fade-in", 2, 10, 2, 0, Handle::fadeOut, 0.5, 2, 10, 2, 6 },
        { "fade-out after the end", 2, 10, 0, 2, Handle::fadeOut, 12, 2, 10, 0, 0 },
        { "in moved in cuts the fades", 2, 10, 5, 3, Handle::inLine, 6, 6, 10, 4, 0 },
    };
    for (const auto& c : cases)
    {
        TakeEdit e;
        e.in = c.in, e.out = c.out, e.fadeIn = c.fadeIn, e.fadeOut = c.fadeOut;
        dragHandle (e, c.handle, c.t, 20.0);
        EXPECT_DOUBLE_EQ (e.in, c.wantIn) << c.what;
        EXPECT_DOUBLE_EQ (e.out, c.wantOut) << c.what;
        EXPECT_DOUBLE_EQ (e.fadeIn, c.wantFadeIn) << c.what;
        EXPECT_DOUBLE_EQ (e.fadeOut, c.wantFadeOut) << c.what;
        // keptRange turns an unset out into the take's end, so the sum of the fades can be checked
        // in the same way for every case. The small margin allows for rounding.
        const auto [start, end] = keptRange (e, 20.0);
        EXPECT_LE (e.fadeIn + e.fadeOut, end - start + 1e-12) << c.what;
    }
}

TEST (TakeEditGestures, InAndOutAtThePlayhead)
{
    TakeEdit e;
    setInAt (e, 0.0, 30.0);
    EXPECT_EQ (e.in, 0.0);
    EXPECT_EQ (e.out, 30.0); // the end written out
    // The out line is at 30 from the call before, so the in line stops at 29.5.
    setInAt (e, 29.9, 30.0);
    EXPECT_DOUBLE_EQ (e.in, 29.5);
    setInAt (e, -1.0, 30.0);
    EXPECT_EQ (e.in, 0.0);
    e.in = 10.0;
    setOutAt (e, 4.0, 30.0);
    EXPECT_DOUBLE_EQ (e.out, 10.5);
    setOutAt (e, 99.0, 30.0);
    EXPECT_DOUBLE_EQ (e.out, 30.0);
    // Too long on purpose for the range that follows: with 10 to 20 kept, the fade-in of 15 is cut
    // to 10 and the fade-out of 9 to 0.
    e.fadeIn = 15.0, e.fadeOut = 9.0;
    setOutAt (e, 20.0, 30.0);
    EXPECT_DOUBLE_EQ (e.fadeIn, 10.0);
    EXPECT_DOUBLE_EQ (e.fadeOut, 0.0);
}

TEST (TakeEditGestures, FreshEditKeepsNothing)
{
    TakeEdit e = freshEdit();
    // Comparing with a default TakeEdit alone would not notice a changed default, so the values
    // are also checked one by one below.
    EXPECT_TRUE (e.sameAs (TakeEdit {}));
    EXPECT_TRUE (e.normalize);
    EXPECT_FLOAT_EQ (e.targetLufs, -11.0f);
    EXPECT_TRUE (e.silences.empty());
    // Normalizing is on in a fresh edit, yet it does not count as a render edit.
    EXPECT_FALSE (e.hasRenderEdits());
}

TEST (TakeEditGestures, NoiseStretchesCountOnlyWhatWasSilenced)
{
    TakeEdit e;
    e.addSilence (1.0, 2.0);
    // The first stretch overlaps the silence from 1 to 2 and merges with it into 1 to 2.5; the
    // other two stand alone.
    std::vector<std::pair<double, double>> found { { 1.5, 2.5 }, { 5.0, 6.0 }, { 8.0, 8.4 } };
    const auto first = silenceStretches (e, found);
    EXPECT_TRUE (first.changed);
    EXPECT_EQ (first.added, 3); // the merged one counts
    EXPECT_EQ (first.refused, 0);
    // 1.0 + 1.0 + 0.4: the merged stretch counts with its whole length, including the half second
    // that was silent already.
    EXPECT_NEAR (first.addedSeconds, 2.4, 1e-9);
    ASSERT_EQ (first.result.silences.size(), 3u);
    EXPECT_EQ (first.result.silences[0].start, 1.0);
    EXPECT_EQ (first.result.silences[0].end, 2.5);
    EXPECT_EQ (e.silences.size(), 1u); // the edit itself untouched

    const auto again = silenceStretches (first.result, found);
    // The same stretches again lie wholly inside the silences of the first result, so nothing is
    // reported as changed.
    EXPECT_FALSE (again.changed);

    // Past the limit the stretches are refused and counted apart.
    std::vector<std::pair<double, double>> many;
    // Half a second of silence and half a second of gap, so no two stretches merge and each needs
    // a place of its own. Of the 140, 128 are taken and 12 refused, and the seconds count the
    // taken ones only: 128 * 0.5 = 64.
    for (int i = 0; i < 140; ++i)
        many.push_back ({ i * 1.0, i * 1.0 + 0.5 });
    const auto full = silenceStretches (TakeEdit {}, many);
    EXPECT_EQ (full.result.silences.size(), TakeEdit::maxSilences);
    EXPECT_EQ (full.added, 128);
    EXPECT_EQ (full.refused, 12);
    EXPECT_NEAR (full.addedSeconds, 64.0, 1e-9);
}
