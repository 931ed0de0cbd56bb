/*
 * Checks the live state kept in live.json: what it holds before a file exists, how JSON values are
 * converted on reading, and what is written back. Reading tells a missing file, a broken one and a
 * good one apart, and a broken file leaves the state in memory untouched. Tests with files share a
 * fixture that writes a text and reads it back through the real file. The rest checks time texts
 * with a zone offset and the key for a graphics benchmark.
 */
#include "ui/live/model/LiveState.h"

#include "platform/Files.h"
#include "services/JsonFields.h"
#include "support/JsonKeys.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
using mrlive::LiveState;
using mrlive::LiveStateRead;

juce::var parsed (const juce::String& text)
{
    juce::var value;
    EXPECT_TRUE (parseJsonSafely (text, value).wasOk()) << text;
    return value;
}

class LiveStateFile : public ::testing::Test
{
protected:
    // Goes through the file on disk, so the result covers both opening the file and parsing it.
    // The caller's state is passed in, which lets a test see what a failed read leaves in it.
    LiveStateRead read (const juce::String& text, LiveState& state)
    {
        EXPECT_TRUE (mirel::platform::writeFileAtomically (file, text));
        return mrlive::readLiveState (file, state);
    }

    // Must be declared before the file: members are initialised in declaration order, and the
    // file's path is taken from this folder.
    mireltest::ScopedTempFolder temp { "mirel-live-state" };
    juce::File file = temp.folder.getChildFile ("live.json");
};
} // namespace

TEST_F (LiveStateFile, DefaultsAndTheFirstFileHoldEveryKeyInOrder)
{
    LiveState state;
    // The file has not been written yet. Missing is a result of its own, and the state keeps the
    // defaults checked below.
    EXPECT_EQ (mrlive::readLiveState (file, state), LiveStateRead::missing);
    EXPECT_TRUE (state.cameraLocked);
    EXPECT_TRUE (state.avAutomatic);
    EXPECT_FALSE (state.virtualCamera || state.captureWindow || state.detached || state.onboarded || state.sceneChosen
                  || state.maskDone || state.basicDeclined);
    EXPECT_TRUE (state.activeScene.isEmpty() && state.camera.isEmpty() && state.windowBounds.isEmpty());
    EXPECT_EQ (state.avManualMs, 0.0);
    EXPECT_TRUE (state.myMedia.isEmpty());
    EXPECT_TRUE (state.benchmarks.isVoid());

    const auto text = mrlive::liveStateJsonText (state);
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs removed, a line feed that is left over would be one without its
    // carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    const auto written = parsed (text);
    // The benchmarks key is not among them: it is left out while there are none, whereas an empty
    // media list is still written as an array.
    EXPECT_EQ (mireltest::jsonKeys (written).joinIntoString (","),
               "activeScene,camera,virtualCamera,captureWindow,cameraLocked,avAutomatic,avManualMs,detached,onboarded,"
               "sceneChosen,maskDone,basicDeclined,windowBounds,myMedia");
    ASSERT_TRUE (written["myMedia"].isArray());
    EXPECT_EQ (written["myMedia"].size(), 0);

    // A state read back from its own text is the same.
    LiveState changed;
    // Each value set here differs from the default seen above, so a field that is not written or
    // not read changes the second text. 37.25 is exact in binary and survives the trip through
    // decimal text.
    changed.activeScene = "a-b";
    changed.camera = "pipewire:cam";
    changed.virtualCamera = true;
    changed.cameraLocked = false;
    changed.avManualMs = 37.25;
    changed.windowBounds = "10 20 800 600";
    changed.basicDeclined = true;
    EXPECT_TRUE (mirel::platform::writeFileAtomically (file, mrlive::liveStateJsonText (changed)));
    LiveState back;
    EXPECT_EQ (mrlive::readLiveState (file, back), LiveStateRead::read);
    EXPECT_EQ (mrlive::liveStateJsonText (back), mrlive::liveStateJsonText (changed));
}

// Values of another type are converted where that makes sense: the number 12 becomes the camera
// "12", the text "40" becomes 40.0 and 1 becomes true. A missing cameraLocked reads as true, not
// as false. In the media list only paths of existing files stay. Benchmarks that are not an object
// are dropped, while an object keeps its key order and its nested values.
TEST_F (LiveStateFile, ValuesAreTakenAsTheirTypesConvert)
{
    const juce::File kept = temp.folder.getChildFile ("clip.mp4");
    ASSERT_TRUE (kept.replaceWithText ("x"));
    const juce::File gone = temp.folder.getChildFile ("gone.mp4");
    const juce::File folder = temp.folder.getChildFile ("a folder");
    ASSERT_TRUE (folder.createDirectory());
    // Turns a path into a quoted and escaped JSON string, so that backslashes or quotes in it do
    // not break the text built around it.
    const auto path = [] (const juce::File& f) { return juce::JSON::toString (f.getFullPathName()); };

    struct Case
    {
        const char* name;
        juce::String text;
        std::function<void (const LiveState&)> check;
    };
    const Case cases[] = {
        { "no cameraLocked", "{\"virtualCamera\": true}",
          [] (const LiveState& s) { EXPECT_TRUE (s.cameraLocked); EXPECT_TRUE (s.virtualCamera); } },
        { "a number as the camera", "{\"camera\": 12, \"avManualMs\": \"40\", \"onboarded\": 1}",
          [] (const LiveState& s) {
              EXPECT_EQ (s.camera, "12");
              EXPECT_EQ (s.avManualMs, 40.0);
              EXPECT_TRUE (s.onboarded);
          } },
        { "my media: a file, a deleted file, a folder, a number",
          "{\"myMedia\": [" + path (kept) + ", " + path (gone) + ", " + path (folder) + ", 5]}",
          [&] (const LiveState& s) { EXPECT_EQ (s.myMedia, juce::StringArray (kept.getFullPathName())); } },
        { "my media not an array", "{\"myMedia\": " + path (kept) + "}",
          [] (const LiveState& s) { EXPECT_TRUE (s.myMedia.isEmpty()); } },
        { "benchmarks a number", "{\"benchmarks\": 7}",
          [] (const LiveState& s) {
              EXPECT_TRUE (s.benchmarks.isVoid());
              EXPECT_FALSE (mrlive::liveStateJsonText (s).contains ("benchmarks"));
          } },
        { "benchmarks an object",
          "{\"benchmarks\": {\"B|2\": {\"tier\": 1, \"x\": [1]}, \"A|1\": {\"tier\": 0}}}",
          [] (const LiveState& s) {
              const auto again = parsed (mrlive::liveStateJsonText (s));
              EXPECT_EQ (mireltest::jsonKeys (again["benchmarks"]).joinIntoString (","), "B|2,A|1");
              EXPECT_EQ (juce::JSON::toString (again["benchmarks"]["B|2"], true), "{\"tier\": 1, \"x\": [1]}");
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LiveState state;
        ASSERT_EQ (read (c.text, state), LiveStateRead::read);
        c.check (state);
    }

    // An array and null are valid JSON but not an object, and an empty file exists, so all of
    // these count as broken and not as missing.
    for (const char* broken : { "[1]", "null", "garbage", "", "{\"a\": " })
    {
        SCOPED_TRACE (broken);
        LiveState state;
        // Set beforehand to show that a failed read does not reset the state to defaults.
        state.camera = "kept";
        EXPECT_EQ (read (broken, state), LiveStateRead::broken);
        EXPECT_EQ (state.camera, "kept");
    }
}

TEST (LiveStateTimes, IsoTextsWithMillisecondsAndTheOffset)
{
    // 2026-12-30 05:05:07.009 UTC
    const juce::Time moment ((juce::int64) 1798588800000 + 5 * 3600000 + 5 * 60000 + 7009);
    struct Case
    {
        const char* zone;
        const char* text;
    };
    // Zero offset is written as "Z". St. John's is behind UTC by three and a half hours, so it
    // checks the sign and the minutes together: 05:05 less 3:30 is 01:35. The zone names need the
    // system's time zone database.
    const Case cases[] = {
        { "UTC", "2026-12-30T05:05:07.009Z" },
        { "Asia/Ho_Chi_Minh", "2026-12-30T12:05:07.009+07:00" },
        { "America/St_Johns", "2026-12-30T01:35:07.009-03:30" },
    };
    for (const auto& c : cases)
    {
        // Changing TZ alone is not enough, as the C library may go on using the zone it already
        // loaded; tzset makes it read the variable again. The guard ends with each pass, so tzset
        // is called once more after the loop.
        mireltest::ScopedEnvironmentVariable zone ("TZ", c.zone);
        ::tzset();
        EXPECT_EQ (mrlive::isoLocalTimeWithOffset (moment), c.text) << c.zone;
    }
    ::tzset();
    // The two texts are joined by "|" unchanged, with spaces, commas and brackets kept.
    EXPECT_EQ (mrlive::gpuBenchmarkKey ("llvmpipe (LLVM 15.0.6, 256 bits)", "22.3.6"), "llvmpipe (LLVM 15.0.6, 256 bits)|22.3.6");
}
