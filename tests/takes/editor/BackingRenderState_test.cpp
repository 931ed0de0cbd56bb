// The backing re-render's decisions on a tick, its status line, and the texts built from music.json.
#include "I18n.h"
#include "takes/MusicEdit.h"
#include "takes/editor/BackingRenderState.h"

#include "support/ParsedJson.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using backingrender::Keys;
using backingrender::Step;

namespace
{
// U+2212, the real minus sign, not the ASCII hyphen. It goes through CharPointer_UTF8 because a
// plain char literal given to juce::String should be ASCII.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// The language is global and would leak into later tests. The destructor also runs when a failed
// ASSERT returns early. It sets the language to true, which gives the English texts, whatever was
// set before.
struct LanguageGuard
{
    ~LanguageGuard() { i18n::setLanguage (true); }
};
} // namespace

TEST (BackingRenderState, StepsOnATick)
{
    struct Case
    {
        const char* name;
        const char* key;
        // In order: the key in use, the key being rendered and the key that failed.
        Keys keys;
        bool lines, paused, loaded;
        Step step;
    };
    // A start needs a pause and loaded audio, but a render for an outdated key is dropped even
    // while playing. With A in use and B rendering, an edit to C gives dropRunning during
    // playback, and once B is gone the next paused tick can start C. An empty key needs no render,
    // so leaving A doesn't wait for a pause.
    const Case cases[] = {
        { "new key, paused", "B", { "A", "", "" }, true, true, true, Step::start },
        { "new key while the user is busy", "B", { "A", "", "" }, true, false, true, Step::nothing },
        { "new key before the audio is loaded", "B", { "", "", "" }, true, true, false, Step::nothing },
        { "the key renders", "B", { "A", "B", "" }, true, true, true, Step::nothing },
        { "an edit during a render, not paused", "C", { "A", "B", "" }, true, false, true, Step::dropRunning },
        { "an edit during a render, paused", "C", { "A", "B", "" }, true, true, true, Step::start },
        { "back to the key in use during a render", "A", { "A", "B", "" }, true, false, true, Step::dropRunning },
        { "the key in use", "A", { "A", "", "" }, true, true, true, Step::nothing },
        { "a failed key is not tried again", "F", { "", "", "F" }, true, true, true, Step::nothing },
        { "a failed key stops a stale render", "F", { "", "B", "F" }, true, true, true, Step::dropRunning },
        // Every music tool off: back to Backing.wav at once, paused or not.
        { "all off after a render", "", { "A", "", "" }, true, false, true, Step::backToBacking },
        { "all off during a render", "", { "A", "B", "" }, true, false, true, Step::backToBacking },
        { "all off, a render running from Backing.wav", "", { "", "B", "" }, true, false, true, Step::dropRunning },
        { "all off after a failure", "", { "", "", "F" }, true, true, true, Step::nothing },
        { "all off, nothing rendered", "", { "", "", "" }, true, true, true, Step::nothing },
        { "no lines", "", { "", "", "" }, false, true, true, Step::nothing },
    };
    for (const auto& c : cases)
        EXPECT_EQ (backingrender::nextStep (c.key, c.keys, c.lines, c.paused, c.loaded), c.step) << c.name;
}

TEST (BackingRenderState, PlayWaitsOnlyForAKeyStillToRender)
{
    // B is already rendering here, yet play still waits: only a key in use or a failed one ends
    // the wait.
    EXPECT_TRUE (backingrender::needsRender ("B", { "A", "B", "" }, true));
    // The failure belongs to F, so it doesn't release B.
    EXPECT_TRUE (backingrender::needsRender ("B", { "", "", "F" }, true));
    EXPECT_FALSE (backingrender::needsRender ("A", { "A", "", "" }, true));
    // A failed key isn't rendered again, so waiting for it would have no end.
    EXPECT_FALSE (backingrender::needsRender ("F", { "", "", "F" }, true));
    EXPECT_FALSE (backingrender::needsRender ("", { "A", "", "F" }, true)) << "an empty key never waits";
    EXPECT_FALSE (backingrender::needsRender ("", { "", "", "" }, true));
    EXPECT_FALSE (backingrender::needsRender ("B", { "", "", "" }, false));
}

TEST (BackingRenderState, StatusLines)
{
    struct Case
    {
        const char* key;
        Keys keys;
        bool lines;
        const char* error;
        const char* text;
        bool isError;
    };
    // The error shows only while the failed key is the wanted one: in the last row F failed but B
    // is wanted, so the line announces a render and isError is false. An empty key still gives the
    // "Changed" text as long as A is in use, although needsRender doesn't wait for it.
    const Case cases[] = {
        { "", { "", "", "" }, true, "", "", false },
        { "A", { "A", "", "" }, false, "", "", false },
        { "B", { "A", "B", "" }, true, "", "Rendering the backing with these settings...", false },
        { "F", { "", "", "F" }, true, "Can't write the file", "Can't render the backing: Can't write the file", true },
        { "A", { "A", "", "" }, true, "", "Shown line", false },
        { "", { "A", "", "" }, true, "", "Changed: the backing is rendered when you pause", false },
        { "B", { "A", "", "F" }, true, "Can't write the file", "Changed: the backing is rendered when you pause", false },
    };
    for (const auto& c : cases)
    {
        // "Shown line" is passed in every row but may appear only when a non-empty key is in use
        // and there are lines.
        const auto line = backingrender::statusLine (c.key, c.keys, c.lines, c.error, "Shown line");
        EXPECT_EQ (line.text, c.text) << c.key;
        EXPECT_EQ (line.error, c.isError) << c.key;
    }
    LanguageGuard guard;
    i18n::setLanguage (false);
    // Only the text around the error is translated; the error itself is inserted as given.
    EXPECT_EQ (backingrender::statusLine ("F", { "", "", "F" }, true, juce::String (juce::CharPointer_UTF8 ("Đã hủy")), {}).text,
               juce::String (juce::CharPointer_UTF8 ("Không xử lý được nhạc nền: Đã hủy")));
}

TEST (BackingRenderState, DecibelTexts)
{
    struct Case
    {
        float db;
        juce::String text;
    };
    // The sign follows the rounded value: -0.04 becomes 0.0 without a minus, while 0.06 becomes
    // +0.1. NaN is shown as 0.0 so that it can't reach the screen.
    const Case cases[] = {
        { 2.0f, "+2.0 dB" }, { -3.46f, minus + "3.5 dB" }, { 0.0f, "0.0 dB" }, { -0.04f, "0.0 dB" }, { 0.06f, "+0.1 dB" },
        { 12.0f, "+12.0 dB" }, { std::numeric_limits<float>::quiet_NaN(), "0.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatDb (c.db), c.text) << c.db;
}

TEST (BackingRenderState, StatusTextFromMusicJson)
{
    mireltest::ScopedTempFolder temp { "backing-status" };
    const auto take = temp.folder.getChildFile ("Take");
    const auto analysis = take.getChildFile ("analysis");
    ASSERT_TRUE (analysis.createDirectory());
    // The content isn't audio: for the status text it is enough that the file exists.
    ASSERT_TRUE (analysis.getChildFile ("Backing (edited).wav").replaceWithText ("stand-in"));
    // Fields are pasted in as raw JSON after the key, so they must begin with a comma or be empty.
    // The ASSERT_TRUE leaves only this lambda, and the test itself goes on after a failure.
    const auto write = [&] (const juce::var& music, const juce::String& fields) {
        ASSERT_TRUE (analysis.getChildFile ("music.json")
                         .replaceWithText ("{\"key\": " + juce::JSON::toString (makeMusicKey (music)) + fields + "}"));
    };
    const auto leveller = mireltest::parsedJson ("{\"levelLufs\": -16}");
    const auto reduced = mireltest::parsedJson ("{\"vocalReduce\": 50}");
    const auto both = mireltest::parsedJson ("{\"vocalReduce\": 50, \"levelLufs\": -18}");
    const auto moved = "song " + minus + "16.3 LUFS, moved +2.0 dB";
    const auto monoNote = juce::String ("the song is mono: its vocals can't be told from the music, nothing reduced");
    struct Case
    {
        const char* name;
        juce::var music;
        juce::String fields;
        juce::String text;
    };
    // Which notes appear depends on the music value as well as on the file: the reduced stereo
    // song has inLufs but no levelLufs, so no loudness is shown. The mono note needs vocalReduce
    // and a real boolean, so the string "true" doesn't count. Numbers that are missing or of
    // another type read as 0.0.
    const Case cases[] = {
        { "leveller", leveller, ", \"inLufs\": -16.34, \"gainDb\": 2.0, \"mono\": false",
          "Playing the re-rendered backing (" + moved + ")" },
        { "reduction of a stereo song", reduced, ", \"inLufs\": -16.34, \"gainDb\": 0, \"mono\": false",
          "Playing the re-rendered backing" },
        { "reduction of a mono song", reduced, ", \"mono\": true", "Playing the re-rendered backing (" + monoNote + ")" },
        { "both notes", both, ", \"inLufs\": -16.34, \"gainDb\": 2.0, \"mono\": true",
          "Playing the re-rendered backing (" + moved + "; " + monoNote + ")" },
        { "values missing", leveller, "", "Playing the re-rendered backing (song 0.0 LUFS, moved 0.0 dB)" },
        { "values of the wrong type", both, ", \"inLufs\": \"-16.34\", \"gainDb\": [2], \"mono\": \"true\"",
          "Playing the re-rendered backing (song 0.0 LUFS, moved 0.0 dB)" },
    };
    for (const auto& c : cases)
    {
        // Each case overwrites music.json, so it has to be written right before its text is read.
        write (c.music, c.fields);
        EXPECT_EQ (backingStatusText (take, c.music), c.text) << c.name;
    }

    // Not current: another music value, or the file gone.
    write (leveller, ", \"inLufs\": -16.34, \"gainDb\": 2.0");
    // music.json still holds the leveller's key, so any other music value finds no match and gets
    // an empty text.
    EXPECT_EQ (backingStatusText (take, reduced), "");
    EXPECT_EQ (backingStatusText (take, juce::var()), "");
    {
        // The block ends the guard's life here, so the language is restored before the last check.
        LanguageGuard guard;
        i18n::setLanguage (false);
        EXPECT_EQ (backingStatusText (take, leveller),
                   juce::String (juce::CharPointer_UTF8 ("Đang phát nhạc nền đã xử lý lại (bài hát ")) + minus
                       + juce::String (juce::CharPointer_UTF8 ("16.3 LUFS, đã chỉnh +2.0 dB)")));
    }
    // music.json stays in place with a matching key, which shows that the key alone isn't enough
    // without the rendered file.
    ASSERT_TRUE (analysis.getChildFile ("Backing (edited).wav").deleteFile());
    EXPECT_EQ (backingStatusText (take, leveller), "");
}
